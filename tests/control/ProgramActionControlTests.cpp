// The program's commands as controller targets: the parameter tree, a command fired through a
// control, view-set parameters and Touch'n Turn before anything was touched.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/CommandTable.h"
#include "control/ControllerMap.h"
#include "control/ControllerTestRig.h"
#include "control/ProgramActionControl.h"
#include "rig/MessagePump.h"

using namespace velunor::test;

TEST (ProgramActionControl, TheParameterTreeHasOneGroupPerCategoryInOrderOfFirstAppearance)
{
    ControllerModel m;
    auto& commands = *m.content->getProgramActionControl();
    EXPECT_EQ (commands.getControllableId(), "ProgramActions");
    EXPECT_EQ (commands.getControllableType(), "ProgramActions");
    EXPECT_EQ (m.manager().findControllable ("ProgramActions"), &commands);

    juce::ValueTree parent ("ProgramActionsTree");
    // The groups become children of the given node, which the test then reads as the list of
    // categories.
    commands.fillParameterTree (parent);

    // The categories in the order the main content lists its commands: the main commands,
    // then the plug-in window manager's.
    juce::StringArray expectedGroups;
    juce::Array<juce::CommandID> listed;
    m.content->getAllCommands (listed);

    // The expectation is built from the live command list, so a new command or category needs no
    // change here. addIfNotAlreadyThere() keeps a category at the place where it was first seen.
    for (auto id : listed)
    {
        juce::ApplicationCommandInfo info (id);
        m.content->getCommandInfo (id, info);
        expectedGroups.addIfNotAlreadyThere (info.categoryName);
    }

    juce::StringArray groups;
    int numCommands = 0;

    for (const auto& group : parent)
    {
        groups.add (group["ctrl_ParameterName"].toString());
        // A group carries the parameter id -1 because it is a heading and not something a control
        // can be assigned to.
        EXPECT_EQ ((int) group["ctrl_ParameterId"], -1);
        EXPECT_EQ (group["ctrl_ControllableId"].toString(), "ProgramActions");
        numCommands += group.getNumChildren();
    }

    EXPECT_EQ (groups, expectedGroups);
    // View sets 11 to 32 make 32 - 11 + 1 = 22 nodes that have no command behind them. A command
    // left out of the tree would make the sum too small.
    EXPECT_EQ (numCommands, listed.size() + 22 + 1) << "the commands, view sets 11 to 32 and Touch'n Turn";

    const auto cueLists = parent.getChildWithProperty ("ctrl_ParameterName", "Cue Lists");
    // A search that finds nothing gives an invalid tree whose properties read as empty, so a
    // missing node shows up as a failed comparison below and not as a crash.
    const auto fireNext = cueLists.getChildWithProperty ("ctrl_ParameterId", (int) CommandIDs::fireNextCue);
    EXPECT_EQ (fireNext["ctrl_ParameterName"].toString(), "Fire Next Cue");

    const auto general = parent.getChildWithProperty ("ctrl_ParameterName", "General");
    // Touch'n Turn is no command, so it follows the commands of its category as the last child.
    const auto last = general.getChild (general.getNumChildren() - 1);
    EXPECT_EQ ((int) last["ctrl_ParameterId"], 0x201401);
    EXPECT_EQ (last["ctrl_ParameterName"].toString(), "Touch'n Turn");

    // "View Sets" holds the recall commands 1 to 10, then the nodes of view sets 11 to 32.
    const auto viewSets = parent.getChildWithProperty ("ctrl_ParameterName", "View Sets");
    // Stops the test here on a wrong count, because the fixed positions read below rely on it.
    // Position 10 is view set 11, the first one with an id from 0x200100 on.
    ASSERT_EQ (viewSets.getNumChildren(), 32);
    EXPECT_EQ (viewSets.getChild (0)["ctrl_ParameterName"].toString(), "Recall View Set 1");
    EXPECT_EQ ((int) viewSets.getChild (10)["ctrl_ParameterId"], 0x200100);
    EXPECT_EQ (viewSets.getChild (10)["ctrl_ParameterName"].toString(), "Recall View Set 11");
    EXPECT_EQ (viewSets.getChild (31)["ctrl_ParameterName"].toString(), "Recall View Set 32");
}

