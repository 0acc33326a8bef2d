# A test-only program that links the real shell, makes Info (which installs the error-log hook)
# and then fails on purpose in the way its argument names. It exists so that the error log can
# be tested without giving tarrowind.exe itself any way to be made to fail.
add_executable(tarrowind_crash_test ${CMAKE_CURRENT_LIST_DIR}/crash_program.cpp)
target_link_libraries(tarrowind_crash_test PRIVATE shell_win32)
# Linked as tarrowind.exe is, so that the trace is read from the same kind of symbol table.
target_link_options(tarrowind_crash_test PRIVATE -municode ${TARROWIND_EXE_LINK_OPTIONS})

include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(crash_test ${CMAKE_CURRENT_LIST_DIR}/crash_test.cpp)
target_link_libraries(crash_test PRIVATE e2e_harness gtest_main)
add_dependencies(crash_test tarrowind_crash_test)
add_test(NAME crash COMMAND crash_test)
set_tests_properties(crash PROPERTIES TIMEOUT 300)
