// The back end may.
#include <X11/Xlib.h>
