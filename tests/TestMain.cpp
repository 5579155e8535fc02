// The test main: a private environment for the process, JUCE started for GUI code, and for each
// test a fresh application-data folder, a capturing logger and scripted prompts.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib.h>

#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"

#include <iostream>
#include <memory>

namespace
{
    int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

    /** Gives every test its own home folder, logger and prompt script. */
    class PerTestIsolation final : public testing::EmptyTestEventListener
    {
    public:
        void OnTestStart (const testing::TestInfo& info) override
        {
            velunor::test::TestEnvironment::beginTest (juce::String (info.test_suite_name()) + "." + info.name());
            logger = std::make_unique<velunor::test::CapturingLogger>();
            prompts = std::make_unique<velunor::test::ScriptedPrompts>();
        }

        void OnTestEnd (const testing::TestInfo&) override
        {
            if (prompts != nullptr && prompts->numUnanswered() > 0)
                ADD_FAILURE() << prompts->numUnanswered() << " scripted prompt answer(s) were never asked for";
            prompts.reset();
            logger.reset();
        }

    private:
        std::unique_ptr<velunor::test::CapturingLogger> logger;
        std::unique_ptr<velunor::test::ScriptedPrompts> prompts;
    };

    /** Windows need a display: one private Xvfb for the process when the selected tests include
        any of the Gui* suites. */
    bool selectionNeedsDisplay()
    {
        const std::string filter = GTEST_FLAG_GET (filter);
        return filter == "*" || filter.find ("Gui") != std::string::npos;
    }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const bool listingOnly = GTEST_FLAG_GET (list_tests);
    velunor::test::TestEnvironment::initialiseProcess();

    if (! listingOnly && selectionNeedsDisplay())
    {
        juce::String error;
        if (! velunor::test::VirtualDisplay::start (error))
            std::cerr << "test main: no virtual display: " << error << std::endl;
    }
    else if (! listingOnly)
    {
        unsetenv ("DISPLAY");
    }

    // Outside START_JUCE_APPLICATION JUCE sets up neither Xlib threading nor an X error handler.
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        testing::UnitTest::GetInstance()->listeners().Append (new PerTestIsolation());
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }

    velunor::test::JackServer::stop();
    velunor::test::VirtualDisplay::stop();
    velunor::test::TestEnvironment::shutdownProcess();
    return result;
}