TEST (ProgramActionControl, NamesValuesAndViewSetParameters)
{
    ControllerModel m;
    auto& commands = *m.content->getProgramActionControl();

    EXPECT_EQ (commands.getParameterName (CommandIDs::fireNextCue), "Fire Next Cue");
    EXPECT_EQ (commands.getParameterName (0x100803), "") << "a command of another target";
    EXPECT_EQ (commands.getParameterName (0x201401), "") << "nothing touched yet";
    EXPECT_EQ (commands.getParameterValue (0x201401), 0.0f);
    EXPECT_EQ (commands.getParameterValue (CommandIDs::fireNextCue), 0.0f);
    EXPECT_EQ (commands.getParameterText (CommandIDs::fireNextCue), "");
    EXPECT_FALSE (commands.isSelected());

    struct Case { int parameterId; int viewSetIndex; };
    // The zero-based index is the id minus 0x200100 plus 10: 0x200131 lies 0x31 = 49 further on
    // and gives 59. The ids just outside, 0x2000ff and 0x200132, give -1, as does Touch'n Turn.
    // The range reaches beyond the 32 view sets that the tree lists.
    const Case cases[] = { { 0x200100, 10 }, { 0x200131, 59 }, { 0x200132, -1 }, { 0x2000ff, -1 }, { 0x201401, -1 } };

    for (auto& c : cases)
        EXPECT_EQ (ProgramActionControl::viewSetIndexForParameter (c.parameterId), c.viewSetIndex) << std::hex << c.parameterId;

    // Every id is accepted.
    for (auto id : { 0x200100, 0x200132, 0x201401, 0x300000, -5 })
        EXPECT_TRUE (commands.setParameterValue (id, 1.0f, nullptr, nullptr)) << id;

    // Runs the message loop while the model still exists, so that what the calls above posted
    // arrives here and not during a later test.
    pumpFor (20);
}

TEST (ProgramActionControl, AButtonFiresItsCommandOncePerPress)
{
    juce::ApplicationCommandManager commandManager;
    // Puts the local manager in the global pointer and restores the old value at the end of the
    // test. The model is declared last and so destroyed first, while the pointer and the manager
    // are still there.
    const juce::ScopedValueSetter<juce::ApplicationCommandManager*> global (appCommandManager, &commandManager);
    ControllerModel m;
    auto& controller = m.addController ("Buttons", 2);
    auto& map = *m.manager().getActiveMap();
    auto& button = controller.control (0);

    ASSERT_NE (map.addAssignment (&button, "ProgramActions", CommandIDs::viewPatchGrid), nullptr);
    EXPECT_EQ (m.content->getViewMode(), 1);

    // The press fires (later, on the message thread); the release does nothing.
    button.setValue (1.0f);
    EXPECT_EQ (m.content->getViewMode(), 1) << "commands are delivered asynchronously";
    ASSERT_TRUE (pumpUntil ([&] { return m.content->getViewMode() == 3; }));

    // Back to mode 1, so that a release which fired the command would show as mode 3.
    m.content->setViewMode (1);
    button.setValue (0.0f);
    // The posted messages have to be worked off before the check, or it would pass simply because
    // a wrongly fired command had not arrived yet.
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (m.content->getViewMode(), 1);

    // With reverse on the assignment, the release fires instead.
    auto& reversed = controller.control (1);
    // Reverse turns a value into 1 minus itself, so the press at 1 reaches the target as 0 and the
    // release at 0 as 1. Only the latter counts as a press for the command.
    map.addAssignment (&reversed, "ProgramActions", CommandIDs::viewWires)->getTransform().setReverse (true);
    reversed.setValue (1.0f);
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (m.content->getViewMode(), 1);
    reversed.setValue (0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return m.content->getViewMode() == 4; }));
}
