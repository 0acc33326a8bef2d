# Process services and supervision against the fake platform. The concurrency cases are meant
# for the ThreadSanitizer build as well (preset native-tsan).
add_library(fake_platform STATIC ${CMAKE_CURRENT_LIST_DIR}/fake_platform.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/fake_game.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/config_on_disk.cpp
                          ${CMAKE_CURRENT_LIST_DIR}/four_tools.cpp)
target_link_libraries(fake_platform PUBLIC supervision configini GTest::gtest)

add_executable(process_services_test ${CMAKE_CURRENT_LIST_DIR}/process_services_test.cpp)
target_link_libraries(process_services_test PRIVATE process GTest::gtest_main)
gtest_discover_tests(process_services_test)

add_executable(supervision_test
    ${CMAKE_CURRENT_LIST_DIR}/exit_words_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/split_path_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/supervisor_state_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/start_procedure_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loop_settings_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/loop_waits_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/supervisor_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tool_arguments_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tool_ends_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toolbox_in_clients_test.cpp)
target_link_libraries(supervision_test PRIVATE supervision tray fake_platform GTest::gtest_main)
# The threads label marks what the ThreadSanitizer run of scripts/test builds and runs.
gtest_discover_tests(supervision_test PROPERTIES LABELS threads)
