# Opening a file with the shell, as the tray opens config.ini: under Wine, in notepad.exe.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(open_file_test ${CMAKE_CURRENT_LIST_DIR}/open_file_test.cpp)
target_link_libraries(open_file_test PRIVATE e2e_harness shell_win32 gtest_main)
add_test(NAME open_file COMMAND open_file_test)
set_tests_properties(open_file PROPERTIES TIMEOUT 300)
