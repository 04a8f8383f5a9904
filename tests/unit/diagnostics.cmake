stepwright_unit_test(diagnostics_test
    SOURCES diagnostics_test.cpp device_list_test.cpp diagnostics_fixture.cpp
    LIBS stepwright_diagnostics stepwright_hidapi_headers)
