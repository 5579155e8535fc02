#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "services/AppContext.h"

namespace velunor::test
{
    /** What a model under test gets of the program around it. The test main opens a fresh
        settings store ("settings.xml" in the test's own application-data folder) before each
        test and closes it after; a context made here holds that store and the program-wide
        command manager a test has set (ScopedCommandManager), as the main window fills its
        context, and a test sets what more it needs (an undo manager, a model interface):

            auto context = TestAppContext::make();
            context.commandManager = &commands;
            DataModule::Ptr model (new DataModule (context));
    */
    class TestAppContext
    {
    public:
        /** The running test's settings store (between openSettings and closeSettings). */
        static juce::PropertiesFile& settings();

        /** Where make() finds the program-wide command manager a test has set
            (ScopedCommandManager): the test main of an executable with the views sets it; the
            model's own tests have none. */
        static juce::ApplicationCommandManager* (*programCommandManager)();

        /** A context with the running test's settings store and command manager. */
        static AppContext make();

        /** Called by the test main around each test. */
        static void openSettings();
        static void closeSettings();
    };
}
