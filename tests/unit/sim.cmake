# The scenario reader and the simulated HIDAPI of the simulated controller.
stepwright_unit_test(sim_scenario_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_scenario_test.cpp
    LIBS stepwright_scenario)
stepwright_unit_test(sim_hid_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/sim_hid_test.cpp
    LIBS stepwright_sim_hid)
