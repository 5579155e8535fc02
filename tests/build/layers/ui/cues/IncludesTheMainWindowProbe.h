// Refused: app/MainWindow.h (allowed beside it: app/ApplicationWindow.h).
#include "app/ApplicationWindow.h"
#include "app/MainWindow.h"
