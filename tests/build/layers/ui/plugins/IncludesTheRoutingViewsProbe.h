// Refused: ui/routing/WireView.h (allowed beside it: ui/options/AudioMidiOptionsWindow.h).
#include "ui/options/AudioMidiOptionsWindow.h"
#include "ui/routing/WireView.h"
