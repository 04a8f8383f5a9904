# The per-report path stays off the heap: a counting allocator in the test executable, the
# program's own libraries, a fake controller whose reports are all waiting, and the recording
# keyboard.

stepwright_unit_test(allocation_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/allocation_test.cpp ${CMAKE_CURRENT_LIST_DIR}/counting_allocator.cpp
            ${CMAKE_CURRENT_LIST_DIR}/walk_hid.cpp
    LIBS stepwright_program stepwright_hidapi_headers stepwright_recording_keyboard)
