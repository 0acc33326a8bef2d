# A tool that stops responding, under tarrowind.exe and Wine: stand-ins with a window of their
# own, one of them freezing. Shares the supervision tests' fixture and the tray tests' driver.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)
# The stand-in is defined by process.cmake, which is read after this file: a dependency on a
# target that comes later is fine.

add_executable(hang_test
    ${CMAKE_CURRENT_LIST_DIR}/hang_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tray_driver.cpp)
target_include_directories(hang_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(hang_test PRIVATE e2e_harness gtest_main)
add_dependencies(hang_test tarrowind standin)
add_test(NAME hang COMMAND hang_test)
set_tests_properties(hang PROPERTIES TIMEOUT 600)
