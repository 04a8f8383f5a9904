# The step detector, the report builder and decoder, and the driver over recording fakes.

stepwright_unit_test(step_detector_test SOURCES step_detector_test.cpp LIBS stepwright_detector)
stepwright_unit_test(reports_test SOURCES reports_test.cpp LIBS stepwright_reports)

# Fakes of every collaborator operation and of the platform layer. As objects of the test
# executable they take the place of the platform's OS file: nothing pulls that file from its
# archive, and if anything did, the duplicate definitions would fail the link.
add_library(stepwright_unit_fakes OBJECT
    fakes/fake_world.cpp fakes/collaborators_fake.cpp fakes/platform_fake.cpp)
target_include_directories(stepwright_unit_fakes PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(stepwright_unit_fakes PUBLIC stepwright_driver PRIVATE stepwright_hidapi_headers)
stepwright_warnings(stepwright_unit_fakes)

stepwright_unit_test(driver_test SOURCES driver_test.cpp LIBS stepwright_unit_fakes stepwright_driver)
