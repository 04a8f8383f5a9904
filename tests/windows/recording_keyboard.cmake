# The recording keyboard of the Windows test build (included by tests/sim on Windows): the
# desktop's own keyboard, with its console handler, whose three calls it records.

add_library(stepwright_recording_keyboard OBJECT ${PROJECT_SOURCE_DIR}/tests/windows/recording_keyboard_windows.cpp)
target_include_directories(stepwright_recording_keyboard PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
# sim::setHidCallHook comes from stepwright_sim_hid, which the test build links beside it.
target_link_libraries(stepwright_recording_keyboard PUBLIC stepwright_sim_trace stepwright_desktop_keyboard)
stepwright_warnings(stepwright_recording_keyboard)
