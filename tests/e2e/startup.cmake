# Start-up of tarrowind.exe under Wine: the settings notice, the single-copy guard.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(startup_test ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp)
target_link_libraries(startup_test PRIVATE e2e_harness gtest_main)
add_dependencies(startup_test tarrowind)
add_test(NAME startup COMMAND startup_test)
set_tests_properties(startup PROPERTIES TIMEOUT 300)
