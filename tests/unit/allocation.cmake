# The per-report path stays off the heap: a counting allocator in the test executable, the
# program's own libraries, a fake controller whose reports are all waiting, and the recording
# keyboard (whole, because the injector that calls it comes after it on the link line).

stepwright_unit_test(allocation_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/allocation_test.cpp ${CMAKE_CURRENT_LIST_DIR}/counting_allocator.cpp
            ${CMAKE_CURRENT_LIST_DIR}/walk_hid.cpp
    LIBS stepwright_program stepwright_hidapi_headers "$<LINK_LIBRARY:WHOLE_ARCHIVE,stepwright_recording_keyboard>")
