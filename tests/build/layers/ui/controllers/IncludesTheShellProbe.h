// Refused: app/UiComponent.h (allowed beside it: app/ApplicationGlobals.h).
#include "app/ApplicationGlobals.h"
#include "app/UiComponent.h"
