// Refused: ui/panels/MeterUpdater.h (allowed beside it: engine/Router.h).
#include "engine/Router.h"
#include "ui/panels/MeterUpdater.h"
