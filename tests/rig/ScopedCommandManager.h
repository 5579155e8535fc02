#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/ApplicationGlobals.h"
#include "rig/TestAppContext.h"

namespace velunor::test
{
    /** A command manager of the test's own, set as the program-wide one (appCommandManager, and
        the one TestAppContext::make puts into a context) while it lives, as the application
        object sets its own. */
    struct ScopedCommandManager
    {
        juce::ApplicationCommandManager commands;
        const juce::ScopedValueSetter<juce::ApplicationCommandManager*> commandsSet { appCommandManager, &commands };
        const juce::ScopedValueSetter<juce::ApplicationCommandManager*> contextSet { TestAppContext::commandManager(), &commands };
    };
}
