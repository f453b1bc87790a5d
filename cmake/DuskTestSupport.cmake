# The tests' support library (scratch folders, paths, a display of their own), which the
# benchmarks use as well: made by whichever of tests/ and bench/ comes first.
if(NOT TARGET dusk_test_support)
    find_package(GTest REQUIRED)
    get_filename_component(DUSK_TESTDATA_DIR ${CMAKE_SOURCE_DIR}/../shared/testdata ABSOLUTE)
    add_library(dusk_test_support STATIC)
    target_link_libraries(dusk_test_support PUBLIC dusk_foundation GTest::gtest)
    target_compile_definitions(dusk_test_support PUBLIC
        DUSK_TESTDATA_DIR="${DUSK_TESTDATA_DIR}"
        DUSK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        DUSK_BIN_DIR="${DUSK_BIN_DIR}")
    add_subdirectory(${CMAKE_SOURCE_DIR}/tests/support ${CMAKE_BINARY_DIR}/tests/support)
endif()
