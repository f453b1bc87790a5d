# Compiler settings shared by every target of the project.

# Source files are UTF-8; text in the data is CP949, so literals are compiled to CP949 bytes and
# Korean stays readable in the source. TRANSLIT only matters for the few non-Korean symbols of
# system headers (the micro sign of <chrono>), which CP949 lacks.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-finput-charset=UTF-8 -fexec-charset=CP949//TRANSLIT)
elseif(NOT CMAKE_CXX_COMPILER_LAUNCHER)
    # Compilers without a CP949 execution character set (clang, used for the fuzz build) get the
    # same literal bytes through a launcher that preprocesses each source and rewrites the
    # non-ASCII characters of narrow literals as CP949 escapes.
    find_package(Python3 COMPONENTS Interpreter)
    if(Python3_FOUND)
        set(CMAKE_C_COMPILER_LAUNCHER ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/Cp949Launcher.py)
        set(CMAKE_CXX_COMPILER_LAUNCHER ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/Cp949Launcher.py)
    else()
        message(WARNING "No Python 3: Korean literals stay UTF-8 in this build")
    endif()
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

# Fuzz builds instrument every library for coverage, so the fuzzer sees into the code under test;
# only the fuzz programs themselves link the fuzzer's main.
if(DUSK_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(DUSK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
