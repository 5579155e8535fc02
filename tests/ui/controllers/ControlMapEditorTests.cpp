// The map editor of the Controllers window in mapping mode, on a real model under Xvfb: a chain
// of two Debian VST2 plug-ins (3 Band EQ, Ping Pong Pan) and a stand-alone 3 Band EQ, a MIDI
// controller's knob mapped by real pointer clicks on the tree's pads.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "services/SettingsKeys.h"
#include "control/ControlAssignment.h"
#include "control/ControllerMapPreset.h"
#include "control/ControllerMapPresetList.h"
#include "control/MidiController.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/RealPointer.h"
#include "rig/ScriptedPrompts.h"
#include "ui/controllers/ControlMapEditor.h"
#include "ui/controllers/ControlTransformationEditor.h"
#include "ui/controllers/ControllerMapParentItem.h"
#include "ui/controllers/ControllerMapPresetListBox.h"
#include "ui/controllers/ControllerMapTreeItem.h"
#include "ui/controllers/ControllersWindowRig.h"

using namespace velunor::test;

namespace
{
    /** The Controllers window in mapping mode over the chain "Band" (3 Band EQ, Ping Pong Pan)
        and a stand-alone 3 Band EQ, with the MIDI controller "Pads" and its knob selected. */
    struct ControlMapEditorRig : ControllersWindowRig
    {
        ControlMapEditorRig()
        {
            // No editor of a new plug-in opens over the window: the X server would send the
            // clicks meant for the rows beneath it to the plug-in.
            if (auto* settings = model->getSettings())
                settings->setValue (SettingsKeys::openPluginWindowWhenAdding.toString(), false);

            auto& processors = *model->getProcessorManager();
            const auto eqType = scanPluginType (*model->getPluginTypeManager(), TestPlugins::dpfThreeBandEq());
            const auto panType = scanPluginType (*model->getPluginTypeManager(), TestPlugins::dpfPingPongPan());
            chain = makeStereoChain (*processors.getChainManager(), "Band");

            for (const auto& type : { eqType, panType })
            {
                auto plugin = processors.createPlugin (type, 0, chain.get(), false);
                EXPECT_NE (plugin, nullptr) << processors.getLastError();

                if (plugin != nullptr)
                    chain->insertPlugin (plugin, -1);

                (type.name == eqType.name ? chainEq : pan) = plugin;
            }

            standAloneEq = processors.createPlugin (eqType, 0, nullptr, false);
            EXPECT_NE (standAloneEq, nullptr) << processors.getLastError();

            auto controller = std::make_unique<MidiController> (&manager(), model->getMidiHandler());
            knob = controller->createControl (VnControl::knob);
            knob->setName ("Volume");
            pads = &addController (std::move (controller), "Pads");

            // Mapping mode asks the tree for the targets again; the rows follow after its delay.
            // The window is made to fit the display, so that every row of the tree can be clicked.
            content->showControllerMapping();
            window().setBounds (20, 20, 900, 740);
            EXPECT_TRUE (pumpUntil ([this]
            {
                return mapEditor().isShowing() && tree().getControl() == knob && ! tree().isRebuildPending()
                    && tree().findItem (idOf (*standAloneEq), -1) != nullptr;
            }));
        }

        ControlMapEditor& mapEditor() const   { return editor().getMapEditor(); }
        ControllerMapTree& tree() const       { return mapEditor().getTree(); }
        ControllerMap& map() const            { return *manager().getActiveMap(); }

        static juce::String idOf (VnProcessorBase& processor)   { return processor.getControllableId(); }

        /** The screen area of that target's row (from its indent to the tree's right edge), once
            the tree shows all of it; nothing while it is closed away or scrolled out of view. */
        std::optional<juce::Rectangle<int>> rowOnScreen (const juce::String& controllableId, int parameterId) const
        {
            auto* item = tree().findItem (controllableId, parameterId);

            if (item == nullptr || tree().getItemComponent (item) == nullptr || ! tree().isShowing())
                return std::nullopt;

            auto& viewport = *tree().getViewport();
            const auto visible = viewport.localAreaToGlobal (juce::Rectangle<int> (viewport.getMaximumVisibleWidth(), viewport.getMaximumVisibleHeight()))
                                         .getIntersection (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea);
            const auto area = tree().localAreaToGlobal (item->getItemPosition (true).withHeight (item->getItemHeight()));
            return visible.contains (area) ? std::optional<juce::Rectangle<int>> (area) : std::nullopt;
        }

