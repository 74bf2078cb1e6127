// Platform-neutral logic that names an X11 type.
#include <X11/Xlib.h>
