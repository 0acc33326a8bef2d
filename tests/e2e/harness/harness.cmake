# The end-to-end harness, shared by every Windows-side test area. Include it from an area's
# .cmake file; it is defined once.
include_guard(GLOBAL)

add_library(e2e_harness STATIC ${CMAKE_CURRENT_LIST_DIR}/harness.cpp)
target_include_directories(e2e_harness PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(e2e_harness PUBLIC gtest)
# The exe under test, as a path of the build machine; the harness turns it into a Wine path.
target_compile_definitions(e2e_harness PRIVATE E2E_TARROWIND_EXE="$<TARGET_FILE:tarrowind>")
