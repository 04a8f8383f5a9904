# GoogleTest for the mingw cross build, built for Windows from Debian's googletest sources
# (package googletest); it names its targets as find_package(GTest) does (GTest::gtest_main, ...).

set(STEPWRIGHT_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for the Windows tests")
if(NOT EXISTS ${STEPWRIGHT_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found in ${STEPWRIGHT_GOOGLETEST_SOURCE} (Debian package googletest)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${STEPWRIGHT_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
