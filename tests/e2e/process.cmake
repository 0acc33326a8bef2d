# The process services and the start procedure against the real system, with copies of the
# stand-in tool. One case plants a taskkill.exe beside these programs, in the kit folder, and
# removes it when it ends: the kit runs one test program at a time, so it touches no other test.
add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tool ${CMAKE_CURRENT_BINARY_DIR}/tool)

add_executable(process_test ${CMAKE_CURRENT_LIST_DIR}/process_test.cpp)
target_link_libraries(process_test PRIVATE process_win32 gtest_main)

add_executable(process_start_procedure_test
    ${CMAKE_CURRENT_LIST_DIR}/process_start_procedure_test.cpp)
target_link_libraries(process_start_procedure_test PRIVATE supervision configini gtest_main)

foreach(test process_test process_start_procedure_test)
    target_include_directories(${test} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    add_dependencies(${test} standin trap)
    add_test(NAME ${test} COMMAND ${test})
    set_tests_properties(${test} PROPERTIES TIMEOUT 600)
endforeach()