        /** The row of that target, opened up to it and scrolled into view, once it is on screen. */
        ControllerMapTreeItem* showRow (const juce::String& controllableId, int parameterId) const
        {
            auto* item = tree().findItem (controllableId, parameterId);

            if (item == nullptr)
                return nullptr;

            for (auto* parent = item->getParentItem(); parent != nullptr; parent = parent->getParentItem())
                parent->setOpen (true);

            // The tree lays its rows out after a change of openness, on the message loop.
            pumpPostedMessages();
            tree().scrollToKeepItemVisible (item);

            if (! pumpUntil ([&] { return rowOnScreen (controllableId, parameterId).has_value(); }))
                return nullptr;

            return tree().findItem (controllableId, parameterId);
        }

        /** Clicks a row with the real pointer, x from its left (negative: from its right), with
            a key held ("shift"). */
        bool clickRow (const juce::String& controllableId, int parameterId, int x, const juce::String& heldKey = {}) const
        {
            if (showRow (controllableId, parameterId) == nullptr)
                return false;

            const auto area = rowOnScreen (controllableId, parameterId);

            if (! area.has_value())
                return false;

            const juce::Point<int> spot (x >= 0 ? area->getX() + x : area->getRight() + x, area->getCentreY());
            return clickPointerAt (spot, { 1, 1, heldKey });
        }

        /** The buttons over a processor row or the program-command row. */
        ControllerMapParentItem* parentItemOf (const juce::String& controllableId) const
        {
            auto* item = showRow (controllableId, -1);
            auto* row = item != nullptr ? tree().getItemComponent (item) : nullptr;

            if (row != nullptr)
                for (auto* child : row->getChildren())
                    if (auto* buttons = dynamic_cast<ControllerMapParentItem*> (child))
                        return buttons;

            return nullptr;
        }

        /** Waits until the map's assignments of the knob are exactly these (controllable, parameter). */
        bool knobDrivesExactly (std::vector<std::pair<juce::String, int>> targets) const
        {
            return pumpUntil ([&]
            {
                if (map().countAssignmentsForControl (knob) != (int) targets.size())
                    return false;

                for (auto& [id, parameter] : targets)
                    if (! map().hasAssignment (knob, id, parameter))
                        return false;

                return true;
            });
        }

        std::shared_ptr<ProcessorChain> chain;
        std::shared_ptr<PluginContainer> chainEq, pan, standAloneEq;
        MidiController* pads = nullptr;
        VnControl* knob = nullptr;
    };

    constexpr int controlMapEditorMapPadX = 20;
    constexpr int controlMapEditorTransformPadX = -30;
}

