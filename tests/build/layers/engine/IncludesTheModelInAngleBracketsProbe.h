// Refused: <model/DataModule.h> (allowed beside it: model/DataModule.h, in quotes).
#include "model/DataModule.h"
#include <model/DataModule.h>
#include <juce_core/juce_core.h>
