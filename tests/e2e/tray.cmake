# The tray of tarrowind.exe under Wine, driven from outside through its window: the real menu,
# the scripted commands, the icon's return after a taskbar restart, and the end of a session,
# with copies of the stand-in tool as the four supervised programs.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

if(TARGET tarrowind AND TARGET standin)
    # Reads the open popup menu from inside the program, where the menu lives.
    add_library(tray_menu_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/tray_menu_probe.cpp)
    set_target_properties(tray_menu_probe PROPERTIES PREFIX "")

    add_executable(tray_test
        ${CMAKE_CURRENT_LIST_DIR}/tray_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tray_driver.cpp)
    target_include_directories(tray_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(tray_test PRIVATE e2e_harness gtest_main)
    add_dependencies(tray_test tarrowind standin tray_menu_probe)
    add_test(NAME tray COMMAND tray_test)

    # Opens the menu and picks entries from outside, for scripts/screenshots.
    add_executable(tray_poke ${CMAKE_CURRENT_LIST_DIR}/tray_poke.cpp)
    target_link_options(tray_poke PRIVATE -municode)
    set_tests_properties(tray PROPERTIES TIMEOUT 600)
endif()
