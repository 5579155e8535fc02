// Refused: app/DockManager.h (allowed beside it: ui/cues/CueListEditor.h).
#include "ui/cues/CueListEditor.h"
#include "app/DockManager.h"