//==============================================================================
TEST (GuiControlMapEditor, MapPadClicksMoveAddAndRemoveAndSelectModeKeepsTheOthers)
{
    ControlMapEditorRig rig;
    ASSERT_NE (rig.pan, nullptr);
    const auto eq = rig.idOf (*rig.chainEq);
    const auto pan = rig.idOf (*rig.pan);
    EXPECT_EQ (rig.mapEditor().getTitle().getText(), "Mapping For Volume");

    {
        SCOPED_TRACE ("a plain click maps, a plain click elsewhere moves the knob");
        const auto* row = rig.showRow (eq, 0);
        const auto rebuilds = rig.tree().getNumRebuilds();
        ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorMapPadX));
        EXPECT_TRUE (rig.knobDrivesExactly ({ { eq, 0 } }));
        ASSERT_TRUE (pumpUntil ([&] { return rig.tree().getNumRebuilds() > rebuilds && ! rig.tree().isRebuildPending(); }));
        EXPECT_EQ (rig.tree().findItem (eq, 0), row) << "the click's own rebuild keeps the rows under the pointer";
        ASSERT_TRUE (rig.clickRow (eq, 1, controlMapEditorMapPadX));
        EXPECT_TRUE (rig.knobDrivesExactly ({ { eq, 1 } }));
    }

    {
        SCOPED_TRACE ("Shift adds; a second click removes only that one, Shift or not");
        ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorMapPadX, "shift"));
        EXPECT_TRUE (rig.knobDrivesExactly ({ { eq, 0 }, { eq, 1 } }));
        ASSERT_TRUE (rig.clickRow (eq, 1, controlMapEditorMapPadX));
        EXPECT_TRUE (rig.knobDrivesExactly ({ { eq, 0 } }));
        ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorMapPadX, "shift"));
        EXPECT_TRUE (rig.knobDrivesExactly ({}));
        ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorMapPadX));
        EXPECT_TRUE (rig.knobDrivesExactly ({ { eq, 0 } }));
    }

    {
        SCOPED_TRACE ("a click on the row's name beside the pads selects the row and maps nothing");
        ASSERT_TRUE (rig.clickRow (eq, 1, 120));
        EXPECT_TRUE (pumpUntil ([&] { auto* item = rig.tree().findItem (eq, 1); return item != nullptr && item->isSelected(); }));
        EXPECT_TRUE (rig.knobDrivesExactly ({ { eq, 0 } }));
    }

    {
        SCOPED_TRACE ("\"Only If Selected\" on the pan: a plain click there keeps the knob's other assignments");
        auto* buttons = rig.parentItemOf (pan);
        ASSERT_NE (buttons, nullptr);
        buttons->findButton ("SelectedModeButton")->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return rig.map().getSelectMode (pan); }));
        ASSERT_TRUE (rig.clickRow (pan, 0, controlMapEditorMapPadX));
        EXPECT_TRUE (rig.knobDrivesExactly ({ { eq, 0 }, { pan, 0 } }));
        EXPECT_TRUE (rig.parentItemOf (pan)->findButton ("SelectedModeButton")->getToggleState()) << "still on after the click's rebuild";
    }

    // The chain and its plug-ins open: the knob's parameters green, the groups above them orange.
    rig.showRow (eq, 0);
    rig.showRow (pan, 0);
    EXPECT_TRUE (VirtualDisplay::saveSnapshot (rig.window(), "GuiControlMapEditor-coloured-tree").existsAsFile());
}

