# The controller connection over a recording HIDAPI of the test's own.
stepwright_unit_test(connection_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/connection_test.cpp
    LIBS stepwright_connection stepwright_events stepwright_hidapi_headers)
