// The composition root may include every floor.
#include "core/commands.h"
