# The end-to-end harness, shared by every Windows-side test area. Include it from an area's
# .cmake file; it is defined once.
include_guard(GLOBAL)

add_library(e2e_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/harness.cpp)
target_include_directories(e2e_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(e2e_harness PUBLIC gtest)

# The program under test and the fixtures, copied into the kit folder, where the harness finds
# them beside the test program (KitFile). A test that links the harness has them built first.
add_custom_command(
    OUTPUT ${E2E_KIT_DIR}/tarrowind.exe ${E2E_KIT_DIR}/trayicon.ico
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tarrowind> ${E2E_KIT_DIR}/tarrowind.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/img/trayicon.ico
            ${E2E_KIT_DIR}/trayicon.ico
    DEPENDS tarrowind ${PROJECT_SOURCE_DIR}/img/trayicon.ico
    COMMENT "Copying tarrowind.exe and its icon into the test kit folder")
add_custom_target(e2e_kit_program DEPENDS ${E2E_KIT_DIR}/tarrowind.exe ${E2E_KIT_DIR}/trayicon.ico)
add_dependencies(e2e_harness e2e_kit_program)
set_property(GLOBAL APPEND PROPERTY E2E_KIT_FILES tarrowind.exe trayicon.ico)
