# A tool that asks for administrator rights, supervised by tarrowind.exe under Wine: the stand-in
# built with a requireAdministrator manifest as uMod, beside three ordinary stand-ins. Shares the
# tray tests' driver.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

if(TARGET tarrowind)
    add_executable(elevation_test
        ${CMAKE_CURRENT_LIST_DIR}/elevation_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tray_driver.cpp)
    target_include_directories(elevation_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(elevation_test PRIVATE e2e_harness gtest_main)
    # The stand-ins come from tool/, read by a file that sorts after this one.
    add_dependencies(elevation_test tarrowind standin standin_admin)
    add_test(NAME elevation COMMAND elevation_test)
    set_tests_properties(elevation PROPERTIES TIMEOUT 300)
endif()
