# Checks the #include lines of every engine folder against the layer order: a folder may include
# its own headers and those of the layers below it, never one above. Only platform/ and plugin/
# include SDL; the operating system's own headers stay in platform/, plugin/ and the file layer
# of foundation/ (which reads through the C runtime's file descriptors).
#
#   cmake -DSOURCE_DIR=<tree> -DLAYERS=<low;...;high> -P CheckLayers.cmake
#
# Prints one line per include against the order and fails when there is any.

if(NOT SOURCE_DIR OR NOT LAYERS)
    message(FATAL_ERROR "usage: cmake -DSOURCE_DIR=DIR -DLAYERS=a;b;c -P CheckLayers.cmake")
endif()

# The deliverables beside the engine share only the contract and the layers under it.
set(peers_plugin foundation platform devices)
set(peers_Launcher foundation platform devices)
set(sdl_folders platform plugin)
set(system_folders platform plugin foundation)
set(system_headers "unistd\\.h|sys/|dlfcn\\.h|fcntl\\.h|dirent\\.h|iconv\\.h|pthread\\.h|X11/")

set(folders ${LAYERS} plugin Launcher)
set(faults 0)
foreach(folder ${folders})
    list(FIND LAYERS ${folder} level)
    if(level GREATER_EQUAL 0)
        list(SUBLIST LAYERS 0 ${level} allowed)
    else()
        set(allowed ${peers_${folder}})
    endif()
    list(APPEND allowed ${folder})
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
         ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.hpp
         ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.c)
    foreach(source ${sources})
        file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line ${lines})
            if(line MATCHES "include[ \t]*\"([A-Za-z0-9_]+)/")
                set(target ${CMAKE_MATCH_1})
                list(FIND allowed ${target} found)
                if(found LESS 0)
                    message("${source}: includes ${target}/, which lies above ${folder}/ "
                            "or outside it: ${line}")
                    math(EXPR faults "${faults} + 1")
                endif()
            elseif(line MATCHES "include[ \t]*<SDL")
                list(FIND sdl_folders ${folder} found)
                if(found LESS 0)
                    message("${source}: includes SDL outside platform/ and plugin/: ${line}")
                    math(EXPR faults "${faults} + 1")
                endif()
            elseif(line MATCHES "include[ \t]*<lib(av|sw)[a-z]*/")
                if(NOT folder STREQUAL "platform")
                    message("${source}: includes the codec library outside platform/: ${line}")
                    math(EXPR faults "${faults} + 1")
                endif()
            elseif(line MATCHES "include[ \t]*<(${system_headers})")
                list(FIND system_folders ${folder} found)
                if(found LESS 0)
                    message("${source}: includes a system header outside platform/: ${line}")
                    math(EXPR faults "${faults} + 1")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(faults GREATER 0)
    message(FATAL_ERROR "${faults} include(s) against the layer order (low to high: ${LAYERS})")
endif()
message("layer order kept: ${LAYERS}")
