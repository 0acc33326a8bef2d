# The settings window of tarrowind.exe under Wine, driven by its control ids as a script would:
# opened from the tray and after GW Launcher could not be started, with copies of the stand-in
# tool as the four supervised programs.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)
if(NOT TARGET standin)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tool ${CMAKE_CURRENT_BINARY_DIR}/tool)
endif()

if(TARGET tarrowind AND TARGET standin)
    add_executable(settings_window_test
        ${CMAKE_CURRENT_LIST_DIR}/settings_window_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/settings_window_driver.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tray_driver.cpp)
    target_include_directories(settings_window_test PRIVATE ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(settings_window_test PRIVATE e2e_harness gtest_main)
    add_dependencies(settings_window_test tarrowind standin)
    add_test(NAME settings_window COMMAND settings_window_test)
    set_tests_properties(settings_window PROPERTIES TIMEOUT 600)
endif()
