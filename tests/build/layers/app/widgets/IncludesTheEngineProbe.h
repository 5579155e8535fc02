// Refused: engine/AudioCore.h (allowed beside it: app/services/SettingsKeys.h).
#include "app/services/SettingsKeys.h"
#include "engine/AudioCore.h"
