# "Start with Windows" against the real Startup folder, with copies of tarrowind.exe as the
# programs the shortcuts start; it cleans up what it puts there.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(startup_shortcut_test ${CMAKE_CURRENT_LIST_DIR}/startup_shortcut_test.cpp)
target_link_libraries(startup_shortcut_test PRIVATE e2e_harness shell_win32 gtest_main)
add_test(NAME startup_shortcut COMMAND startup_shortcut_test)
set_tests_properties(startup_shortcut PROPERTIES TIMEOUT 300)
