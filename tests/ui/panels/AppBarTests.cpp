// The application bar: its layout at three widths, and its own sections operated through their
// components on the virtual display (selected plug-in name, view-mode buttons, tempo and tap,
// hardware controllers).
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/UiComponent.h"
#include "control/ControllerManager.h"
#include "engine/AudioCore.h"
#include "engine/GraphProcessor.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "project/ApiController.h"
#include "project/RedundancyModule.h"
#include "rig/MessagePump.h"
#include "rig/ModelRootFixture.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/controllers/ControllerMapListComp.h"
#include "ui/panels/AppBar.h"
#include "ui/panels/AudioStatusBar.h"
#include "ui/panels/ControllerEditBarComp.h"
#include "ui/panels/CueListApplicationBar.h"
#include "ui/panels/GlobalSnapshotBarComp.h"
#include "ui/panels/ProjectStatusBar.h"
#include "ui/panels/RedundancyStatusComponent.h"
#include "ui/panels/SelectedProcessorBarComp.h"
#include "ui/panels/TempoBarComponent.h"
#include "ui/panels/ViewModeSelectorComponent.h"
#include "ui/plugins/PluginWindowManager.h"
#include "model/TempoRangeCases.h"

using namespace velunor::test;

namespace
{
    /** The main content with its model interface in a window at the top left of the display. */
    struct AppBarContentRig : velunor::test::ScopedCommandManager,
                              velunor::test::ModelRootFixture<>
    {
        // The base classes are built before this body runs, so the model and the command manager
        // already exist here. The content is registered as first command target before its window
        // opens, so commands can reach it as soon as it is on screen.
        AppBarContentRig()
        {
            content = std::make_unique<UiComponent> (model.get());
            commands.setFirstCommandTarget (content.get());
            shown = std::make_unique<ShownComponent> (*content);
        }

        // The window is taken down before the content it was built on, and both go before the base
        // classes, which C++ destroys after this body. Keep that order, because the content was
        // given a pointer to the model.
        ~AppBarContentRig()
        {
            shown.reset();
            content.reset();
        }

        juce::DocumentWindow& window()   { return shown->getWindow(); }

        AppBar& bar() const   { return content->getAppBar(); }

        // Returns display coordinates, which is what clickPointerAt is given. The result is a
        // snapshot, so ask again after anything that moves the component.
        juce::Point<int> centreOf (juce::Component& c) const   { return c.getScreenBounds().getCentre(); }

        std::unique_ptr<UiComponent> content;
        std::unique_ptr<ShownComponent> shown;
    };
}

// Calls the static layout function directly, so this test needs neither a window nor the virtual
// display.
TEST (AppBarLayout, SectionWidthsAtThreeBarWidths)
{
    // Widths of: plug-in, project, audio, controllers, cue list, snapshot, tempo, redundancy,
    // empty, view modes. The space is shared by grow factor; an item held at its minimum or
    // maximum leaves the rest to the others, so no section takes more than its share (1024 px,
    // the main window on a 1280 × 800 screen: the audio section keeps its 117).
    struct Case { int barWidth; std::vector<int> widths; };
    // Each row adds up to its bar width. At 1024 the controllers hold 140 and the view modes 224,
    // which leaves 660 for the other eight: 118 + 118 + 117 + 89 + 88 + 59 + 59 + 12. At 3000 the
    // empty item takes the 858 that the sections do not.
    const Case cases[] {
        { 800,  { 73, 100, 73, 140, 55, 55, 36, 37, 7, 224 } },
        { 1024, { 118, 118, 117, 140, 89, 88, 59, 59, 12, 224 } },
        { 1400, { 178, 178, 178, 179, 133, 134, 89, 89, 18, 224 } },
        { 3000, { 224, 200, 400, 250, 240, 240, 120, 120, 858, 348 } },
    };

    for (const auto& c : cases)
    {
        const auto items = AppBar::layOutItems ({ 0, 0, c.barWidth, AppBar::barHeight });
        ASSERT_EQ (items.size(), 10);

        std::vector<int> widths;
        for (auto& r : items)
        {
            widths.push_back (r.getWidth());
            EXPECT_EQ (r.getHeight(), AppBar::barHeight);
        }

        // Comparing the whole vector prints all the widths on a failure, which shows which section
        // gained the pixels another one lost.
        EXPECT_EQ (widths, c.widths) << c.barWidth << " px";
        // Together the two bounds let the last item end at the bar's right edge or one pixel
        // before it, which leaves room for rounding but not for overflow.
        EXPECT_LE (items.getLast().getRight(), c.barWidth);
        EXPECT_GE (items.getLast().getRight(), c.barWidth - 1) << "the view-mode buttons end at the right edge";
    }
}

