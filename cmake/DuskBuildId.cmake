# Writes OUT, a header that names this build, for the recordings the game makes: a recording
# replays only on the build that made it. Run at every build; the header changes (and the game
# is relinked) only when the build's identity does.
# Inputs: SOURCE_DIR, OUT, BUILD_TYPE, COMPILER.
set(id "unknown")
find_program(git_program git)
if(git_program)
    execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} describe --always --dirty
        OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
        RESULT_VARIABLE failed)
    if(NOT failed AND described)
        set(id ${described})
    endif()
endif()
if(BUILD_TYPE)
    string(APPEND id " ${BUILD_TYPE}")
endif()
if(COMPILER)
    string(APPEND id " ${COMPILER}")
endif()
set(text "// Made by cmake/DuskBuildId.cmake.\n#define DUSK_BUILD_ID \"${id}\"\n")
if(EXISTS ${OUT})
    file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
    file(WRITE ${OUT} "${text}")
endif()
