// Refused: ui/routing/WireView.h (allowed beside it: ui/panels/PluginNavigator.h).
#include "ui/panels/PluginNavigator.h"
#include "ui/routing/WireView.h"
