# The engine's libraries, one per subsystem folder, from the lowest to the highest. A library
# links only the one directly below it (and through it everything lower), so code may use what
# lies below its own layer and nothing above. A lower class that must make a higher one asks a
# maker that the higher library installs at start-up (the world's class registry for objects,
# the render scene's maker tables for resources).
#
# Why this order: audio lies below render because the render scene keeps the sound cache; render
# lies below world because objects draw themselves through its views; the world (with the named
# values every object carries) lies below the script language that drives it.
set(DUSK_LAYERS
    foundation platform devices audio render world script map model body objects characters ui
    net app)

# The folders beside the layers that are not engine libraries, with the layers they may use:
# the plug-in and the launcher are deliverables of their own that share only the contract.
set(DUSK_LAYER_PEERS_plugin foundation platform devices)
set(DUSK_LAYER_PEERS_Launcher foundation platform devices)

# dusk_add_layer(NAME): the static library dusk_NAME of the folder NAME, linked to the library
# below it. The folder adds its sources with target_sources(dusk_NAME PRIVATE ...).
function(dusk_add_layer name)
    list(FIND DUSK_LAYERS ${name} index)
    if(index LESS 0)
        message(FATAL_ERROR "dusk_add_layer: ${name} is not in DUSK_LAYERS")
    endif()
    add_library(dusk_${name} STATIC)
    if(index GREATER 0)
        math(EXPR below "${index} - 1")
        list(GET DUSK_LAYERS ${below} lower)
        target_link_libraries(dusk_${name} PUBLIC dusk_${lower})
    endif()
endfunction()

# Called once every folder has added its sources. A layer still without sources (a subsystem yet
# to be written) gets an empty one so that it is a library all the same. Each layer is then
# linked on its own, whole, into a shared object that may leave no symbol undefined: a call from
# a lower library into a higher one fails the build there, whatever the final link order would
# have hidden.
function(dusk_finish_layers)
    set(empty ${CMAKE_BINARY_DIR}/layers/empty.cpp)
    file(WRITE ${empty} "// A library whose subsystem has no sources yet.\n")
    foreach(name ${DUSK_LAYERS})
        get_target_property(sources dusk_${name} SOURCES)
        if(NOT sources)
            target_sources(dusk_${name} PRIVATE ${empty})
        endif()
        add_library(dusk_layer_check_${name} SHARED ${empty})
        target_link_libraries(dusk_layer_check_${name} PRIVATE
            "$<LINK_LIBRARY:WHOLE_ARCHIVE,dusk_${name}>")
        target_link_options(dusk_layer_check_${name} PRIVATE -Wl,--no-undefined)
        # Kept out of the program folder, where every shared object is taken for a plug-in.
        set_target_properties(dusk_layer_check_${name} PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layers)
    endforeach()
endfunction()
