# The GoogleTest-free core of tests/support: files, a fresh directory, the settings file a run is
# given and a child process started with its streams on files. The tests on Linux and on Windows
# and the benchmarks (built without the tests) link it; the OS's files are picked here, as hidapi
# picks its back end.
if(TARGET stepwright_test_core)
    return()
endif()
set(coreDir ${PROJECT_SOURCE_DIR}/tests/support)
add_library(stepwright_test_core STATIC ${coreDir}/files.cpp ${coreDir}/settings_file.cpp)
if(WIN32)
    target_sources(stepwright_test_core PRIVATE ${coreDir}/temporary_path_windows.cpp ${coreDir}/child_process_windows.cpp)
    target_include_directories(stepwright_test_core PUBLIC ${coreDir}/win32)
else()
    target_sources(stepwright_test_core PRIVATE ${coreDir}/temporary_path_posix.cpp ${coreDir}/child_process_posix.cpp)
    target_include_directories(stepwright_test_core PUBLIC ${coreDir}/posix)
endif()
target_include_directories(stepwright_test_core PUBLIC ${PROJECT_SOURCE_DIR}/tests)
stepwright_warnings(stepwright_test_core)
