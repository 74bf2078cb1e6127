// A core file that reaches up into the composition root.
#include <string>

#include "core/commands.h"
#include "core/ipc.h"

#include "app/startup.h"
