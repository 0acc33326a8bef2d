# The literal syntax of settings values, and the JSON form that configini_dump prints.
add_executable(literal_parser_test ${CMAKE_CURRENT_LIST_DIR}/literal_parser_test.cpp)
target_link_libraries(literal_parser_test PRIVATE configini GTest::gtest_main)
gtest_discover_tests(literal_parser_test)

add_executable(value_json_test ${CMAKE_CURRENT_LIST_DIR}/value_json_test.cpp)
if(TARGET value_json)
    target_link_libraries(value_json_test PRIVATE value_json)
else()
    target_sources(value_json_test PRIVATE ${PROJECT_SOURCE_DIR}/tools/value_json.cpp)
    target_include_directories(value_json_test PRIVATE ${PROJECT_SOURCE_DIR}/tools)
endif()
target_link_libraries(value_json_test PRIVATE configini GTest::gtest_main)
gtest_discover_tests(value_json_test)
