// Refused: engine/AudioCore.h (allowed beside it: services/SettingsKeys.h).
#include "services/SettingsKeys.h"
#include "engine/AudioCore.h"
