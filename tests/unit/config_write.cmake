# Writing config.ini safely: the steps against a fake that fails on demand, and the real steps
# in a temporary folder.
add_executable(config_write_test ${CMAKE_CURRENT_LIST_DIR}/config_write_test.cpp)
target_link_libraries(config_write_test PRIVATE configini GTest::gtest_main)
gtest_discover_tests(config_write_test)
