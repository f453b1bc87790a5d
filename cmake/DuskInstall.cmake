# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it.
# The layout is the one the game recognises as installed (platform/ZDataPaths.h): programs in
# bin/, the plug-in in a folder of the game's own, the pack and the data in share/duskhall/.

install(TARGETS duskhall RUNTIME DESTINATION ${DUSK_INSTALL_BIN_DIR})
# The launcher, where this tree has one.
if(TARGET launcher)
    install(TARGETS launcher RUNTIME DESTINATION ${DUSK_INSTALL_BIN_DIR})
    install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/duskhall-launcher.desktop
        DESTINATION share/applications)
endif()
install(TARGETS grelmark LIBRARY DESTINATION ${DUSK_INSTALL_PLUGIN_DIR})
# The launcher, installed, works from the plug-in folder: its readme lies there too.
if(TARGET launcher)
    install(FILES ${DUSK_BIN_DIR}/Readme.txt DESTINATION ${DUSK_INSTALL_PLUGIN_DIR})
endif()

# The content tools.
foreach(tool nopack adpcmtool bspside devlist pettool fontmake mkmap scprun)
    if(TARGET ${tool})
        install(TARGETS ${tool} RUNTIME DESTINATION ${DUSK_INSTALL_BIN_DIR})
    endif()
endforeach()

# The pack (with the build's fonts in it, see data/CMakeLists.txt), and the demo map and its
# textures beside it.
install(FILES ${DUSK_INSTALL_PACK} DESTINATION ${DUSK_INSTALL_DATA_DIR})
install(DIRECTORY ${DUSK_BIN_DIR}/data/map DESTINATION ${DUSK_INSTALL_DATA_DIR}/data
    FILES_MATCHING PATTERN "*.bsp" PATTERN "*.wad")
# The demo's film, shot at build time (data/film).
install(FILES ${DUSK_BIN_DIR}/data/film/nightfall.avi DESTINATION ${DUSK_INSTALL_DATA_DIR}/data/film)

# The menu entry and its icon.
install(FILES ${CMAKE_SOURCE_DIR}/data/desktop/duskhall.desktop DESTINATION share/applications)
foreach(size ${DUSK_ICON_SIZES})
    install(FILES ${DUSK_ICON_DIR}/${size}x${size}/duskhall.png
        DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/duskhall)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION share/doc/duskhall RENAME copyright)

# cpack -G DEB in the build folder makes duskhall_<version>_<arch>.deb. Its dependencies are
# taken from the libraries the programs and the plug-in link (dpkg-shlibdeps); the GL driver,
# which libGL loads by itself, is named outright.
set(CPACK_PACKAGE_NAME duskhall)
set(CPACK_PACKAGE_VENDOR "DuskHall")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "first-person adventure game: a school at night")
set(CPACK_PACKAGE_DESCRIPTION
    "DuskHall is a first-person adventure game set in a school building at night, with its\n"
    "engine, its device plug-in and its launcher, and the content tools of its data.")
set(CPACK_PACKAGE_CONTACT "DuskHall developers <duskhall@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1-mesa-dri")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://duskhall.example.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
include(CPack)
