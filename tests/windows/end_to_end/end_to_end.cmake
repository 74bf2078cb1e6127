# The Windows tree end to end, in one program: what a page sends goes through the dispatcher to
# each subsystem's commands, and on to the Win32 back ends, the stand-ins above and real windows
# and input under wine.
file(GLOB WICKMERE_E2E_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.cpp")
add_executable(test_windows_end_to_end ${WICKMERE_E2E_SOURCES})
target_link_libraries(test_windows_end_to_end PRIVATE wickmere_builds wickmere_account wickmere_price_check wickmere_windows wickmere_hotkeys wickmere_log wickmere_overlay wickmere_store wickmere_discord
                      wickmere_keyring wickmere_shell wickmere_core wickmere_text PkgConfig::SODIUM GTest::gtest
                      GTest::gtest_main)
target_include_directories(test_windows_end_to_end PRIVATE "${CMAKE_SOURCE_DIR}/tests/windows")
target_compile_definitions(test_windows_end_to_end PRIVATE WICKMERE_FAKE_GAME="$<TARGET_FILE:fake_game>"
                           WICKMERE_FAKE_POWERSHELL="$<TARGET_FILE:fake_powershell>"
                           WICKMERE_SECOND_LAUNCH="$<TARGET_FILE:second_launch>"
                           WICKMERE_FAKE_ENGINE="$<TARGET_FILE:fake_engine>"
                           WICKMERE_ENGINE_HOST="$<TARGET_FILE:engine_host>")
add_dependencies(test_windows_end_to_end fake_game fake_powershell second_launch fake_engine engine_host)
# Runs of the one program, so that each takes only the prefix-wide locks it needs: sent input,
# the foreground window and the clipboard (which the shell's own test also writes); the stand-in
# PowerShell (the log search, which also writes the game's and Steam's registry records that
# would keep the search from PowerShell); the first Discord pipe, which the pipe's own test also
# listens on.
add_test(NAME windows_end_to_end_input COMMAND test_windows_end_to_end --gtest_brief=1
         --gtest_filter=EndToEndOverlay.*:EndToEndHotkeys.*:EndToEndInstance.*:EndToEndClipboard.*)
add_test(NAME windows_end_to_end_log_search COMMAND test_windows_end_to_end --gtest_brief=1
         --gtest_filter=EndToEndLogSearch.*)
add_test(NAME windows_end_to_end COMMAND test_windows_end_to_end --gtest_brief=1
         --gtest_filter=-EndToEndOverlay.*:EndToEndHotkeys.*:EndToEndInstance.*:EndToEndClipboard.*:EndToEndLogSearch.*:EndToEndStandalone.*)
# Once more with the switch that turns game detection off, read from the system's command line.
add_test(NAME windows_end_to_end_no_detect COMMAND test_windows_end_to_end --gtest_brief=1
         --gtest_filter=EndToEndStandalone.* --no-detect)
set_tests_properties(windows_end_to_end_input PROPERTIES RESOURCE_LOCK "windows-input;windows-clipboard")
# The shell's own test opens dialogs in front and writes the clipboard: it keeps its input lock.
set_tests_properties(windows_shell_windows PROPERTIES RESOURCE_LOCK "windows-input;windows-clipboard")
set_tests_properties(windows_end_to_end_log_search PROPERTIES RESOURCE_LOCK windows-powershell)
set_tests_properties(windows_end_to_end windows_discord_windows PROPERTIES RESOURCE_LOCK windows-discord-pipe)
