#pragma once

#include "settings/AmbientConfig.h"

// The program's one settings object, loaded by main before any window exists; only the
// composition root names it, everything else is handed a reference.
extern TAmbientConfig Config;
