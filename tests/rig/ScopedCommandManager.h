#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ApplicationGlobals.h"

namespace velunor::test
{
    /** A command manager of the test's own, set as the program-wide one (appCommandManager)
        while it lives, as the application object sets its own. */
    struct ScopedCommandManager
    {
        juce::ApplicationCommandManager commands;
        const juce::ScopedValueSetter<juce::ApplicationCommandManager*> commandsSet { appCommandManager, &commands };
    };
}
