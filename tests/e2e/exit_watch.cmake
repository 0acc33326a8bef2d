# The exit watch against the real system, with copies of the stand-in tool: which ends it
# reports, and which it keeps quiet because the program ordered them.
# The stand-in is defined by process.cmake, which is read after this file: a dependency on a
# target that comes later is fine.
add_executable(exit_watch_test ${CMAKE_CURRENT_LIST_DIR}/exit_watch_test.cpp)
target_include_directories(exit_watch_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(exit_watch_test PRIVATE process_win32 gtest_main)
add_dependencies(exit_watch_test standin)
add_test(NAME exit_watch COMMAND exit_watch_test)
set_tests_properties(exit_watch PROPERTIES TIMEOUT 300)
