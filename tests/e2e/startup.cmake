# tarrowind.exe under Wine: start-up (the settings notice, the single-copy guard) and the
# resources built into the exe; the single-copy mark on its own, from the program's own code.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(startup_test
    ${CMAKE_CURRENT_LIST_DIR}/startup_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup_resources_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/single_instance_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_window_driver.cpp
)
target_link_libraries(startup_test PRIVATE e2e_harness shell_win32 gtest_main version)
add_dependencies(startup_test tarrowind)
add_test(NAME startup COMMAND startup_test)
set_tests_properties(startup PROPERTIES TIMEOUT 300)
