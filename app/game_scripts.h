#pragma once
#include "engine/registry.h"

namespace village {
// Every script class that the game's scene files may name.
ScriptRegistry gameScripts();
} // namespace village
