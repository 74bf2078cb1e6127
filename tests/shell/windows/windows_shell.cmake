# The program's own Windows pieces around its web-view shell (not built here): the entry point
# and resources, the context thread, restart, the URL opener and the file dialogs. The shell's
# platform-free part is not built for Windows, so the files they need are compiled in.
include("${CMAKE_SOURCE_DIR}/cmake/windows-program.cmake")

set(WICKMERE_SHELL_WINDOWS_PIECES
    "${CMAKE_SOURCE_DIR}/src/shell/windows/context_thread.cpp"
    "${CMAKE_SOURCE_DIR}/src/shell/windows/process_restart.cpp"
    "${CMAKE_SOURCE_DIR}/src/shell/windows/window_icon.cpp"
    "${CMAKE_SOURCE_DIR}/src/shell/windows/instance_lock.cpp")
set(WICKMERE_SHELL_FREE_PARTS
    "${CMAKE_SOURCE_DIR}/src/shell/plugin_app.cpp" "${CMAKE_SOURCE_DIR}/src/shell/permissions.cpp"
    "${CMAKE_SOURCE_DIR}/src/shell/link_interception.cpp" "${CMAKE_SOURCE_DIR}/src/shell/plugin_ipc.cpp"
    "${CMAKE_SOURCE_DIR}/src/shell/app_config.cpp" "${CMAKE_SOURCE_DIR}/src/shell/app_config_icon.cpp")
set(WICKMERE_SHELL_WINDOWS_LIBS user32 gdi32 shell32 ole32 uuid version)

# The program without its shell: the real entry point and resources around a run() of its own.
add_executable(program_standin "${CMAKE_SOURCE_DIR}/tests/shell/windows/program/program_standin.cpp"
               "${CMAKE_SOURCE_DIR}/src/app/windows/program_main.cpp" ${WICKMERE_SHELL_WINDOWS_PIECES})
target_link_libraries(program_standin PRIVATE wickmere_core ${WICKMERE_SHELL_WINDOWS_LIBS})
wickmere_windows_program(program_standin)

add_executable(url_handler "${CMAKE_SOURCE_DIR}/tests/shell/windows/handler/url_handler.cpp")
target_link_libraries(url_handler PRIVATE wickmere_core)
target_link_options(url_handler PRIVATE -municode)

target_sources(test_shell_windows PRIVATE "${CMAKE_SOURCE_DIR}/src/shell/windows/context_thread.cpp"
               "${CMAKE_SOURCE_DIR}/src/shell/windows/url_opener.cpp"
               "${CMAKE_SOURCE_DIR}/src/shell/windows/window_icon.cpp" "${CMAKE_SOURCE_DIR}/src/shell/windows/file_dialog.cpp"
               "${CMAKE_SOURCE_DIR}/src/shell/windows/message_dialog.cpp" "${CMAKE_SOURCE_DIR}/src/shell/windows/dialog_plugin.cpp"
               ${WICKMERE_SHELL_FREE_PARTS})
target_link_libraries(test_shell_windows PRIVATE ${WICKMERE_SHELL_WINDOWS_LIBS})
set_property(SOURCE "${CMAKE_SOURCE_DIR}/src/shell/app_config.cpp" APPEND PROPERTY COMPILE_DEFINITIONS
             "WICKMERE_VERSION=\"${PROJECT_VERSION}\"")
target_compile_definitions(test_shell_windows PRIVATE WICKMERE_PROGRAM_STANDIN="$<TARGET_FILE:program_standin>"
                           WICKMERE_URL_HANDLER="$<TARGET_FILE:url_handler>")
add_dependencies(test_shell_windows program_standin url_handler)
# With the program's manifest, so that its dialogs have the common controls the program's have.
wickmere_windows_resources(test_shell_windows)
# The dialogs take the keyboard focus: keys another test sends to the desktop would land in them.
set_tests_properties(windows_shell_windows PROPERTIES RESOURCE_LOCK windows-input)
