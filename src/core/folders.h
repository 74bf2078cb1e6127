// The program's folders, in namespace wm::folders: roaming(), app_config(), crash_logs(),
// app_data(), documents(), user_dir(key, fallback), private_temp(), all optional paths. The
// platform's version is core/linux/folders_platform.h or core/windows/folders_platform.h, whose
// folder core's CMakeLists puts on the include path.
#pragma once

#include "folders_platform.h"