TEST (GuiControlMapEditor, ApplyToAllAndPresetsReachTheOtherPluginOfTheType)
{
    ControlMapEditorRig rig;
    auto& prompts = ScriptedPrompts::current();
    const auto eq = rig.idOf (*rig.chainEq);
    const auto other = rig.idOf (*rig.standAloneEq);
    ASSERT_TRUE (rig.clickRow (eq, 1, controlMapEditorMapPadX));
    ASSERT_TRUE (rig.knobDrivesExactly ({ { eq, 1 } }));

    {
        SCOPED_TRACE ("Apply to all: the stand-alone EQ gets the mapping, the pan not");
        rig.parentItemOf (eq)->findButton ("ApplyToAllButton")->triggerClick();
        EXPECT_TRUE (pumpUntil ([&] { return rig.map().hasAssignment (rig.knob, other, 1); }));
        EXPECT_EQ (rig.map().getAssignmentsForControllable (rig.idOf (*rig.pan)).size(), 0);
        rig.map().removeAssignmentsForControllable (other);
    }

    {
        SCOPED_TRACE ("a preset saved on the EQ, applied to the other one by a double click");
        prompts.expectName ("Band EQ");
        rig.parentItemOf (eq)->findButton ("SaveButton")->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return rig.pads->getMapPresetList().getNumPresets() == 1; }));
        EXPECT_EQ (rig.pads->getMapPresetList().getPreset (0)->getName(), "Band EQ");

        rig.parentItemOf (other)->findButton ("LoadButton")->triggerClick();
        ASSERT_TRUE (pumpUntil ([] { return ControllersWindowRig::openCallOutContent<ControllerMapPresetListBox>() != nullptr; }));
        auto& presets = *ControllersWindowRig::openCallOutContent<ControllerMapPresetListBox>();
        ASSERT_TRUE (pumpUntil ([&] { return presets.isShowing(); }));
        EXPECT_EQ (presets.getListBox().getModel()->getNumRows(), 1);
        EXPECT_EQ (presets.getControllableId(), other);
        EXPECT_TRUE (VirtualDisplay::saveSnapshot (*presets.getParentComponent(), "GuiControlMapEditor-presets").existsAsFile());

        const auto row = presets.getListBox().getRowPosition (0, true);
        ASSERT_TRUE (clickPointerAt (presets.getListBox().localPointToGlobal (row.getCentre()), { 1, 2, {} }));
        EXPECT_TRUE (pumpUntil ([&] { return rig.map().hasAssignment (rig.knob, other, 1); }));
        EXPECT_TRUE (rig.map().hasAssignment (rig.knob, eq, 1)) << "the EQ keeps its own";
    }

    {
        SCOPED_TRACE ("\"Velunor Commands\" has only the preset buttons");
        auto* commands = rig.parentItemOf ("ProgramActions");
        ASSERT_NE (commands, nullptr);
        EXPECT_TRUE (commands->findButton ("LoadButton")->isVisible());
        EXPECT_TRUE (commands->findButton ("SaveButton")->isVisible());
        EXPECT_FALSE (commands->findButton ("SelectedModeButton")->isVisible());
        EXPECT_FALSE (commands->findButton ("ApplyToAllButton")->isVisible());

        auto* eqButtons = rig.parentItemOf (eq);
        for (auto* name : { "LoadButton", "SaveButton", "SelectedModeButton", "ApplyToAllButton" })
            EXPECT_TRUE (eqButtons->findButton (name)->isVisible()) << name;
    }

    EXPECT_EQ (prompts.numUnanswered(), 0);
}

namespace
{
    /** The rows of the tree that are open, each named by the unique names of its path. */
    juce::StringArray controlMapEditorOpenRows (const juce::TreeViewItem& parent, const juce::String& path = {})
    {
        juce::StringArray open;

        for (int i = 0; i < parent.getNumSubItems(); ++i)
        {
            auto& item = *parent.getSubItem (i);
            const auto name = path + "/" + item.getUniqueName();

            if (item.isOpen())
            {
                open.add (name);
                open.addArray (controlMapEditorOpenRows (item, name));
            }
        }

        return open;
    }

    /** Opens every row below that item that has rows of its own. */
    void controlMapEditorOpenAllBelow (juce::TreeViewItem& parent)
    {
        for (int i = 0; i < parent.getNumSubItems(); ++i)
        {
            auto& item = *parent.getSubItem (i);

            if (item.getNumSubItems() > 0)
            {
                item.setOpen (true);
                controlMapEditorOpenAllBelow (item);
            }
        }
    }
}

