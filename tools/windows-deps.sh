#!/usr/bin/env bash
# Cross-builds the C libraries the Windows tree needs and Debian ships no mingw build of, from
# Debian's own source packages: libsodium (the updater's signature check), libcurl with the
# system's Schannel TLS (it verifies against the Windows certificate store), libzip (add-on
# packages) and libsndfile (speech decoding) with the codec libraries Debian's build has (mpg123
# and LAME for MP3, libogg, libvorbis, Opus and FLAC); and the whole header of cpp-httplib for
# the tests' loopback servers (Debian's package splits it into a library built for Linux). Each
# lands in a cache folder named by its source version (and by those of the libraries it is
# built on), so a second run builds nothing.
#   tools/windows-deps.sh      prints the prefixes that hold include/ (and lib/), joined by ";"
set -euo pipefail
shopt -s inherit_errexit
cache=${WICKMERE_MINGW_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/wickmere-mingw}
triple=x86_64-w64-mingw32
jobs=${WICKMERE_JOBS:-$(nproc)}
mkdir -p "$cache"

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# apt-get source needs the source lists, which a default Debian installation leaves out.
if ! apt-get source --print-uris -q libsodium >/dev/null 2>&1; then
  "${sudo[@]}" tee /etc/apt/sources.list.d/wickmere-src.sources >/dev/null <<'LIST'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
LIST
  "${sudo[@]}" apt-get update -q >&2
fi

version_of() { apt-cache showsrc "$1" | awk '/^Version:/ { print $2; exit }'; }

toolchain=$(cd "$(dirname "$0")/.." && pwd)/cmake/mingw-w64.cmake

