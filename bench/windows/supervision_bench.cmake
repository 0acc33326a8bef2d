# The supervision loop's costs under Wine (run_supervision_bench.sh): a second build of the
# program whose wait ticks once a second, for comparison, and a helper that reads a process's
# private bytes from the Windows side.
if(TARGET tarrowind AND DEFINED SUPERVISION_SOURCES_WITHOUT_WAIT)
    add_executable(tarrowind_tickwait WIN32
        ${PROJECT_SOURCE_DIR}/main.cpp
        ${PROJECT_SOURCE_DIR}/res/tarrowind.rc
        ${SUPERVISION_SOURCES_WITHOUT_WAIT}
        ${CMAKE_CURRENT_LIST_DIR}/tick_wait.cpp)
    target_include_directories(tarrowind_tickwait PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_options(tarrowind_tickwait PRIVATE -municode)
    # The same libraries as the program, less the supervision library whose wait it replaces;
    # libraries that depend on it find its symbols in this target's own objects first.
    foreach(lib shell_win32 shell configini wtf8 process_win32 process tray_win32 tray)
        if(TARGET ${lib})
            target_link_libraries(tarrowind_tickwait PRIVATE ${lib})
        endif()
    endforeach()
endif()

add_executable(private_bytes ${CMAKE_CURRENT_LIST_DIR}/private_bytes.cpp)
target_link_options(private_bytes PRIVATE -municode)
target_link_libraries(private_bytes PRIVATE psapi)
