// Refused: app/DockManager.h (allowed beside it: app/CommandTable.h).
#include "app/CommandTable.h"
#include "app/DockManager.h"
