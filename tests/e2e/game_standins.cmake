# The game's stand-ins on their own under Wine: the client (gw_standin as Gw.exe), Toolbox's
# library and its launcher (gwtoolbox_standin as GWToolbox.exe), as the tests that put Toolbox
# into clients use them. They are defined in tool/, which process.cmake adds after this file: a
# dependency on a target that comes later is fine.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(game_standins_test ${CMAKE_CURRENT_LIST_DIR}/game_standins_test.cpp)
target_include_directories(game_standins_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(game_standins_test PRIVATE e2e_harness gtest_main)
add_dependencies(game_standins_test gw_standin gwtoolbox_standin gwtoolbox_dll)
add_test(NAME game_standins COMMAND game_standins_test)
set_tests_properties(game_standins PROPERTIES TIMEOUT 300)
