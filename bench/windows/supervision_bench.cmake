# The supervision loop's costs under Wine (run_supervision_bench.sh): a second build of the
# program whose wait ticks once a second, for comparison, and a helper that reads a process's
# private bytes from the Windows side.
if(TARGET tarrowind AND DEFINED SUPERVISION_SOURCES_WITHOUT_WAIT)
    # The tray's sources too: linked as its libraries, they would pull the supervision library
    # (and its wait) in beside this build's own copies.
    set(tray_sources)
    foreach(lib tray tray_win32)
        get_target_property(sources ${lib} SOURCES)
        get_target_property(dir ${lib} SOURCE_DIR)
        list(TRANSFORM sources PREPEND ${dir}/)
        list(APPEND tray_sources ${sources})
    endforeach()
    add_executable(tarrowind_tickwait WIN32
        ${PROJECT_SOURCE_DIR}/main.cpp
        ${PROJECT_SOURCE_DIR}/res/tarrowind.rc
        ${SUPERVISION_SOURCES_WITHOUT_WAIT}
        ${tray_sources}
        ${CMAKE_CURRENT_LIST_DIR}/tick_wait.cpp)
    target_include_directories(tarrowind_tickwait PRIVATE ${PROJECT_SOURCE_DIR}
                               ${PROJECT_SOURCE_DIR}/res)
    target_link_options(tarrowind_tickwait PRIVATE -municode)
    # The same libraries as the program, less the supervision and tray libraries, whose sources
    # are this target's own.
    foreach(lib settings_window_win32 settings_window shell_win32 shell configini wtf8
                process_win32 process)
        if(TARGET ${lib})
            target_link_libraries(tarrowind_tickwait PRIVATE ${lib})
        endif()
    endforeach()
endif()

add_executable(private_bytes ${CMAKE_CURRENT_LIST_DIR}/private_bytes.cpp)
target_link_options(private_bytes PRIVATE -municode)
target_link_libraries(private_bytes PRIVATE psapi)
