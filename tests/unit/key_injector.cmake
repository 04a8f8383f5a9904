# The key injector over the recording keyboard, and the Linux keyboard where there is no uinput.
# The injector's tests set the trace file before the first keyboard call: each runs in a process
# of its own, as gtest_discover_tests runs them.

stepwright_unit_test(key_injector_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/key_injector_test.cpp
    LIBS stepwright_injector stepwright_recording_keyboard)

if(NOT WIN32)
    stepwright_unit_test(keyboard_linux_test
        SOURCES ${CMAKE_CURRENT_LIST_DIR}/keyboard_linux_test.cpp
        LIBS stepwright_injector stepwright_os_keyboard)
endif()
