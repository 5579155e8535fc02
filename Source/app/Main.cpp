/*
 * Provides the program's entry point, which starts JUCE with VelunorApplication.
 */
#include "app/VelunorApplication.h"

START_JUCE_APPLICATION (VelunorApplication)
