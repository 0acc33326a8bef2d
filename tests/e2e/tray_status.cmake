# What the tray shows and the entries that change how tarrowind.exe supervises, under Wine: the
# status in the tray window's text, pausing keep-alive, "Start with Windows" in the real Startup
# folder, reloading config.ini and opening it in the editor, with copies of the stand-in tool as
# the four supervised programs. Shares the tray tests' driver and menu probe.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

if(TARGET tarrowind AND TARGET standin AND TARGET tray_menu_probe)
    add_executable(tray_status_test
        ${CMAKE_CURRENT_LIST_DIR}/tray_status_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tray_driver.cpp)
    target_include_directories(tray_status_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(tray_status_test PRIVATE e2e_harness gtest_main ole32 shell32 uuid)
    add_dependencies(tray_status_test tarrowind standin tray_menu_probe)
    add_test(NAME tray_status COMMAND tray_status_test)
    set_tests_properties(tray_status PROPERTIES TIMEOUT 600)
endif()
