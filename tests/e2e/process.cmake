# The process services and the start procedure against the real system, with copies of the
# stand-in tool. These tests keep a folder of their own, with the programs they copy beside
# them, so that the taskkill.exe planted there touches no other test.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tool ${CMAKE_CURRENT_BINARY_DIR}/tool)

set(process_e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/process)

add_executable(process_test ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp)
target_link_libraries(process_test PRIVATE process_win32 gtest_main)

add_executable(process_start_procedure_test
    ${CMAKE_CURRENT_LIST_DIR}/process_start_procedure_test.cpp)
target_link_libraries(process_start_procedure_test PRIVATE supervision configini gtest_main)

foreach(test process_test process_start_procedure_test)
    set_target_properties(${test} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${process_e2e_dir})
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    add_dependencies(${test} standin trap)
    add_custom_command(TARGET ${test} POST_BUILD
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:standin> $<TARGET_FILE:trap>
                ${process_e2e_dir})
    add_test(NAME ${test} COMMAND ${test})
    set_tests_properties(${test} PROPERTIES TIMEOUT 600)
endforeach()
