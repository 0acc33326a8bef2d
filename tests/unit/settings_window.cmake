# The settings window's model: what it shows, what Save checks and writes, and the write itself
# on a real folder.
if(TARGET settings_window)
    add_executable(settings_window_test
        ${CMAKE_CURRENT_LIST_DIR}/settings_form_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/settings_save_test.cpp)
    target_link_libraries(settings_window_test PRIVATE settings_window GTest::gtest_main)
    gtest_discover_tests(settings_window_test)
endif()

# The tray's side: entry 14 and a saved file put in force.
if(TARGET tray)
    add_executable(tray_settings_window_test ${CMAKE_CURRENT_LIST_DIR}/tray_settings_window_test.cpp)
    target_link_libraries(tray_settings_window_test PRIVATE tray fake_platform GTest::gtest_main)
    gtest_discover_tests(tray_settings_window_test)
endif()
