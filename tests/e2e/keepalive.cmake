# Keep-alive of tarrowind.exe under Wine when a tool ends by itself: the early pass, the rules
# that keep it from becoming a restart loop, and the exits the program causes itself, with
# copies of the stand-in tool as the four tools.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)
# The stand-in is defined by process.cmake, which is read after this file: a dependency on a
# target that comes later is fine, a second add_subdirectory of tool/ is not.

add_executable(keepalive_e2e_test ${CMAKE_CURRENT_LIST_DIR}/keepalive_test.cpp)
target_include_directories(keepalive_e2e_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(keepalive_e2e_test PRIVATE e2e_harness gtest_main)
add_dependencies(keepalive_e2e_test tarrowind standin)
add_test(NAME keepalive COMMAND keepalive_e2e_test)
set_tests_properties(keepalive PROPERTIES TIMEOUT 600)
