# The Windows program's own shape: a GUI-subsystem program (no console window) entered through
# wWinMain, carrying the icon group, the version information and the common-controls manifest.
# wickmere_windows_program(<target>) gives a target that shape.
enable_language(RC)

set(WICKMERE_RESOURCES_DIR "${CMAKE_SOURCE_DIR}/src/shell/windows/resources")
set(WICKMERE_ICON_FILE "${CMAKE_BINARY_DIR}/resources/wickmere.ico")
set(WICKMERE_MANIFEST_FILE "${WICKMERE_RESOURCES_DIR}/wickmere.manifest")

# The icon is drawn by the program's own code: a small tool built for this machine writes it.
find_program(WICKMERE_HOST_CXX NAMES g++ c++ REQUIRED)
set(WICKMERE_ICON_TOOL "${CMAKE_BINARY_DIR}/resources/make_icon")
add_custom_command(
  OUTPUT "${WICKMERE_ICON_FILE}"
  COMMAND "${WICKMERE_HOST_CXX}" -std=c++20 -O1 -I "${CMAKE_SOURCE_DIR}/src" -I "${WICKMERE_HOST_INCLUDE}"
          "${WICKMERE_RESOURCES_DIR}/make_icon.cpp" "${CMAKE_SOURCE_DIR}/src/shell/app_config_icon.cpp"
          -o "${WICKMERE_ICON_TOOL}"
  COMMAND "${WICKMERE_ICON_TOOL}" "${WICKMERE_ICON_FILE}"
  DEPENDS "${WICKMERE_RESOURCES_DIR}/make_icon.cpp" "${CMAKE_SOURCE_DIR}/src/shell/app_config_icon.cpp"
  COMMENT "Drawing the program's icon"
  VERBATIM)
add_custom_target(wickmere_icon DEPENDS "${WICKMERE_ICON_FILE}")

configure_file("${WICKMERE_RESOURCES_DIR}/wickmere.rc.in" "${CMAKE_BINARY_DIR}/resources/wickmere.rc" @ONLY)

# The resources alone: what a test program needs to run with the program's common controls.
function(wickmere_windows_resources target)
  # Source properties belong to the folder that uses the file.
  set_source_files_properties("${CMAKE_BINARY_DIR}/resources/wickmere.rc" PROPERTIES
    OBJECT_DEPENDS "${WICKMERE_ICON_FILE};${WICKMERE_MANIFEST_FILE}")
  target_sources(${target} PRIVATE "${CMAKE_BINARY_DIR}/resources/wickmere.rc")
  add_dependencies(${target} wickmere_icon)
endfunction()

function(wickmere_windows_program target)
  wickmere_windows_resources(${target})
  target_link_options(${target} PRIVATE -mwindows -municode)
endfunction()
