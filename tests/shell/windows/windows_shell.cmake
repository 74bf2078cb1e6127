# The program's own Windows pieces around its web-view shell (not built here): the entry point
# and resources, the context thread, restart, the URL opener and the dialogs, all in
# wickmere_shell's windows/ back end.
include("${CMAKE_SOURCE_DIR}/cmake/windows-program.cmake")

# The program without its shell: the real entry point and resources around a run() of its own.
add_executable(program_standin "${CMAKE_SOURCE_DIR}/tests/shell/windows/program/program_standin.cpp"
               "${CMAKE_SOURCE_DIR}/src/app/windows/program_main.cpp")
target_link_libraries(program_standin PRIVATE wickmere_shell)
wickmere_windows_program(program_standin)

add_executable(url_handler "${CMAKE_SOURCE_DIR}/tests/shell/windows/handler/url_handler.cpp")
target_link_libraries(url_handler PRIVATE wickmere_core)
target_link_options(url_handler PRIVATE -municode)

# The version resource is read back through the system's version interface.
target_link_libraries(test_shell_windows PRIVATE version)
target_compile_definitions(test_shell_windows PRIVATE WICKMERE_PROGRAM_STANDIN="$<TARGET_FILE:program_standin>"
                           WICKMERE_URL_HANDLER="$<TARGET_FILE:url_handler>")
add_dependencies(test_shell_windows program_standin url_handler)
# With the program's manifest, so that its dialogs have the common controls the program's have.
wickmere_windows_resources(test_shell_windows)
# The dialogs take the keyboard focus: keys another test sends to the desktop would land in them.
set_tests_properties(windows_shell_windows PROPERTIES RESOURCE_LOCK windows-input)
