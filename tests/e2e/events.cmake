# "Recent events…" of tarrowind.exe under Wine: the list that tray entry 13 shows, read off its
# notice, after starts, ends with chosen exit codes, restarts, pauses and reloads, with copies of
# the stand-in tool as the four tools. Shares the supervision tests' fixture and the tray
# tests' driver.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)
# The stand-in is defined by process.cmake, which is read after this file: a dependency on a
# target that comes later is fine.

add_executable(events_test
    ${CMAKE_CURRENT_LIST_DIR}/events_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray_driver.cpp)
target_include_directories(events_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(events_test PRIVATE e2e_harness gtest_main)
add_dependencies(events_test tarrowind standin)
add_test(NAME events COMMAND events_test)
set_tests_properties(events PROPERTIES TIMEOUT 600)
