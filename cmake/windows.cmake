# The Windows tree, cross-built with mingw-w64 (cmake/mingw-w64.cmake) and tested under wine.
# Each subsystem folder picks its windows/ back end itself; this file only lists the folders that
# build for Windows and sets up what they and their tests need.

find_package(Threads REQUIRED)

# nlohmann-json is header-only: Debian's headers serve the cross build, copied on their own so
# that no other header of the build machine is on the include path.
set(WICKMERE_HOST_INCLUDE "/usr/include" CACHE PATH "Where the build machine's nlohmann headers are")
file(COPY "${WICKMERE_HOST_INCLUDE}/nlohmann" DESTINATION "${CMAKE_BINARY_DIR}/third_party/include")
add_library(wickmere_nlohmann INTERFACE)
target_include_directories(wickmere_nlohmann SYSTEM INTERFACE "${CMAKE_BINARY_DIR}/third_party/include")
add_library(nlohmann_json::nlohmann_json ALIAS wickmere_nlohmann)

# libcurl (Schannel) and libsodium, cross-built from Debian's sources by tools/windows-deps.sh,
# under the names the folders link on Linux. Static builds: their users define the static marks.
set(WICKMERE_MINGW_CURL "" CACHE PATH "Prefix of the cross-built libcurl")
set(WICKMERE_MINGW_SODIUM "" CACHE PATH "Prefix of the cross-built libsodium")
if(WICKMERE_MINGW_CURL)
  add_library(PkgConfig::CURL STATIC IMPORTED GLOBAL)
  set_target_properties(PkgConfig::CURL PROPERTIES
    IMPORTED_LOCATION "${WICKMERE_MINGW_CURL}/lib/libcurl.a"
    INTERFACE_INCLUDE_DIRECTORIES "${WICKMERE_MINGW_CURL}/include"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "bcrypt;advapi32;crypt32;ws2_32;secur32")
endif()
if(WICKMERE_MINGW_SODIUM)
  add_library(PkgConfig::SODIUM STATIC IMPORTED GLOBAL)
  set_target_properties(PkgConfig::SODIUM PROPERTIES
    IMPORTED_LOCATION "${WICKMERE_MINGW_SODIUM}/lib/libsodium.a"
    INTERFACE_INCLUDE_DIRECTORIES "${WICKMERE_MINGW_SODIUM}/include"
    INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
endif()

# libzip and libsndfile, cross-built the same way, under the names the folders link on Linux
# (libzip's own zipconf.h marks its static build).
set(WICKMERE_MINGW_ZIP "" CACHE PATH "Prefix of the cross-built libzip")
set(WICKMERE_MINGW_SNDFILE "" CACHE PATH "Prefix of the cross-built libsndfile")
if(WICKMERE_MINGW_ZIP)
  add_library(PkgConfig::LIBZIP STATIC IMPORTED GLOBAL)
  set_target_properties(PkgConfig::LIBZIP PROPERTIES
    IMPORTED_LOCATION "${WICKMERE_MINGW_ZIP}/lib/libzip.a"
    INTERFACE_INCLUDE_DIRECTORIES "${WICKMERE_MINGW_ZIP}/include"
    INTERFACE_LINK_LIBRARIES "advapi32;z")
endif()
if(WICKMERE_MINGW_SNDFILE)
  set(WICKMERE_MINGW_SNDFILE_CODECS FLAC vorbisenc vorbis opus ogg mpg123 mp3lame)
  list(TRANSFORM WICKMERE_MINGW_SNDFILE_CODECS REPLACE "(.+)" "${WICKMERE_MINGW_SNDFILE}/lib/lib\\1.a")
  add_library(PkgConfig::SNDFILE STATIC IMPORTED GLOBAL)
  set_target_properties(PkgConfig::SNDFILE PROPERTIES
    IMPORTED_LOCATION "${WICKMERE_MINGW_SNDFILE}/lib/libsndfile.a"
    INTERFACE_INCLUDE_DIRECTORIES "${WICKMERE_MINGW_SNDFILE}/include"
    # Its codec libraries, which tools/windows-deps.sh puts beside it: mpg123 uses the shell's
    # path helpers, FLAC is built with the compiler's stack protection.
    INTERFACE_LINK_LIBRARIES "${WICKMERE_MINGW_SNDFILE_CODECS};shlwapi;ssp")
endif()

add_subdirectory(src/text)
add_subdirectory(src/core)
add_subdirectory(src/shell)
add_subdirectory(src/net)
add_subdirectory(src/keyring)
add_subdirectory(src/overlay)
add_subdirectory(src/log)
add_subdirectory(src/windows)
add_subdirectory(src/hotkeys)
add_subdirectory(src/updater)
add_subdirectory(src/price_check)
add_subdirectory(src/discord)
add_subdirectory(src/store)
add_subdirectory(src/builds)
add_subdirectory(src/account)
add_subdirectory(src/speech)
add_subdirectory(src/addons)
# The composition root; its default wiring (linux/) is the GTK shell's, so the Windows program's
# entry is not built here.
add_subdirectory(src/app)

include(CTest)
if(BUILD_TESTING)
  # GoogleTest from Debian's sources, built with the same compiler.
  set(WICKMERE_GOOGLETEST_SOURCE "/usr/src/googletest" CACHE PATH "GoogleTest's sources")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  # It defines the GTest:: names itself.
  add_subdirectory("${WICKMERE_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  add_subdirectory(tests/windows)
endif()
