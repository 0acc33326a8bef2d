# Editing config.ini's text: one option changed, every other byte kept, and the literals the
# program writes. The property check is shared with the fuzz target fuzz_config_edit.
add_executable(config_edit_test ${CMAKE_CURRENT_LIST_DIR}/config_edit_test.cpp
                                ${CMAKE_CURRENT_LIST_DIR}/config_edit_property.cpp)
target_link_libraries(config_edit_test PRIVATE configini config_folder GTest::gtest_main)
target_compile_definitions(config_edit_test PRIVATE TARROWIND_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
gtest_discover_tests(config_edit_test)

foreach(test literal_writer_test ansi_encode_test)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
    target_link_libraries(${test} PRIVATE configini GTest::gtest_main)
    gtest_discover_tests(${test})
endforeach()
