# The cost of the looks into a game client and of the watch of the clients
# (run_game_clients_bench.sh), with the client stand-in beside the bench.
add_executable(game_clients_bench ${CMAKE_CURRENT_LIST_DIR}/game_clients_bench.cpp)
target_link_libraries(game_clients_bench PRIVATE process_win32)
target_link_options(game_clients_bench PRIVATE -municode)
if(TARGET gw_standin)
    add_dependencies(game_clients_bench gw_standin)
    add_custom_command(TARGET game_clients_bench POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:gw_standin>
                $<TARGET_FILE_DIR:game_clients_bench>)
endif()
