// Refused: app/MainWindow.h (allowed beside it: ui/controllers/ControllerEditor.h).
#include "ui/controllers/ControllerEditor.h"
#include "app/MainWindow.h"
