// Refused: ui/panels/MeterUpdater.h (allowed beside it: services/ModalPrompts.h).
#include "services/ModalPrompts.h"
#include "ui/panels/MeterUpdater.h"
