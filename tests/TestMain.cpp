// The test main: a private environment for the process, JUCE started for GUI code, and for each
// test a fresh application-data folder with its settings store (the model's through
// TestAppContext, the views' through the program-wide global), a capturing logger and scripted
// prompts. An executable with the views (VELUNOR_TEST_WITH_VIEWS) installs the views the model
// opens, as the application does; the model's own tests run without them.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/Xlib.h>

#if VELUNOR_TEST_WITH_VIEWS
 #include "app/ApplicationGlobals.h"
 #include "app/ModelViews.h"
#endif
#include "model/PluginScanner.h"
#include "rig/CapturingLogger.h"
#include "rig/JackServer.h"
#include "rig/TestAppContext.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"

#include <iostream>
#include <memory>

namespace
{
    constexpr int skippedExitCode = 77;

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
            velunor::test::TestAppContext::openSettings();
           #if VELUNOR_TEST_WITH_VIEWS
            appProperties = &velunor::test::TestAppContext::settings();
           #endif
        }

        void OnTestEnd (const testing::TestInfo& info) override
        {
            if (info.result() != nullptr && info.result()->Failed())
                velunor::test::JackServer::printEndOfOutput();

            if (prompts != nullptr && prompts->numUnanswered() > 0)
                ADD_FAILURE() << prompts->numUnanswered() << " scripted prompt answer(s) were never asked for";
           #if VELUNOR_TEST_WITH_VIEWS
            appProperties = nullptr;
           #endif
            velunor::test::TestAppContext::closeSettings();
            prompts.reset();
            logger.reset();
        }

    private:
        std::unique_ptr<velunor::test::CapturingLogger> logger;
        std::unique_ptr<velunor::test::ScriptedPrompts> prompts;
    };

    bool matchesAny (const juce::String& name, const juce::StringArray& patterns)
    {
        for (auto& p : patterns)
            if (name.matchesWildcard (p, false))
                return true;
        return false;
    }

    /** Windows need a display: one private Xvfb for the process when the selected tests include
        any of the Gui* suites. */
    bool selectionNeedsDisplay()
    {
        const juce::String filter (GTEST_FLAG_GET (filter));
        const auto positive = filter.upToFirstOccurrenceOf ("-", false, false);
        const auto negative = filter.fromFirstOccurrenceOf ("-", false, false);
        auto included = juce::StringArray::fromTokens (positive.isEmpty() ? "*" : positive, ":", {});
        auto excluded = juce::StringArray::fromTokens (negative, ":", {});
        included.removeEmptyStrings();
        excluded.removeEmptyStrings();

        const auto& unitTest = *testing::UnitTest::GetInstance();
        for (int i = 0; i < unitTest.total_test_suite_count(); ++i)
        {
            const auto& suite = *unitTest.GetTestSuite (i);
            if (! juce::String (suite.name()).startsWith ("Gui"))
                continue;

            for (int j = 0; j < suite.total_test_count(); ++j)
            {
                const auto name = juce::String (suite.name()) + "." + suite.GetTestInfo (j)->name();
                if (matchesAny (name, included) && ! matchesAny (name, excluded))
                    return true;
            }
        }
        return false;
    }
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    const bool listingOnly = GTEST_FLAG_GET (list_tests);
    velunor::test::TestEnvironment::initialiseProcess();

    // Plug-ins are examined by the scanner program the build puts beside the program.
    PluginScanner::setProgram (juce::File (VELUNOR_PLUGIN_SCANNER));

   #if VELUNOR_TEST_WITH_VIEWS
    ModelViews::install();
    velunor::test::TestAppContext::programCommandManager = [] { return appCommandManager; };
   #endif

    if (! listingOnly && selectionNeedsDisplay())
    {
        juce::String error;
        if (! velunor::test::VirtualDisplay::start (error))
            std::cerr << "test main: no virtual display: " << error << std::endl;
    }
    else
    {
        velunor::test::VirtualDisplay::preventConnections();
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

        // A run in which every test was skipped says so by its exit code (ctest's
        // SKIP_RETURN_CODE): a run of one suite whose tests all failed prints "0 tests passed"
        // too, so the output cannot tell them apart.
        const auto& unit = *testing::UnitTest::GetInstance();

        if (result == 0 && unit.skipped_test_count() > 0 && unit.successful_test_count() == 0 && unit.failed_test_count() == 0)
            result = skippedExitCode;
    }

    velunor::test::JackServer::stop();
    velunor::test::VirtualDisplay::stop();
    velunor::test::TestEnvironment::shutdownProcess();
    return result;
}
