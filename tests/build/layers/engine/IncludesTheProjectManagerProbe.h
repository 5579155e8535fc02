// Refused: project/ProjectManager.h (allowed beside it: model/DataModule.h).
#include "model/DataModule.h"
#include "project/ProjectManager.h"
