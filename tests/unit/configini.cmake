# The settings store: the INI reader, ANSI decoding, the registry and its operations, and the
# differential test that compares configini_dump with Python's configparser and literal_eval.

# A folder per test for the files it loads, shared with the edit's tests (config_edit.cmake).
add_library(config_folder STATIC ${CMAKE_CURRENT_LIST_DIR}/config_folder.cpp)
target_link_libraries(config_folder PUBLIC configini GTest::gtest)

foreach(test ini_reader_test ansi_text_test configini_test ordered_map_test setting_value_test)
    add_executable(${test} ${CMAKE_CURRENT_LIST_DIR}/${test}.cpp)
    target_link_libraries(${test} PRIVATE configini GTest::gtest_main)
    gtest_discover_tests(${test})
endforeach()
target_link_libraries(configini_test PRIVATE config_folder)

if(TARGET configini_dump_lib)
    add_executable(configini_dump_test ${CMAKE_CURRENT_LIST_DIR}/configini_dump_test.cpp)
    target_link_libraries(configini_dump_test PRIVATE configini_dump_lib GTest::gtest_main)
    gtest_discover_tests(configini_dump_test)
endif()

find_package(Python3 3.11 COMPONENTS Interpreter)
if(TARGET configini_dump AND Python3_FOUND)
    add_test(NAME configini_differential
             COMMAND ${Python3_EXECUTABLE}
                     ${PROJECT_SOURCE_DIR}/tests/differential/configini_oracle.py
                     --dump $<TARGET_FILE:configini_dump> --files 3000 --seed 1
                     --work ${CMAKE_CURRENT_BINARY_DIR}/configini_differential)
    set_tests_properties(configini_differential PROPERTIES TIMEOUT 300)
elseif(NOT Python3_FOUND)
    message(STATUS "configini: Python 3.11 not found; the differential test is not registered")
endif()
