// The progress window during a real project load, as the screen shows it: the pixels the X
// server holds (read through a connection of the test's own, as a screenshot tool reads them)
// show each step's text while the load runs, not only the first.
#include <gtest/gtest.h>

#include "app/ProjectProgressWindow.h"
#include "app/UiComponent.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "model/DataModule.h"
#include "project/ProjectManager.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScreenPixels.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestEnvironment.h"
#include "rig/VirtualDisplay.h"

#include <vector>

using velunor::test::ScreenPixels;
using velunor::test::VirtualDisplay;

namespace
{
    /** One step of a load: its text, the screen's pixels of the window's text band right after
        the step was shown, and what the window draws for it. */
    struct ProgressStepSeen
    {
        juce::String text;
        juce::Image onScreen, drawn;
    };

    /** The window's band above its progress bar: the text on a plain background (the endless
        bar below it moves with the clock, so no two drawings of it are alike). */
    juce::Rectangle<int> progressTextBand (ProjectProgressWindow& window)
    {
        for (auto* child : window.getChildren())
            if (dynamic_cast<juce::ProgressBar*> (child) != nullptr)
                return window.getLocalBounds().withBottom (child->getY());

        return {};
    }

    void saveProgressShot (const juce::Image& image, const juce::String& name)
    {
        const auto file = VirtualDisplay::getShotsFolder().getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (out.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

TEST (GuiProjectProgressWindow, EveryStepOfARealLoadReachesTheScreenWhileTheLoadRuns)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    velunor::test::ScopedCommandManager commands;
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    UiComponent content (model.get());
    velunor::test::ShownComponent shown (content);
    auto& projects = *model->getProjectManager();

    projects.startEmptyProject();
    model->getCueListManager()->addCueList()->setName ("Act 1");
    const auto file = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("progress.rack2");
    ASSERT_TRUE (projects.saveProjectToFile (file, false, false, true));

    auto& window = content.getProgressWindow();
    std::vector<ProgressStepSeen> steps;

    projects.setStatusMessageCallback ([&] (const juce::String& text)
    {
        content.showProgressMessage (text);
        const auto band = progressTextBand (window);
        steps.push_back ({ text, ScreenPixels::grab (window.localAreaToGlobal (band)), window.createComponentSnapshot (band, true, 1.0f) });
    });

    ASSERT_TRUE (projects.openProjectFile (file, false));
    ASSERT_GE (steps.size(), 5u) << "the load reports its steps";

    // Each step is on the screen as the window draws it (a few edge pixels of slack), and the
    // screen changed from the step before: the text moved on during the load.
    const int slack = 50;

    for (size_t i = 0; i < steps.size(); ++i)
    {
        const auto& step = steps[i];
        SCOPED_TRACE (step.text);
        ASSERT_TRUE (step.onScreen.isValid()) << "the screen could not be read";
        ASSERT_EQ (step.onScreen.getBounds(), step.drawn.getBounds());

        const auto differences = ScreenPixels::countDifferentPixels (step.onScreen, step.drawn, 24);
        EXPECT_LE (differences, slack) << "the screen does not show this step";

        // The text is white at every step, although the content around it is disabled.
        float brightest = 0.0f;

        for (int y = 0; y < step.onScreen.getHeight(); ++y)
            for (int x = 0; x < step.onScreen.getWidth(); ++x)
                brightest = juce::jmax (brightest, step.onScreen.getPixelAt (x, y).getBrightness());

        EXPECT_GT (brightest, 0.95f) << "the text is drawn greyed";

        if (i > 0 && step.text != steps[i - 1].text)
        {
            EXPECT_GT (ScreenPixels::countDifferentPixels (step.onScreen, steps[i - 1].drawn, 24), 4 * slack)
                << "the screen still shows \"" << steps[i - 1].text << "\"";
        }
    }

    saveProgressShot (steps.front().onScreen, "GuiProjectProgressWindow-screen-first-step");
    saveProgressShot (steps[steps.size() - 2].onScreen, "GuiProjectProgressWindow-screen-later-step");
    EXPECT_FALSE (window.isVisible()) << "gone once the project is loaded";
}
