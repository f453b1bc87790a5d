# Compiler settings shared by every target of the project.

# Source files are UTF-8; text in the data is CP949, so literals are compiled to CP949 bytes and
# Korean stays readable in the source. TRANSLIT only matters for the few non-Korean symbols of
# system headers (the micro sign of <chrono>), which CP949 lacks.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-finput-charset=UTF-8 -fexec-charset=CP949//TRANSLIT)
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(DUSK_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()
