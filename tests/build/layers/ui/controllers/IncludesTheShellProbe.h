// Refused: app/UiComponent.h (allowed beside it: model/DataModule.h).
#include "model/DataModule.h"
#include "app/UiComponent.h"
