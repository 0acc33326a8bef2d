# What an edit of config.ini checks on its way: whether the file loads, without building its
# values, and which part of the file the edit can make read differently.
foreach(test load_check_test reading_window_test)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
    target_link_libraries(${test} PRIVATE configini GTest::gtest_main)
    gtest_discover_tests(${test})
endforeach()
