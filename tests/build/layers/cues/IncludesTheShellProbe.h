// Refused: app/MainWindow.h (allowed beside it: control/MidiHandler.h).
#include "control/MidiHandler.h"
#include "app/MainWindow.h"
