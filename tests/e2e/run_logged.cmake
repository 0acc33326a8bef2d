# The kit's runner of one test program: its output into logs\<test>.txt, held by nothing else.
# run-tests.cmd (scripts/assemble-kit) starts every test program through it.
add_executable(run_logged ${CMAKE_CURRENT_LIST_DIR}/run_logged.cpp)
target_link_options(run_logged PRIVATE -municode)
