# The stand-ins' journal under Wine: simultaneous appends from several copies, and the creation
# time on each line. The racer is defined with the stand-in in tool/, which process.cmake adds
# after this file.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(journal_test ${CMAKE_CURRENT_LIST_DIR}/journal_test.cpp)
target_link_libraries(journal_test PRIVATE e2e_harness gtest_main)
add_dependencies(journal_test journal_racer)
add_test(NAME journal COMMAND journal_test)
set_tests_properties(journal PROPERTIES TIMEOUT 300)
