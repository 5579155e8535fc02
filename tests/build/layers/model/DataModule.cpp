// Refused: app/UiComponent.h (allowed beside it: project/ProjectManager.h, by the file's own row).
#include "project/ProjectManager.h"
#include "app/UiComponent.h"
