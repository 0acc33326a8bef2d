# tarrowind.exe's import tables, read from the built exe: only DLLs that Windows always takes
# from the system folder.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(imports_test
    ${CMAKE_CURRENT_LIST_DIR}/imports_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pe_imports.cpp
)
target_link_libraries(imports_test PRIVATE e2e_harness gtest_main)
add_dependencies(imports_test tarrowind)
add_test(NAME imports COMMAND imports_test)
set_tests_properties(imports PROPERTIES TIMEOUT 300)
