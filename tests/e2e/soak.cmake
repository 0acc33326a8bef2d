# The soak run of tarrowind.exe lives in tests/soak; it shares this folder's harness and
# stand-in tool.
include(${CMAKE_CURRENT_LIST_DIR}/harness/harness.cmake)
if(NOT TARGET standin)
    add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/tool ${CMAKE_CURRENT_BINARY_DIR}/tool)
endif()
add_subdirectory(${PROJECT_SOURCE_DIR}/tests/soak ${CMAKE_BINARY_DIR}/tests/soak)
