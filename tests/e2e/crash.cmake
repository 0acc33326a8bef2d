# A test-only program that links the real shell, makes Info (which installs the error-log hook)
# and then fails on purpose in the way its argument names. It exists so that the error log can
# be tested without giving tarrowind.exe itself any way to be made to fail.
add_executable(tarrowind_crash_test ${CMAKE_CURRENT_LIST_DIR}/crash_program.cpp)
target_link_libraries(tarrowind_crash_test PRIVATE shell_win32)
target_link_options(tarrowind_crash_test PRIVATE -municode)
