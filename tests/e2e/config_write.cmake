# Writing config.ini safely with the real Windows calls under Wine, and configini_dump --set,
# the Windows build of the tool, copied into the kit beside the test.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)

add_executable(config_write_test ${CMAKE_CURRENT_LIST_DIR}/config_write_test.cpp)
target_link_libraries(config_write_test PRIVATE e2e_harness configini gtest_main)
if(TARGET configini_dump)
    add_custom_command(
        OUTPUT ${E2E_KIT_DIR}/configini_dump.exe
        COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:configini_dump>
                ${E2E_KIT_DIR}/configini_dump.exe
        DEPENDS configini_dump
        COMMENT "Copying configini_dump.exe into the test kit folder")
    add_custom_target(e2e_kit_configini_dump DEPENDS ${E2E_KIT_DIR}/configini_dump.exe)
    add_dependencies(config_write_test e2e_kit_configini_dump)
    set_property(GLOBAL APPEND PROPERTY E2E_KIT_FILES configini_dump.exe)
endif()
add_test(NAME config_write COMMAND config_write_test)
set_tests_properties(config_write PROPERTIES TIMEOUT 300)