TEST (GuiControlMapEditor, TenManagerBroadcastsIn100MsRebuildOnceKeepingEveryOpenGroupAndTheScroll)
{
    ControlMapEditorRig rig;
    auto& tree = rig.tree();
    auto& viewport = *tree.getViewport();
    const auto eq = rig.idOf (*rig.chainEq);
    const auto other = rig.idOf (*rig.standAloneEq);

    // Every group of the chain open (its processing state, both plug-ins and their "Plugin
    // Parameters"), the stand-alone EQ closed, the tree scrolled down to the middle.
    auto* chainRow = rig.showRow (rig.idOf (*rig.chain), -1);
    ASSERT_NE (chainRow, nullptr);
    chainRow->setOpen (true);
    controlMapEditorOpenAllBelow (*chainRow);
    ASSERT_TRUE (pumpPostedMessages());
    ASSERT_NE (rig.showRow (eq, 0), nullptr);
    const auto* eqParameters = tree.findItem (eq, 0)->getParentItem();
    ASSERT_EQ (dynamic_cast<const ControllerMapTreeItem*> (eqParameters)->getName(), "Plugin Parameters");
    ASSERT_TRUE (eqParameters->isOpen());

    const auto scrollRange = viewport.getViewedComponent()->getHeight() - viewport.getViewHeight();
    ASSERT_GT (scrollRange, 48) << "the open chain is taller than the tree";
    const auto scroll = scrollRange / 2;
    viewport.setViewPosition (0, scroll);
    ASSERT_EQ (viewport.getViewPositionY(), scroll);

    ASSERT_TRUE (pumpUntil ([&] { return ! tree.isRebuildPending(); }));
    ASSERT_TRUE (pumpPostedMessages());
    const auto openBefore = controlMapEditorOpenRows (*tree.getRootItem());

    // Ten broadcasts, each a message of its own posted at once (as ten OSC or MIDI changes would
    // come), the stand-alone EQ renamed among them so that the rebuild has to make new rows. The
    // loop runs between them (paints, the window's other listeners), however long that takes on
    // a loaded machine, yet the tree's timer starts with the first of them, so its message is
    // queued behind all ten: each finds the rebuild the burst asked for still waiting.
    const auto before = tree.getNumRebuilds();
    const juce::String newName ("Encore EQ");
    juce::StringArray early;
    int delivered = 0;
    auto testRuns = std::make_shared<bool> (true);   // a message left over from a failed run does nothing

    for (int i = 0; i < 10; ++i)
    {
        juce::MessageManager::callAsync ([&, i, testRuns]
        {
            if (! *testRuns)
                return;

            if (i > 0 && ! (tree.isRebuildPending() && tree.getNumRebuilds() == before))
                early.add ("broadcast " + juce::String (i) + " found the rebuild done");

            if (i == 5)
                rig.standAloneEq->setName (newName, true);

            rig.manager().sendSynchronousChangeMessage();

            if (! tree.isRebuildPending())
                early.add ("broadcast " + juce::String (i) + " asked for no rebuild");

            ++delivered;
        });
    }

    const auto allDelivered = pumpUntil ([&] { return delivered == 10; }, 15000);
    *testRuns = false;
    ASSERT_TRUE (allDelivered);
    EXPECT_TRUE (early.isEmpty()) << early.joinIntoString ("\n");

    ASSERT_TRUE (pumpUntil ([&] { return tree.getNumRebuilds() > before && ! tree.isRebuildPending(); }));
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_FALSE (tree.isRebuildPending()) << "nothing asks again once the burst is over";
    EXPECT_EQ (tree.getNumRebuilds() - before, 1);
    ASSERT_NE (tree.findItem (other, -1), nullptr);
    EXPECT_EQ (tree.findItem (other, -1)->getName(), newName) << "the rows were made anew";

    EXPECT_EQ (controlMapEditorOpenRows (*tree.getRootItem()), openBefore);
    EXPECT_TRUE (tree.findItem (eq, 0)->getParentItem()->isOpen()) << "the EQ's \"Plugin Parameters\"";
    EXPECT_TRUE (pumpUntil ([&] { return viewport.getViewPositionY() == scroll; })) << viewport.getViewPositionY() << " for " << scroll;

    // Another active map: read again with its colours; the knob drives nothing there.
    ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorMapPadX));
    ASSERT_TRUE (rig.knobDrivesExactly ({ { eq, 0 } }));
    ASSERT_TRUE (pumpUntil ([&] { return ! tree.isRebuildPending(); }));
    ASSERT_TRUE (pumpPostedMessages());
    const auto beforeSwitch = tree.getNumRebuilds();
    const auto openBeforeSwitch = controlMapEditorOpenRows (*tree.getRootItem());
    rig.manager().setActiveMap (rig.manager().addNewMap());
    EXPECT_TRUE (pumpUntil ([&] { return tree.getNumRebuilds() > beforeSwitch && ! tree.isRebuildPending(); }));
    EXPECT_FALSE (tree.findItem (eq, 0)->isAssignedToControl());
    EXPECT_EQ (controlMapEditorOpenRows (*tree.getRootItem()), openBeforeSwitch) << "open groups still open";
}

