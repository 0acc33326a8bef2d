# The game's clients against the real system, with the game's stand-ins: the listing, the
# readiness and module looks, the launch and the watch of the clients. The stand-ins are defined
# in tool/, which process.cmake adds after this file: a dependency on a target that comes later
# is fine.
add_executable(game_clients_test ${CMAKE_CURRENT_LIST_DIR}/game_clients_test.cpp)
target_include_directories(game_clients_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(game_clients_test PRIVATE process_win32 gtest_main)
add_dependencies(game_clients_test gw_standin gwtoolbox_standin gwtoolbox_dll)
add_test(NAME game_clients COMMAND game_clients_test)
set_tests_properties(game_clients PROPERTIES TIMEOUT 300)
