#include "shell/app.h"
#include "shell/context.h"