# unpack NAME VERSION: the patched source package in ./src (with Debian's patches, its security
# fixes among them). Some mirrors do not serve upstream's detached signature (*.asc) that a .dsc
# may list; apt has checked every file it fetched against the signed index, so a missing
# signature is dropped from the .dsc rather than failing the build.
unpack() {
  if ! apt-get source -q --download-only "$1=$2" >&2; then
    local file
    for file in $(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $3 }' ./*.dsc); do
      case $file in
        *.asc) ;;
        *) [ -f "$file" ] || { echo "$1: $file was not fetched" >&2; return 1; } ;;
      esac
    done
    local asc
    for asc in $(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on && $3 ~ /\.asc$/ { print $3 }' ./*.dsc); do
      [ -f "$asc" ] || sed -i "/ ${asc//./\\.}\$/d" ./*.dsc
    done
  fi
  dpkg-source -q -x ./*.dsc src >&2
}

# build NAME CONFIGURE-ARGUMENTS...: unpacks the source package once and installs it into its
# own prefix under the cache. build_cmake NAME CMAKE-ARGUMENTS... does the same for a package
# built with CMake; build_header NAME FILE puts the one header of a header-only library, from
# its patched source, into the prefix's include/.
build() { build_with configure "$@"; }
build_cmake() { build_with cmake "$@"; }
build_header() { build_with header "$@"; }
build_with() {
  local kind=$1 name=$2
  shift 2
  local version
  version=$(version_of "$name")
  local prefix="$cache/$name-$version${cache_tag:-}"
  if [ -f "$prefix/.done" ]; then
    echo "$prefix"
    return
  fi
  local work
  work=$(mktemp -d)
  (
    cd "$work"
    unpack "$name" "$version"
    cd "src/${source_dir:-.}"
    if [ "$kind" = header ]; then
      mkdir -p "$prefix/include"
      cp "$1" "$prefix/include/"
    elif [ "$kind" = cmake ]; then
      # zlib comes from Debian's mingw package, found through the toolchain's search root.
      cmake -S . -B out -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "$@" >&2
      cmake --build out -j "$jobs" >&2
      cmake --install out >&2
    else
      # Some source packages leave the configure script to be generated.
      [ -x configure ] || autoreconf -fi >&2
      CC=$triple-gcc-posix AR=$triple-ar RANLIB=$triple-ranlib ./configure -q --host=$triple \
        --prefix="$prefix" --disable-shared --enable-static "$@" >&2
      make -s -j "$jobs" >&2
      make -s install >&2
    fi
  )
  rm -rf "$work"
  # after_install (a command) may check or complete the prefix before it counts as built.
  [ -z "${after_install:-}" ] || "$after_install" "$prefix"
  touch "$prefix/.done"
  echo "$prefix"
}

sodium=$(build libsodium)
curl=$(build curl --with-schannel --without-zlib --without-brotli --without-zstd \
  --without-libpsl --without-libidn2 --without-nghttp2 --without-nghttp3 --without-ngtcp2 \
  --without-librtmp --without-libssh2 --disable-ldap --disable-ldaps --disable-manual \
  --disable-dict --disable-gopher --disable-imap --disable-mqtt --disable-pop3 --disable-rtsp \
  --disable-smb --disable-smtp --disable-telnet --disable-tftp --disable-ftp)
httplib=$(build_header cpp-httplib httplib.h)
# Deflate and stored entries only (bzip2, LZMA and zstd would need cross-builds of their own),
# no encryption: add-on packages use neither.
zip=$(build_cmake libzip -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
  -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
  -DENABLE_ZSTD=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF)
# MP3 for libsndfile: the decoder library alone (no output library, no programs), and LAME's
# encoder library (libsndfile needs it for MPEG at all) without its front end or own decoder.
mpg123=$(source_dir=ports/cmake build_cmake mpg123 -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF)
lame=$(build lame --disable-frontend --disable-decoder --disable-analyzer-hooks --disable-gtktest \
  --disable-rpath)
# Ogg Vorbis, Opus and FLAC for libsndfile, the libraries alone (no programs, tests or
# documents); FLAC without Ogg FLAC, which libsndfile does not read through it. Those built on
# libogg find it by its variables (the toolchain's search root holds only Debian's mingw files).
ogg=$(build_cmake libogg -DINSTALL_DOCS=OFF)
with_ogg=(-DOGG_INCLUDE_DIR="$ogg/include" -DOGG_LIBRARY="$ogg/lib/libogg.a" -DOgg_DIR="$ogg/lib/cmake/Ogg")
vorbis=$(build_cmake libvorbis "${with_ogg[@]}")
# (Its source package lacks the files its CMake build includes: it is built with its configure.)
opus=$(build opus --disable-extra-programs --disable-doc)
flac=$(build_cmake flac -DWITH_OGG=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF \
  -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF)
# libsndfile with the formats it reads by itself (WAV, AIFF, AU, CAF and the other PCM
# containers) and those of the libraries above, named by them so an older cache is not taken for
# it. Their archives go beside libsndfile's own, so the prefix holds everything a user links
# (cmake/windows.cmake names them, in this order).
tag=""
for codec in "$mpg123" "$lame" "$ogg" "$vorbis" "$opus" "$flac"; do tag+="+$(basename "$codec")"; done
codec_archives=("$flac/lib/libFLAC.a" "$vorbis/lib/libvorbisenc.a" "$vorbis/lib/libvorbis.a"
  "$opus/lib/libopus.a" "$ogg/lib/libogg.a" "$mpg123/lib/libmpg123.a" "$lame/lib/libmp3lame.a")
# libsndfile leaves a codec out without failing when it does not find its library.
with_codecs() {
  local symbols
  symbols=$($triple-nm "$1/lib/libsndfile.a" 2>/dev/null)
  local symbol
  for symbol in mpg123_open_handle lame_init vorbis_synthesis_init opus_multistream_decoder_create \
    FLAC__stream_decoder_new; do
    if ! grep " U $symbol\$" >/dev/null <<<"$symbols"; then
      echo "libsndfile was built without $symbol" >&2
      return 1
    fi
  done
  cp "${codec_archives[@]}" "$1/lib/"
}
# The libraries' headers are built for a static link (FLAC's would otherwise import from a DLL).
# pkg-config sees only the codecs' own files (it gives the versions), never the Linux ones.
pkg_config_dirs=$(printf '%s/lib/pkgconfig:' "$mpg123" "$lame" "$ogg" "$vorbis" "$opus" "$flac")
sndfile=$(cache_tag=$tag after_install=with_codecs PKG_CONFIG_LIBDIR=${pkg_config_dirs%:} \
  build_cmake libsndfile -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DCMAKE_C_FLAGS=-DFLAC__NO_DLL \
  -DMPG123_INCLUDE_DIR="$mpg123/include" -DMPG123_LIBRARY="$mpg123/lib/libmpg123.a" \
  -DMP3LAME_INCLUDE_DIR="$lame/include" -DMP3LAME_LIBRARY="$lame/lib/libmp3lame.a" \
  -DOGG_INCLUDE_DIR="$ogg/include" -DOGG_LIBRARY="$ogg/lib/libogg.a" \
  -DVorbis_Vorbis_INCLUDE_DIR="$vorbis/include" -DVorbis_Vorbis_LIBRARY="$vorbis/lib/libvorbis.a" \
  -DVorbis_Enc_INCLUDE_DIR="$vorbis/include" -DVorbis_Enc_LIBRARY="$vorbis/lib/libvorbisenc.a" \
  -DVorbis_File_INCLUDE_DIR="$vorbis/include" -DVorbis_File_LIBRARY="$vorbis/lib/libvorbisfile.a" \
  -DOPUS_INCLUDE_DIR="$opus/include" -DOPUS_LIBRARY="$opus/lib/libopus.a" \
  -DFLAC_INCLUDE_DIR="$flac/include" -DFLAC_LIBRARY="$flac/lib/libFLAC.a" \
  -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF \
  -DENABLE_PACKAGE_CONFIG=OFF -DINSTALL_MANPAGES=OFF -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON)
echo "$sodium;$curl;$httplib;$zip;$sndfile"
