# Shoots the demo's film: the game plays the shooting script in a folder of its own on the
# software device (SDL's offscreen driver, no display needed) and saves a picture every few
# updates; filmmake then turns them into the film. Prints how long it took.
#
#   cmake -DGAME= -DPLUGIN= -DPACK= -DDATA= -DSCRIPT= -DFILMMAKE= -DSTAGE= -DOUT= -DSHOTS=
#         -DEVERY= -DRATE= -P ShootFilm.cmake
string(TIMESTAMP started "%s")
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
file(CREATE_LINK ${PLUGIN} ${STAGE}/libgrelmark.so SYMBOLIC)
file(CREATE_LINK ${PACK} ${STAGE}/duskhall.nop SYMBOLIC)
file(CREATE_LINK ${DATA} ${STAGE}/data SYMBOLIC)
file(COPY ${SCRIPT} DESTINATION ${STAGE})
get_filename_component(script_name ${SCRIPT} NAME)

set(shots)
foreach(i RANGE 1 ${SHOTS})
    math(EXPR update "${i} * ${EVERY}")
    list(APPEND shots ${update})
endforeach()
list(JOIN shots "," shot_list)
math(EXPR last "${SHOTS} * ${EVERY}")

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
            ALSOFT_DRIVERS=null DUSK_REGISTRY=${STAGE}/registry.ini ASAN_OPTIONS=detect_leaks=0
            ${GAME} --video SoftwareRenderer --mode WindowMode --script ${script_name}
            --frames ${last} --shot ${shot_list}
    WORKING_DIRECTORY ${STAGE}
    RESULT_VARIABLE game_result
    OUTPUT_VARIABLE game_output
    ERROR_VARIABLE game_output)
file(GLOB pictures ${STAGE}/capture/dusk*.bmp)
list(SORT pictures)
list(LENGTH pictures count)
if(NOT game_result EQUAL 0 OR NOT count EQUAL SHOTS)
    message(FATAL_ERROR "the game saved ${count} of ${SHOTS} pictures (exit ${game_result}):\n"
                        "${game_output}")
endif()

get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${FILMMAKE} ${OUT} --rate ${RATE} --crop 320x240 --nightfall --tone 98 ${pictures}
    RESULT_VARIABLE make_result)
if(NOT make_result EQUAL 0)
    message(FATAL_ERROR "filmmake failed")
endif()
file(REMOVE_RECURSE ${STAGE}/capture)
string(TIMESTAMP finished "%s")
math(EXPR took "${finished} - ${started}")
message(STATUS "The demo's film: ${count} pictures shot and encoded in about ${took} s")
