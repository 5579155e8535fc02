// Refused: app/UiComponent.h (allowed beside it: ui/panels/MeterUpdater.h).
#include "ui/panels/MeterUpdater.h"
#include "app/UiComponent.h"
