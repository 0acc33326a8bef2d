# tarrowind.exe with the game running, under Wine: Toolbox put into each client with
# gwtoolbox_in_each_client on (the launcher's runs, its failures and hangs, the status and the
# recent events), GWToolbox as a plain tool with the switch off, uMod and OpenTexMod ending while
# a client runs, and Quit leaving the clients alone. The game's stand-ins and the tool stand-in
# are defined in tool/ and process.cmake, read after this file: a dependency on a target that
# comes later is fine.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(game_test
    ${CMAKE_CURRENT_LIST_DIR}/game_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray_driver.cpp)
target_include_directories(game_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(game_test PRIVATE e2e_harness gtest_main)
add_dependencies(game_test tarrowind standin gw_standin gwtoolbox_standin gwtoolbox_dll)
add_test(NAME game COMMAND game_test)
set_tests_properties(game PROPERTIES TIMEOUT 900)
