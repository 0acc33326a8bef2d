# The application shell's portable part: identity, error-log record, failure report lines,
# start-up's settings load, the single-copy mutex name.
add_executable(shell_test
    ${CMAKE_CURRENT_LIST_DIR}/shell_coff_symbols_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_error_log_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_failure_report_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_info_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_single_instance_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/shell_startup_test.cpp
)
target_link_libraries(shell_test PRIVATE shell GTest::gtest_main)
gtest_discover_tests(shell_test)
