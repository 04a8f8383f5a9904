# The recording keyboard of the Windows test build (included by tests/sim on Windows): the
# desktop's own keyboard, stepwright_os_keyboard with its console handler, whose three calls
# GNU ld's --wrap sends through the recorder. MSVC's linker has no --wrap: there the test build
# is not made.

if(NOT MINGW)
    message(STATUS "stepwright-sim: the Windows recording keyboard needs GNU ld (mingw-w64); not built")
    return()
endif()

add_library(stepwright_recording_keyboard STATIC ${PROJECT_SOURCE_DIR}/tests/windows/recording_keyboard_windows.cpp)
target_include_directories(stepwright_recording_keyboard PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
# sim::setHidCallHook comes from stepwright_sim_hid, which the test build links whole.
target_link_libraries(stepwright_recording_keyboard PUBLIC stepwright_sim_trace stepwright_os_keyboard)
stepwright_warnings(stepwright_recording_keyboard)

# The mangled names of platform::SendInput, platform::MapVirtualKeyW and
# platform::GetMessageExtraInfo, as recording_keyboard_windows.cpp declares them.
foreach(symbol _ZN8platform9SendInputEjP8tagINPUTi _ZN8platform14MapVirtualKeyWEjj _ZN8platform19GetMessageExtraInfoEv)
    target_link_options(stepwright_recording_keyboard INTERFACE "LINKER:--wrap=${symbol}")
endforeach()