// Compares the real section components with the rectangles that layOutItems returns for the same
// bounds, so the figures checked in the layout test also hold for the live bar.
TEST (GuiAppBar, EverySectionSitsInItsItemAndTheHiddenRedundancySectionKeepsItsShare)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    AppBarContentRig rig;
    // The visibility check at the end of each pass means something only while redundancy is off,
    // so the test stops here if the model starts with it on.
    ASSERT_FALSE (rig.model->getRedundancyModule()->isEnabled());

    for (int width : { 800, 1400, 3000 })
    {
        auto& bar = rig.bar();
        // A size change lays out the children within the call, so the section bounds can be read
        // below without pumping messages.
        bar.setSize (width, AppBar::barHeight);
        const auto items = AppBar::layOutItems (bar.getLocalBounds());

        // The order must match the items of layOutItems, because both are read with the same
        // index. The null entry at index 8 stands for the empty item, which has no component.
        const juce::Component* sections[] { bar.getSelectedProcessorBar(), bar.getProjectStatusBar(), bar.getAudioStatusBar(),
                                            bar.getControllerBar(), bar.getCueListBar(), bar.getGlobalSnapshotBar(),
                                            bar.getTempoBar(), bar.getRedundancyStatus(), nullptr, bar.getViewModeSelector() };
        for (int i = 0; i < 10; ++i)
        {
            if (sections[i] != nullptr)
            {
                EXPECT_EQ (sections[i]->getBounds(), items[i]) << width << " px, item " << i;
            }
        }

        EXPECT_FALSE (bar.getRedundancyStatus()->isVisible());
        EXPECT_GT (bar.getRedundancyStatus()->getWidth(), 0) << "hidden, it keeps its width";
        VirtualDisplay::saveSnapshot (bar, "app-bar-" + juce::String (width));
    }
}

// Takes the name label through its states in turn: nothing selected, one plug-in selected and
// renamed by hand, another selected, and nothing again. Each step starts from the state the step
// before left.
TEST (GuiAppBar, TheSelectedPluginsNameIsRenamedByDoubleClickAndReturnAndFollowsOnlyTheSelectedOne)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    AppBarContentRig rig;
    auto& chains = *rig.model->getProcessorManager()->getChainManager();
    const auto a = makeStereoChain (chains, "A");
    const auto b = makeStereoChain (chains, "B");
    auto& section = *rig.bar().getSelectedProcessorBar();
    auto& label = section.getNameLabel();
    auto& selection = rig.content->getPluginWindowManager().getSelectionSet();

    // Nothing selected: disabled and empty, and a double click edits nothing.
    EXPECT_FALSE (label.isEnabled());
    // The braces ask for button 1 pressed twice. Pumping afterwards gives an editor that opens
    // through a posted message the chance to appear, so the null check cannot pass merely by
    // looking too early.
    ASSERT_TRUE (clickPointerAt (rig.centreOf (label), { 1, 2, {} }));
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (label.getCurrentTextEditor(), nullptr);

    // The label is read straight after the selection changes, with no pumping between, so the bar
    // has to follow the selection set within the call.
    selection.selectOnly ((unsigned int) a->getProcessorId());
    EXPECT_EQ (label.getText(), "A");
    EXPECT_TRUE (label.isEnabled());

    // (the click helper waits out the double-click time of the clicks above)
    ASSERT_TRUE (clickPointerAt (rig.centreOf (label)));
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (label.getCurrentTextEditor(), nullptr) << "a single click does not edit";

    ASSERT_TRUE (clickPointerAt (rig.centreOf (label), { 1, 2, {} }));
    ASSERT_TRUE (pumpUntil ([&] { return label.getCurrentTextEditor() != nullptr; }));
    auto* editor = label.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr) << "a double click edits";
    // The text and the Return key go straight to the editor, so keyboard focus plays no part.
    // Return ends the edit and the label then discards its editor, so this pointer must not be
    // used afterwards.
    editor->setText ("Vocals");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (pumpUntil ([&] { return a->getName() == "Vocals"; }));
    EXPECT_EQ (label.getText(), "Vocals");

    selection.selectOnly ((unsigned int) b->getProcessorId());
    EXPECT_EQ (label.getText(), "B");
    EXPECT_EQ (section.getSelectedProcessorId(), b->getProcessorId());

    // The old plug-in is renamed while the other one is selected. The messages are pumped first,
    // so a listener still attached to the old plug-in would have shown \"Not shown\" by the time
    // the label is read.
    a->setName ("Not shown", true);
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (label.getText(), "B") << "renaming the plug-in selected before no longer reaches the bar";
    b->setName ("Keys", true);
    EXPECT_TRUE (pumpUntil ([&] { return label.getText() == "Keys"; })) << label.getText();

    selection.deselectAll();
    EXPECT_EQ (label.getText(), "");
    EXPECT_FALSE (label.isEnabled());
}

