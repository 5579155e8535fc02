// Refused: ui/routing/PatchGridView.h (allowed beside it: ui/plugins/PluginWindowManager.h).
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/PatchGridView.h"
