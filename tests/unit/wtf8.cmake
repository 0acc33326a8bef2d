add_executable(wtf8_test ${CMAKE_CURRENT_LIST_DIR}/wtf8_test.cpp)
target_link_libraries(wtf8_test PRIVATE wtf8 GTest::gtest_main)
gtest_discover_tests(wtf8_test)