// Clicks each button with the real pointer, waits for the content to report the mode, then checks
// that the button of that mode is the only one lit.
TEST (GuiAppBar, TheViewModeButtonsSwitchTheViewAndLightForTheCurrentMode)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    AppBarContentRig rig;
    rig.window().setSize (1200, 700);   // the view-mode buttons, at the right end, stay on the 1280-pixel display
    pumpFor (200);
    auto& selector = *rig.bar().getViewModeSelector();
    // The pointer cannot reach anything beyond the display edge, so the test stops here if the
    // buttons do not fit.
    ASSERT_LE (selector.getScreenBounds().getRight(), 1280);

    const char* texts[] { "Chains", "Cue List", "Audio Patch", "Wire" };
    // Modes count from 1 and buttons from 0, so mode 3 is button 2, \"Audio Patch\". Each mode
    // differs from the one before it, so from the second click on a button that does nothing is
    // noticed.
    for (int mode : { 3, 4, 2, 1 })
    {
        ASSERT_TRUE (clickPointerAt (rig.centreOf (selector.getButton (mode - 1))));
        EXPECT_TRUE (pumpUntil ([&] { return rig.content->getViewMode() == mode; }));

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (selector.getButton (i).getButtonText(), texts[i]);
            EXPECT_EQ (selector.getButton (i).getToggleState(), i == mode - 1) << "mode " << mode << ", button " << i;
        }
    }

    EXPECT_EQ (selector.getButton (0).getComponentID(), "chain-mode-button");
    EXPECT_EQ (selector.getButton (2).getComponentID(), "patch-grid-mode-button");
}

TEST (GuiAppBar, TypedTemposAndTheTapButtonBlinkingWithTheBeat)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    AppBarContentRig rig;
    auto& tempoBar = *rig.bar().getTempoBar();
    auto& label = tempoBar.getTempoLabel();
    EXPECT_EQ (label.getText(), "") << "nothing before the first tempo broadcast";

    // Opens the label's editor, replaces the text and confirms with Return, then delivers the
    // messages that follow. A failed assertion in here leaves only the lambda, and the test itself
    // goes on.
    const auto type = [&] (const char* text)
    {
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->setText (text);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpPostedMessages());
    };

    type ("98.5");
    EXPECT_DOUBLE_EQ (rig.api.getTempo(), 98.5);
    EXPECT_TRUE (pumpUntil ([&] { return label.getText() == "98.5"; })) << label.getText();
    EXPECT_EQ (tempoBar.getTapButton().getTimerInterval(), 609 / 2) << "one blink per beat: 60000 / 98.5 = 609 ms";

    // Text outside the tempo range changes nothing and puts the current tempo back.
    for (const auto& c : velunor::test::tempoRangeCases())
    {
        SCOPED_TRACE (c.text);
        // Read afresh in each pass, because an accepted case changes the tempo that a later
        // rejected one must fall back to.
        const auto before = rig.api.getTempo();
        type (c.text);
        const auto expected = c.accepted ? c.value : before;
        EXPECT_DOUBLE_EQ (rig.api.getTempo(), expected);
        EXPECT_TRUE (pumpUntil ([&] { return label.getText() == juce::String (expected, 1); })) << label.getText();
        // The beat is cut to whole milliseconds before it is halved, and the order matters for the
        // comparison: 98.5 gives 609.1, then 609, then 304.
        EXPECT_EQ (tempoBar.getTapButton().getTimerInterval(), (int) (60000.0 / expected) / 2);
    }

    // Set through the interface instead of typed, so the label and the button must follow a change
    // that did not start in the bar. A beat is 60000 / 120 = 500 ms, and half of it is 250.
    rig.api.setTempo (120.0);
    EXPECT_TRUE (pumpUntil ([&] { return label.getText() == "120.0"; })) << label.getText();
    EXPECT_EQ (tempoBar.getTapButton().getTimerInterval(), 250);
}

