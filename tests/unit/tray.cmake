# The tray's menu and actions against the fake platform.
if(TARGET tray)
    add_executable(tray_test
        ${CMAKE_CURRENT_LIST_DIR}/elevation_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/hang_watch_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/recent_events_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/status_feed_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/status_text_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tray_actions_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tray_menu_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tray_settings_test.cpp
        ${CMAKE_CURRENT_LIST_DIR}/tray_switch_setting_test.cpp)
    target_link_libraries(tray_test PRIVATE tray fake_platform GTest::gtest_main)
    gtest_discover_tests(tray_test PROPERTIES LABELS threads)
endif()
