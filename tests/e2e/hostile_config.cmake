# tarrowind.exe under Wine against hostile config.ini files: each one ends in a clear notice,
# never in a crash or a hang (the settings window, when it follows, is cancelled), and the file
# is never written.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(hostile_config_test ${CMAKE_CURRENT_LIST_DIR}/hostile_config_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_window_driver.cpp)
target_link_libraries(hostile_config_test PRIVATE e2e_harness gtest_main)
add_dependencies(hostile_config_test tarrowind)
add_test(NAME hostile_config COMMAND hostile_config_test)
set_tests_properties(hostile_config PROPERTIES TIMEOUT 600)
