stepwright_unit_test(settings_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/settings_parser_test.cpp ${CMAKE_CURRENT_LIST_DIR}/settings_load_test.cpp
    LIBS stepwright_settings)
