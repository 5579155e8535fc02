// Refused: ui/routing/ChainViewComp.h (allowed beside it: cues/CueListManager.h).
#include "cues/CueListManager.h"
#include "ui/routing/ChainViewComp.h"
