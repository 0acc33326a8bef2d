# tarrowind.exe's supervision loop under Wine, with copies of the stand-in tool as the tools.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)
if(NOT TARGET standin)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tool ${CMAKE_CURRENT_BINARY_DIR}/tool)
endif()

add_executable(supervision_e2e_test ${CMAKE_CURRENT_LIST_DIR}/supervision_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/settings_window_driver.cpp)
target_include_directories(supervision_e2e_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(supervision_e2e_test PRIVATE e2e_harness gtest_main)
add_dependencies(supervision_e2e_test tarrowind standin)
add_test(NAME supervision COMMAND supervision_e2e_test)
set_tests_properties(supervision PROPERTIES TIMEOUT 300)
