# The platform back-end folder of this build, linux or windows: each source folder globs its
# back end from it, so the back end is picked here and never by #ifdef in a function body.
if(WIN32)
  set(WICKMERE_PLATFORM windows)
else()
  set(WICKMERE_PLATFORM linux)
endif()
