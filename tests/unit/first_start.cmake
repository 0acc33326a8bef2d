# What follows the loop's end: the settings window after GW Launcher could not be started, and
# supervision again after a Save, against the fake platform.
add_executable(first_start_test ${CMAKE_CURRENT_LIST_DIR}/first_start_test.cpp)
target_link_libraries(first_start_test PRIVATE supervision fake_platform GTest::gtest_main)
gtest_discover_tests(first_start_test)
