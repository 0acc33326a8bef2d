# Writing text in the ANSI code page with the real WideCharToMultiByte under Wine (code page
# 1252 there): the same table as the native test of the code page 1252 writer.
add_executable(ansi_encode_win_test ${PROJECT_SOURCE_DIR}/tests/unit/ansi_encode_test.cpp)
target_link_libraries(ansi_encode_win_test PRIVATE configini gtest_main)
add_test(NAME ansi_encode COMMAND ansi_encode_win_test)
set_tests_properties(ansi_encode PROPERTIES TIMEOUT 120)
