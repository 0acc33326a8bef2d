# tarrowind.exe's supervision loop under Wine, with copies of the stand-in tool as the tools.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)
if(NOT TARGET standin)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tool ${CMAKE_CURRENT_BINARY_DIR}/tool)
endif()

set(supervision_e2e_dir ${CMAKE_CURRENT_BINARY_DIR}/supervision)
add_executable(supervision_e2e_test ${CMAKE_CURRENT_LIST_DIR}/supervision_test.cpp)
target_include_directories(supervision_e2e_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(supervision_e2e_test PRIVATE e2e_harness gtest_main)
set_target_properties(supervision_e2e_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${supervision_e2e_dir})
add_dependencies(supervision_e2e_test tarrowind standin)
add_custom_command(TARGET supervision_e2e_test POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:standin> ${supervision_e2e_dir})
add_test(NAME supervision COMMAND supervision_e2e_test)
set_tests_properties(supervision PROPERTIES TIMEOUT 300)