TEST (GuiControlMapEditor, TheRebuildComesTheWholeDelayAfterTheLastRequestThoughTheMessageLoopWasBusy)
{
    DataModule::Ptr model (new DataModule (TestAppContext::make()));
    ControllerMapTree tree (*model->getControllerManager());
    ASSERT_TRUE (pumpPostedMessages());

    // A timer due every millisecond: while the message loop is busy, JUCE's timer thread waits
    // for it to take that timer's call, and afterwards counts every countdown down from before.
    struct EveryMillisecond final : juce::Timer
    {
        void timerCallback() override {}
    } ticker;
    ticker.startTimer (1);
    pumpFor (20);

    const auto before = tree.getNumRebuilds();
    tree.requestRebuild();
    juce::Thread::sleep (120);   // the message loop busy (a plug-in loading, a long paint)
    const auto lastRequest = juce::Time::getMillisecondCounter();
    tree.requestRebuild();

    ASSERT_TRUE (pumpUntil ([&] { return tree.getNumRebuilds() > before; }));
    EXPECT_GE ((int) (juce::Time::getMillisecondCounter() - lastRequest), ControllerMapTree::rebuildDelayMs);
    ASSERT_TRUE (pumpPostedMessages());
    EXPECT_EQ (tree.getNumRebuilds() - before, 1);
    EXPECT_FALSE (tree.isRebuildPending());
}

TEST (GuiControlMapEditor, TheTransformCallOutShowsTheAssignmentsTransformAndClosesWhenItIsCleared)
{
    ControlMapEditorRig rig;
    const auto eq = rig.idOf (*rig.chainEq);

    const auto findEditor = []() -> ControlTransformationEditor*
    {
        for (auto* box : ShownComponent::openCallOuts())
            for (auto* child : box->getChildren())
                for (auto* grandChild : child->getChildren())
                    if (auto* editor = dynamic_cast<ControlTransformationEditor*> (grandChild))
                        return editor;

        return nullptr;
    };

    // Only a row the knob drives has the pad.
    ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorTransformPadX));
    pumpPostedMessages();
    EXPECT_EQ (findEditor(), nullptr);

    ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorMapPadX));
    ASSERT_TRUE (rig.knobDrivesExactly ({ { eq, 0 } }));
    ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorTransformPadX));

    ASSERT_TRUE (pumpUntil ([&] { return findEditor() != nullptr && findEditor()->isShowing(); }));
    auto* assignment = rig.map().findAssignment (rig.knob, eq, 0);
    ASSERT_NE (assignment, nullptr);
    EXPECT_EQ (findEditor()->getTransform(), &assignment->getTransform());

    // The knob's mapping cleared ("Clear Mapping" of the list does this; a click outside the
    // modal call-out would close it first).
    rig.map().removeAssignmentsForControl (rig.knob);
    ASSERT_TRUE (rig.knobDrivesExactly ({}));
    EXPECT_TRUE (pumpUntil ([&] { return findEditor() == nullptr; }));

    // Shown again, it closes as well when another map becomes active.
    ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorMapPadX));
    ASSERT_TRUE (rig.knobDrivesExactly ({ { eq, 0 } }));
    ASSERT_TRUE (rig.clickRow (eq, 0, controlMapEditorTransformPadX));
    ASSERT_TRUE (pumpUntil ([&] { return findEditor() != nullptr && findEditor()->isShowing(); }));
    rig.manager().setActiveMap (rig.manager().addNewMap());
    EXPECT_TRUE (pumpUntil ([&] { return findEditor() == nullptr; }));
}

TEST (GuiControlMapEditor, WithoutAControlTheTreeIsHiddenAndARenameRewritesTheTitle)
{
    ControlMapEditorRig rig;
    rig.knob->setName ("Master");
    EXPECT_TRUE (pumpUntil ([&] { return rig.mapEditor().getTitle().getText() == "Mapping For Master"; }));

    rig.pads->removeControl (rig.knob);
    rig.knob = nullptr;
    EXPECT_TRUE (pumpUntil ([&] { return rig.mapEditor().getTitle().getText() == "No Control Selected"; }));
    EXPECT_FALSE (rig.tree().isVisible());
    EXPECT_FALSE (rig.tree().isEnabled());
}