// The clicks build on each other: the right click switches quick assign on, the first left click
// only switches it off, and the second, with it off, opens the map list.
TEST (GuiAppBar, TheControllersSectionTogglesQuickAssignOnRightClickAndOpensTheMapListOnLeftClick)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    AppBarContentRig rig;
    // In a bar 1400 pixels wide the controllers item runs from 534 to 713, so it can be clicked on
    // the 1280-pixel display although the window is wider than that.
    rig.window().setSize (1400, 700);
    pumpFor (200);
    auto& section = *rig.bar().getControllerBar();
    auto& controllers = *rig.model->getControllerManager();
    const auto onTheMapLabel = rig.centreOf (section.getMapLabel());

    ASSERT_TRUE (clickPointerAt (onTheMapLabel, { 3, 1, {} }));
    // Waits for the manager and the button together, since the button may change a message later
    // than the manager it follows.
    EXPECT_TRUE (pumpUntil ([&] { return controllers.isQuickAssignActive() && section.getQuickAssignButton().getToggleState(); }))
        << "a right click switches it on";
    EXPECT_TRUE (section.getQuickAssignButton().getToggleState());
    EXPECT_TRUE (ShownComponent::openCallOuts().isEmpty());

    ASSERT_TRUE (clickPointerAt (onTheMapLabel));
    EXPECT_TRUE (pumpUntil ([&] { return ! controllers.isQuickAssignActive() && ! section.getQuickAssignButton().getToggleState(); }))
        << "any click while it is on switches it off";
    EXPECT_FALSE (section.getQuickAssignButton().getToggleState());
    EXPECT_TRUE (ShownComponent::openCallOuts().isEmpty());

    ASSERT_TRUE (clickPointerAt (onTheMapLabel));
    ASSERT_TRUE (pumpUntil ([] { return ! ShownComponent::openCallOuts().isEmpty(); })) << "a left click opens the map list";
    EXPECT_FALSE (controllers.isQuickAssignActive());
    const auto boxes = ShownComponent::openCallOuts();
    ASSERT_EQ (boxes.size(), 1) << "a left click opens the map list";
    // The first child of a call-out box is the content it was opened with, so its type tells which
    // list was opened.
    EXPECT_NE (dynamic_cast<ControllerMapListComp*> (boxes[0]->getChildComponent (0)), nullptr);
    // The box has to go before the next click, which would otherwise meet the open call-out
    // instead of the quick-assign button.
    ShownComponent::dismissCallOuts();

    ASSERT_TRUE (clickPointerAt (rig.centreOf (section.getQuickAssignButton())));
    EXPECT_TRUE (pumpUntil ([&] { return controllers.isQuickAssignActive(); }));
    controllers.setQuickAssign (false);
    // Delivers the change to the listeners within the call, so the button's state can be read on
    // the next line without pumping.
    controllers.sendSynchronousChangeMessage();
    EXPECT_FALSE (section.getQuickAssignButton().getToggleState()) << "the button follows the manager however it was switched";
}
