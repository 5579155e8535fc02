// Refused: ui/routing/ChainViewComp.h (allowed beside it: ui/panels/MeterUpdater.h).
#include "ui/panels/MeterUpdater.h"
#include "ui/routing/ChainViewComp.h"
