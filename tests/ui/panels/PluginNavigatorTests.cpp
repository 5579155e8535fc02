// The "Navigator" side panel on a real model with real plug-ins, driven through its rows with
// the real pointer on the virtual display: the tree follows chains and plug-ins, the row buttons
// switch the processor's states, clicks select and open, drags move stand-alone plug-ins into
// folders and chains only in the chain view, folders delete their plug-ins, and the openness
// comes back 500 ms after a load.
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/UiComponent.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/PluginTypeManager.h"
#include "model/ProcessorManager.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/TestPlugins.h"
#include "rig/VirtualDisplay.h"
#include "ui/panels/PluginNavigator.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/ChainViewComp.h"

using velunor::test::ScriptedPrompts;
using velunor::test::TestPlugins;
using velunor::test::VirtualDisplay;
using NavigatorItem = PluginNavigatorList::PluginNavigatorItem;
using NavigatorContent = NavigatorItem::NavigatorItemContent;

namespace
{
    // Searches depth first and returns the first match, testing each child before its descendants.
    // The parent itself is not tested, and null means nothing below it has the type.
    template <typename Type>
    Type* findNavigatorDescendant (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* found = dynamic_cast<Type*> (child))
                return found;

            if (auto* found = findNavigatorDescendant<Type> (*child))
                return found;
        }

        return nullptr;
    }

    /** The main content on the virtual display with a chain "Drums" of three plug-ins and a
        stand-alone plug-in "Solo", and a navigator of its own in a window beside it. */
    struct NavigatorRig : velunor::test::ScopedCommandManager
    {
        NavigatorRig()
        {
            // The order matters: the content is built on the model, and the navigator further down
            // needs the content's window manager and commands.
            model = new DataModule (velunor::test::TestAppContext::make());
            content = std::make_unique<UiComponent> (model.get());
            content->setSize (600, 474);   // a window of about 600 × 500, clear of the navigator's
            shown = std::make_unique<velunor::test::ShownComponent> (*content);

            const auto eq = velunor::test::scanPluginType (*model->getPluginTypeManager(), TestPlugins::dpfThreeBandEq());
            drums = velunor::test::makeStereoChain (chains(), "Drums");

            for (auto name : { "Kick", "Snare", "Hats" })
            {
                // Creating a plug-in for a chain does not place it there; insertPlugin does, and
                // -1 appends. The members array therefore has the same order as the chain: Kick,
                // Snare, Hats.
                auto plugin = manager().createPlugin (eq, 0, drums.get(), false);
                plugin->setName (name, false);
                drums->insertPlugin (plugin, -1);
                members.add (plugin);
            }

            // Without a chain the plug-in stands alone and gets a row at the top level of the
            // tree.
            solo = manager().createPlugin (eq, 0, nullptr, false);
            solo->setName ("Solo", false);

            // The newest plug-in opens its window half a second after it is added, as the
            // program's default asks; the tests start with every window closed.
            velunor::test::pumpUntil ([this] { return windows().isWindowOpen (solo->getProcessorId()); }, 2000);
            windows().hideWindow (solo->getProcessorId());

            // The plug-ins exist before the navigator does, so its first rows come from the model
            // as it stands and not from change messages.
            navigator = std::make_unique<PluginNavigator> (model.get(), windows(), content->getViewContext().commands);
            navigator->setSize (320, 420);
            panel.setSize (320, 420);
            panel.addAndMakeVisible (*navigator);
            panel.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            panel.setTopLeftPosition (900, 40);
            panel.setVisible (true);
            // Rows are found and clicked by their place on the screen, so the tests must not begin
            // until the window is really showing.
            velunor::test::pumpUntil ([this] { return navigator->isShowing(); });
            velunor::test::pumpFor (200);
        }

        ~NavigatorRig()
        {
            // Taken down in reverse. The navigator uses the window manager and commands that it
            // got from the content, so it goes first; the content goes before the model it was
            // built on.
            navigator.reset();
            panel.removeFromDesktop();
            shown.reset();
            content.reset();
            model = nullptr;
        }

        ProcessorManager& manager() const        { return *model->getProcessorManager(); }
        ChainManager& chains() const             { return *manager().getChainManager(); }
        // The window manager is reached through the content, so this works only while the content
        // exists.
        PluginWindowManager& windows() const     { return content->getPluginWindowManager(); }
        PluginNavigatorList& list() const        { return navigator->getList(); }
        // Gives null when the processor has no row, which the removal test uses as its proof.
        NavigatorItem* item (int id) const       { return list().findProcessorItem (id); }
        NavigatorItem* item (const std::shared_ptr<PluginContainer>& p) const   { return item (p->getProcessorId()); }

        NavigatorContent* contentOf (juce::TreeViewItem* row) const
        {
            // The tree may have no component for a row, for instance one inside a closed folder,
            // so the result can be null and callers check it. The content is the first child of
            // the tree's own component.
            auto* itemComponent = list().getItemComponent (row);
            return itemComponent != nullptr ? dynamic_cast<NavigatorContent*> (itemComponent->getChildComponent (0)) : nullptr;
        }

        /** A screen point on the row's name, half way down, where clicks reach the tree and a
            drop goes into a folder. */
        juce::Point<int> nameOf (juce::TreeViewItem* row) const
        {
            // For a row 32 pixels high this is 60 to the right and 16 down, a point the row's
            // content lets through to the tree. Without a component the result is (0, 0), far from
            // the navigator at (900, 40), so the following click or drag would miss the row.
            auto* itemComponent = list().getItemComponent (row);
            return itemComponent != nullptr ? itemComponent->getScreenBounds().getTopLeft() + juce::Point<int> (60, itemComponent->getHeight() / 2)
                                            : juce::Point<int>();
        }

        /** A screen point over the row's indicators, where the row notices the pointer. */
        juce::Point<int> indicatorsOf (juce::TreeViewItem* row) const
        {
            auto* rowContent = contentOf (row);
            // Measured from the right edge, because the indicators and buttons are laid out from
            // there and keep their distance whatever the row's width.
            return rowContent != nullptr ? rowContent->getScreenBounds().getTopRight() + juce::Point<int> (-60, 16) : juce::Point<int>();
        }

        juce::StringArray topLevel() const
        {
            // Folders appear in brackets, so one comparison checks the names, the order and the
            // kind of each folder. Chains and plug-ins share a row type and look alike here. Rows
            // inside folders or chains are left out.
            juce::StringArray names;
            auto& root = list().getRootFolder();
            for (int i = 0; i < root.getNumSubItems(); ++i)
            {
                auto* sub = root.getSubItem (i);
                if (auto* row = dynamic_cast<NavigatorItem*> (sub))
                    names.add (row->getProcessor()->getName());
                else if (auto* folder = dynamic_cast<FolderItem*> (sub))
                    names.add ("[" + folder->getName() + "]");
            }
            return names;
        }

        DataModule::Ptr model;
        std::unique_ptr<UiComponent> content;
        std::unique_ptr<velunor::test::ShownComponent> shown;
        std::shared_ptr<ProcessorChain> drums;
        juce::Array<std::shared_ptr<PluginContainer>> members;
        std::shared_ptr<PluginContainer> solo;
        std::unique_ptr<PluginNavigator> navigator;

        /** The navigator's window: a drag container, as the program's dock panels are. */
        struct DragContainer final : public juce::Component,
                                     public juce::DragAndDropContainer
        {
        } panel;
    };

    bool navigatorCtrlClick (juce::Point<int> screen)
    {
        // The three values are the mouse button, the number of clicks and the key held down;
        // button 1 is the left one and 3 the right.
        return velunor::test::clickPointerAt (screen, { 1, 1, "ctrl" });
    }

    bool navigatorDoubleClick (juce::Point<int> screen)
    {
        return velunor::test::clickPointerAt (screen, { 1, 2, {} });
    }

    bool navigatorRightClick (juce::Point<int> screen)
    {
        return velunor::test::clickPointerAt (screen, { 3, 1, {} });
    }
}

//==============================================================================
TEST (GuiPluginNavigator, ListsChainsWithTheirPluginsInOrderAndFollowsRemovals)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    // Declared before the rig and so destroyed after it, which keeps the prompts in place while
    // the rig is taken down.
    ScriptedPrompts prompts;
    NavigatorRig rig;

    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "Drums", "Solo" }));
    auto* chainRow = rig.item (rig.drums->getProcessorId());
    ASSERT_NE (chainRow, nullptr);
    EXPECT_TRUE (chainRow->isChainItem());
    ASSERT_EQ (chainRow->getNumSubItems(), 3);
    // The rows themselves are compared, not their names: the child at each place must be the same
    // object that a search by the plug-in's id finds.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (chainRow->getSubItem (i), rig.item (rig.members[i]));

    // A plug-in moved within the chain moves its row; a removed plug-in loses it.
    rig.drums->movePlugin (0, rig.members[2].get(), false);
    // The row follows through the message loop, not within the call, so the test waits for it. The
    // last plug-in, Hats, must now be the first child.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return chainRow->getSubItem (0) == rig.item (rig.members[2]); }));

    // The top level sorts chains by their order, then plug-ins, then folders, each group in place.
    rig.list().newFolder ("Live");
    // Chain, folder and plug-in are added in mixed order on purpose, so that the list checked
    // below is clearly unsorted before the sort runs.
    auto keys = velunor::test::makeStereoChain (rig.chains(), "Keys");
    const auto eq = velunor::test::scanPluginType (*rig.model->getPluginTypeManager(), TestPlugins::dpfThreeBandEq());
    rig.manager().createPlugin (eq, 0, nullptr, false)->setName ("Solo 2", false);
    ASSERT_EQ (rig.topLevel(), juce::StringArray ({ "Drums", "Solo", "[Live]", "Keys", "Solo 2" }));
    // The two orders are the reverse of the rows' present places, so Keys has to pass Drums.
    keys->setChainOrder (0);
    rig.drums->setChainOrder (1);

    // The second pass sorts a list that is already sorted. It must change nothing, which would
    // fail if equal entries such as Solo and Solo 2 could swap.
    for (int pass = 0; pass < 2; ++pass)
    {
        rig.list().sortByChainOrder();
        EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "Keys", "Drums", "Solo", "Solo 2", "[Live]" }));
    }

    // The id is kept because the row has to be looked up after the plug-in has left the manager.
    const auto soloId = rig.solo->getProcessorId();
    rig.manager().removePluginById (soloId);
    // No message loop runs between the removal and this check, so the row must go within the call
    // itself.
    EXPECT_EQ (rig.item (soloId), nullptr);
    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "Keys", "Drums", "Solo 2", "[Live]" }));
    rig.list().removeProcessorItem (soloId);   // no row: nothing happens
}

TEST (GuiPluginNavigator, ARowOf32PixelsLaysOutItsButtonsAndIndicators)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    NavigatorRig rig;

    auto* row = rig.item (rig.solo);
    EXPECT_EQ (row->getItemHeight(), 32);
    auto* rowContent = rig.contentOf (row);
    ASSERT_NE (rowContent, nullptr);
    ASSERT_EQ (rowContent->getHeight(), 32);
    const auto w = rowContent->getWidth();

    // The buttons are placed from the right edge, 20 wide with one pixel between them, so each
    // starts 21 further left. From 23 and 44 the next places are 65 and 86, taken by two other
    // buttons, and then 107 for power. A height of 22 at y = 5 leaves 5 pixels below in a row of
    // 32.
    EXPECT_EQ (rowContent->getIsolateButton().getBounds(),   juce::Rectangle<int> (w - 23, 5, 20, 22));
    EXPECT_EQ (rowContent->getMidiMuteButton().getBounds(),  juce::Rectangle<int> (w - 44, 5, 20, 22));
    EXPECT_EQ (rowContent->getPowerButton().getBounds(),     juce::Rectangle<int> (w - 107, 5, 20, 22));
    EXPECT_EQ (rowContent->getViewButton().getBounds(),      juce::Rectangle<int> (3, 5, 20, 20));

    // Clicks on the name go to the tree; the buttons and the edges stay with the row.
    EXPECT_FALSE (rowContent->hitTest (60, 16));
    // Only the middle of the name lets clicks through. Three pixels from the top the row's content
    // takes them itself, even at the same x.
    EXPECT_TRUE (rowContent->hitTest (60, 3));
    EXPECT_TRUE (rowContent->hitTest (10, 16));
    // w - 30 falls within the MIDI mute button, which reaches from w - 44 to w - 24.
    EXPECT_TRUE (rowContent->hitTest (w - 30, 16));

    // A chain's row has no view button, so its name starts at the edge.
    auto* chainContent = rig.contentOf (rig.item (rig.drums->getProcessorId()));
    ASSERT_NE (chainContent, nullptr);
    EXPECT_FALSE (chainContent->getViewButton().isVisible());
    // The same point belongs to the view button on a plug-in's row. Here that button is hidden, so
    // the click has to reach the tree.
    EXPECT_FALSE (chainContent->hitTest (10, 16));

    rig.list().getRootFolder().getSubItem (0)->setSelected (true, true);
    velunor::test::pumpFor (50);
    VirtualDisplay::saveSnapshot (*rig.navigator, "GuiPluginNavigator-ChainAndPlugin");
}

TEST (GuiPluginNavigator, HoverShowsTheButtonsAndEachSwitchesItsState)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    NavigatorRig rig;

    auto* rowContent = rig.contentOf (rig.item (rig.solo));
    ASSERT_NE (rowContent, nullptr);
    // The buttons stay hidden until the pointer is over the row, so later clicks on them need the
    // move that follows.
    EXPECT_FALSE (rowContent->getPowerButton().isVisible());

    ASSERT_TRUE (velunor::test::movePointerTo (rig.indicatorsOf (rig.item (rig.solo))));
    // The hover state changes when the pointer event is handled, so the message loop must run
    // before the buttons can be checked.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rowContent->isHovering(); }));
    EXPECT_TRUE (rowContent->getPowerButton().isVisible());
    EXPECT_TRUE (rowContent->getIsolateButton().isVisible());
    VirtualDisplay::saveSnapshot (*rig.navigator, "GuiPluginNavigator-Hover");

    // Each case reads its state from the plug-in and not from the button, so a button that only
    // changed its own look would fail.
    struct Case { const char* what; IconButton& button; std::function<bool()> state; };
    auto& p = *rig.solo;
    const Case cases[] {
        { "power",      rowContent->getPowerButton(),     [&p] { return p.isProcessingEnabled(); } },
        { "bypass",     rowContent->getBypassButton(),    [&p] { return p.isBypassed(); } },
        { "audio mute", rowContent->getAudioMuteButton(), [&p] { return p.isAudioMuted(); } },
        { "MIDI mute",  rowContent->getMidiMuteButton(),  [&p] { return p.isMidiMuted(); } },
        { "isolate",    rowContent->getIsolateButton(),   [&p] { return p.isIsolated(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // The states need not start out alike, so each is compared with its own earlier value
        // instead of a fixed one.
        const auto before = c.state();
        ASSERT_TRUE (velunor::test::clickPointerAt (c.button.getScreenBounds().getCentre()));
        EXPECT_NE (c.state(), before);
        // The button's look must agree with the plug-in afterwards, whichever way the state went.
        EXPECT_EQ (c.button.getToggleState(), c.state());
        EXPECT_TRUE (rowContent->isHovering()) << "moving onto a button keeps the row hovered";
    }

    // The target lies 40 pixels beyond the navigator's lower right corner, so the pointer leaves
    // the row and the whole panel.
    ASSERT_TRUE (velunor::test::movePointerTo (rig.navigator->getScreenBounds().getBottomRight() + juce::Point<int> (40, 40)));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return ! rowContent->isHovering(); }));
    EXPECT_FALSE (rowContent->getPowerButton().isVisible());
}

TEST (GuiPluginNavigator, CtrlClickOnMidiMuteMakesItExclusiveWithinTheChain)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    NavigatorRig rig;
    // The start is the opposite of the result wanted: the two other plug-ins of the chain are
    // muted and Kick is not. Solo is muted too but outside the chain, so it shows how far the
    // click reaches.
    rig.members[1]->setMidiMute (true, false, false);
    rig.members[2]->setMidiMute (true, false, false);
    rig.solo->setMidiMute (true, false, false);

    auto* kickRow = rig.item (rig.members[0]);
    auto* rowContent = rig.contentOf (kickRow);
    ASSERT_NE (rowContent, nullptr);
    ASSERT_TRUE (velunor::test::movePointerTo (rig.indicatorsOf (kickRow)));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rowContent->isHovering(); }));

    // The buttons exist for clicks only while the row is hovered, hence the move before. The click
    // mutes Kick and must unmute the other two in the chain.
    ASSERT_TRUE (navigatorCtrlClick (rowContent->getMidiMuteButton().getScreenBounds().getCentre()));
    EXPECT_TRUE (rig.members[0]->isMidiMuted());
    EXPECT_FALSE (rig.members[1]->isMidiMuted());
    EXPECT_FALSE (rig.members[2]->isMidiMuted());
    EXPECT_TRUE (rig.solo->isMidiMuted()) << "only the chain's own plug-ins follow";

    // Without Ctrl only the clicked plug-in changes.
    ASSERT_TRUE (velunor::test::clickPointerAt (rowContent->getMidiMuteButton().getScreenBounds().getCentre()));
    // Kick toggles back to unmuted. Its neighbours were already unmuted and must stay so, which
    // shows that a plain click leaves them alone.
    EXPECT_FALSE (rig.members[0]->isMidiMuted());
    EXPECT_FALSE (rig.members[1]->isMidiMuted());
}

TEST (GuiPluginNavigator, ClicksSelectDoubleClicksOpenAndTheTreeFollowsTheSelection)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    NavigatorRig rig;
    const auto soloId = rig.solo->getProcessorId();

    ASSERT_TRUE (velunor::test::clickPointerAt (rig.nameOf (rig.item (rig.solo))));
    EXPECT_EQ ((int) rig.windows().getSelectedProcessorId(), soloId);

    ASSERT_TRUE (navigatorDoubleClick (rig.nameOf (rig.item (rig.solo))));
    EXPECT_TRUE (rig.windows().isWindowOpen (soloId));
    auto* rowContent = rig.contentOf (rig.item (rig.solo));
    // The button follows the state of the window with a delay, through messages, so the test waits
    // before it uses the button to close the window.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rowContent->getViewButton().getToggleState(); }));

    // The view button closes it again.
    ASSERT_TRUE (velunor::test::clickPointerAt (rowContent->getViewButton().getScreenBounds().getCentre()));
    EXPECT_FALSE (rig.windows().isWindowOpen (soloId));

    // A chain's row opens and closes and opens no window.
    auto* chainRow = rig.item (rig.drums->getProcessorId());
    // Chains start open, so the first double click has to close the row and the second to open it
    // again.
    ASSERT_TRUE (chainRow->isOpen());
    ASSERT_TRUE (navigatorDoubleClick (rig.nameOf (chainRow)));
    EXPECT_FALSE (chainRow->isOpen());
    EXPECT_FALSE (rig.windows().isWindowOpen (rig.drums->getProcessorId()));
    ASSERT_TRUE (navigatorDoubleClick (rig.nameOf (chainRow)));
    EXPECT_TRUE (chainRow->isOpen());

    // The program's selection moves the tree's.
    rig.windows().selectProcessor ((unsigned int) rig.members[1]->getProcessorId());
    // The tree learns of the selection through a message. It must also let go of the chain's row,
    // selected by the double clicks, so exactly one row remains.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rig.item (rig.members[1])->isSelected(); }));
    EXPECT_EQ (rig.list().getNumSelectedItems(), 1);
    // An id of 0 means that nothing is selected, and the tree has to clear its selection too.
    rig.windows().selectProcessor (0);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rig.list().getNumSelectedItems() == 0; }));
    rig.windows().hideAllWindows();
}

TEST (GuiPluginNavigator, AShiftClickSelectsTheRowsBetweenAndTheyStaySelected)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    NavigatorRig rig;
    EXPECT_FALSE (rig.list().areOpenCloseButtonsVisible()) << "one arrow per row: the row's own";

    // This plain click sets the row from which the shift click extends. Solo is the lowest row, so
    // the range runs upwards to the chain.
    ASSERT_TRUE (velunor::test::clickPointerAt (rig.nameOf (rig.item (rig.solo))));
    auto* chainRow = rig.item (rig.drums->getProcessorId());
    ASSERT_TRUE (velunor::test::clickPointerAt (rig.nameOf (chainRow), { 1, 1, "shift" }));

    EXPECT_EQ ((int) rig.windows().getSelectedProcessorId(), rig.drums->getProcessorId());
    // The program keeps a single selected id, now the chain's, while the tree holds five rows. If
    // the tree answered its own click by following that id, only the chain's row would stay
    // selected.
    EXPECT_EQ (rig.list().getNumSelectedItems(), 5) << "the chain, its three plug-ins and Solo";
    EXPECT_TRUE (rig.item (rig.solo)->isSelected());
    EXPECT_TRUE (chainRow->isSelected());

    // A selection made elsewhere in the program still moves the tree's.
    rig.windows().selectProcessor (0);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rig.list().getNumSelectedItems() == 0; }));
    rig.windows().selectProcessor ((unsigned int) rig.members[2]->getProcessorId());
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rig.list().getNumSelectedItems() == 1; }));
    EXPECT_TRUE (rig.item (rig.members[2])->isSelected());
}

TEST (GuiPluginNavigator, DragsMoveStandAlonePluginsIntoFoldersAndChainsOnlyInTheChainView)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    NavigatorRig rig;
    auto keys = velunor::test::makeStereoChain (rig.chains(), "Keys");
    // The row for Keys comes with the pending messages. Handling them before the folder is made
    // puts Keys ahead of it, so the folder has place 3.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    rig.list().newFolder ("Live");
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rig.topLevel() == juce::StringArray ({ "Drums", "Solo", "Keys", "[Live]" }); }))
        << rig.topLevel().joinIntoString (",");
    auto* folder = dynamic_cast<FolderItem*> (rig.list().getRootFolder().getSubItem (3));

    // A plug-in inside a chain is not dragged.
    EXPECT_TRUE (rig.item (rig.members[0])->getDragSourceDescription().isVoid());
    ASSERT_TRUE (velunor::test::dragPointer (rig.nameOf (rig.item (rig.members[0])), rig.nameOf (folder)));
    // The pointer did travel to the folder, yet the row must still hang under its chain.
    EXPECT_EQ (rig.item (rig.members[0])->getParentItem(), rig.item (rig.drums->getProcessorId()));

    // A stand-alone plug-in is.
    ASSERT_TRUE (velunor::test::clickPointerAt (rig.nameOf (rig.item (rig.solo))));
    ASSERT_TRUE (velunor::test::dragPointer (rig.nameOf (rig.item (rig.solo)), rig.nameOf (folder)));
    // Having moved into the folder, Solo leaves the top level; the row is moved, not copied.
    EXPECT_EQ (rig.item (rig.solo)->getParentItem(), folder);
    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "Drums", "Keys", "[Live]" }));

    // A chain dropped on the folder stays in the tree and moves in the chain view.
    auto* chainView = findNavigatorDescendant<ChainViewComp> (*rig.content);
    ASSERT_NE (chainView, nullptr);
    // The chain view starts with Drums above Keys, which the drop must reverse.
    ASSERT_EQ (chainView->getNumRows(), 2);
    ASSERT_EQ (chainView->getRowChain (0), rig.drums.get());

    auto* drumsRow = rig.item (rig.drums->getProcessorId());
    // Closed, the chain takes up a single row, which changes where everything below it lies. The
    // pause lets the tree lay itself out before the next screen points are read.
    drumsRow->setOpen (false);
    velunor::test::pumpFor (100);
    ASSERT_TRUE (velunor::test::clickPointerAt (rig.nameOf (drumsRow)));
    // Onto the lower half of the plug-in's row inside the open folder: place 1 in the folder.
    folder->setOpen (true);
    // Solo's row has no usable place on the screen until the opened folder has been laid out, and
    // the drop below aims at exactly that row.
    velunor::test::pumpFor (100);
    // Ten pixels below the middle is 26 of 32, well inside the lower half.
    ASSERT_TRUE (velunor::test::dragPointer (rig.nameOf (drumsRow), rig.nameOf (rig.item (rig.solo)) + juce::Point<int> (0, 10)));
    // The chain stays out of the folder; the top level follows the new chain order.
    EXPECT_EQ (rig.topLevel(), juce::StringArray ({ "Keys", "Drums", "[Live]" }));
    // Solo is still the only entry, so the chain was not taken in, although it was dropped at a
    // place inside the folder.
    EXPECT_EQ (folder->getNumSubItems(), 1);
    // The drop changed the order of the chains themselves, so the chain view agrees with the
    // tree's top level.
    EXPECT_EQ (chainView->getRowChain (0), keys.get());
    EXPECT_EQ (chainView->getRowChain (1), rig.drums.get());
}

TEST (GuiPluginNavigator, AConfirmedFolderDeleteRemovesEveryPluginInsideAndCancelNone)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());

    // Each answer gets a rig and prompts of its own, because the confirmed delete destroys what
    // the cancelled one must leave intact.
    for (const bool confirm : { false, true })
    {
        SCOPED_TRACE (confirm ? "OK" : "Cancel");
        ScriptedPrompts prompts;
        NavigatorRig rig;
        const auto eq = velunor::test::scanPluginType (*rig.model->getPluginTypeManager(), TestPlugins::dpfThreeBandEq());

        rig.list().newFolder ("Band");
        // A new folder goes to the end of the top level, so the last entry is the one just made.
        auto* folder = dynamic_cast<FolderItem*> (rig.list().getRootFolder().getSubItem (rig.list().getRootFolder().getNumSubItems() - 1));
        ASSERT_NE (folder, nullptr);
        auto* subFolder = folder->createSubItem ("Brass");

        // Ids are kept instead of rows or plug-ins, so they can still be looked up once the delete
        // has removed both.
        juce::Array<int> inside { rig.solo->getProcessorId() };
        for (int i = 0; i < 3; ++i)
            inside.add (rig.manager().createPlugin (eq, 0, nullptr, false)->getProcessorId());

        // Three plug-ins go directly into the folder and the fourth into the folder inside it, so
        // the delete has to work through nested folders. An index of -1 appends.
        folder->itemsDropped ({ rig.item (inside[0]), rig.item (inside[1]), rig.item (inside[2]) }, -1);
        subFolder->itemsDropped ({ rig.item (inside[3]) }, -1);
        folder->setOpen (true);
        velunor::test::pumpFor (100);
        const auto pluginsBefore = rig.manager().getNumPlugins();

        // The answers are queued before the click, because the menu and then the question come up
        // while it is being handled.
        prompts.expectMenuItem (2);
        confirm ? prompts.expectOk() : prompts.expectCancel();
        auto* folderComponent = rig.list().getItemComponent (folder);
        ASSERT_NE (folderComponent, nullptr);
        ASSERT_TRUE (navigatorRightClick (folderComponent->getScreenBounds().getTopLeft() + juce::Point<int> (60, 10)));
        // Zero left over means that both the menu and the question really appeared. The size check
        // after it guards the access to the second request.
        EXPECT_EQ (prompts.numUnanswered(), 0);
        ASSERT_GE (prompts.getRequests().size(), 2u);
        EXPECT_EQ (prompts.getRequests()[1].title, "Delete Folder");
        EXPECT_EQ (prompts.getRequests()[1].message, "Do you want to remove the selected folder and all the plugins inside it?");

        if (confirm)
        {
            // Three plug-ins from the folder and one from the folder inside it make four. The
            // chain's own three must remain.
            EXPECT_EQ (rig.manager().getNumPlugins(), pluginsBefore - 4);
            for (auto id : inside)
                EXPECT_EQ (rig.manager().getPluginById (id), nullptr);
            EXPECT_EQ (rig.topLevel(), juce::StringArray ("Drums"));
            EXPECT_EQ (rig.drums->getNumPlugins(), 3);
        }
        else
        {
            EXPECT_EQ (rig.manager().getNumPlugins(), pluginsBefore);
            // The folder still has four entries: three plug-ins and the inner folder with the
            // fourth plug-in.
            EXPECT_EQ (folder->getNumSubItems(), 4);
        }
    }
}

TEST (GuiPluginNavigator, AFolderDeleteEndsWithRowsTheManagerDoesNotRemove)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    NavigatorRig rig;

    // A processor the manager does not know and a chain: removing them as plug-ins leaves their rows.
    auto stranger = std::make_shared<ProcessorChain> (rig.model.get());
    // This chain is made directly and not through the chain manager, so the navigator has a row
    // for something the manager cannot find.
    rig.list().addProcessorItem (stranger);
    rig.list().newFolder ("Odd");
    auto* folder = dynamic_cast<FolderItem*> (rig.list().getRootFolder().getSubItem (rig.list().getRootFolder().getNumSubItems() - 1));
    folder->itemsDropped ({ rig.item (rig.solo) }, -1);

    // A dropped chain stays where it is, so the chain rows are moved into the folder by hand.
    for (auto* chainRow : { rig.item (stranger->getProcessorId()), rig.item (rig.drums->getProcessorId()) })
    {
        // The false keeps the tree from deleting the row it gives up; the next call hands the same
        // object to the folder, which then owns it.
        rig.list().getRootFolder().removeSubItem (chainRow->getIndexInParent(), false);
        folder->addSubItem (chainRow);
    }
    ASSERT_EQ (folder->getNumSubItems(), 3);

    // Deleting by asking the manager to remove each plug-in empties only Solo's row. If the call
    // waited for the folder to become empty, the other two rows would keep it going for ever.
    rig.list().deleteFolder (folder, false);
    // The rows of both chains were inside the folder, so nothing at all is left at the top level.
    EXPECT_EQ (rig.topLevel(), juce::StringArray());
    EXPECT_EQ (rig.manager().getPluginById (rig.solo->getProcessorId()), nullptr);
    EXPECT_EQ (rig.chains().getNumChains(), 1) << "a chain's row goes; the chain stays in the project";
}

TEST (GuiPluginNavigator, OpennessComesBackHalfASecondAfterALoad)
{
    ASSERT_TRUE (VirtualDisplay::isAvailable());
    ScriptedPrompts prompts;
    NavigatorRig rig;
    auto* chainRow = rig.item (rig.drums->getProcessorId());
    ASSERT_TRUE (chainRow->isOpen());

    // The openness travels as XML text in a property of the window manager's tree. The test checks
    // that the text parses before it relies on it.
    juce::ValueTree stored ("WindowManager");
    rig.windows().saveToValueTree (stored);
    const auto text = stored.getProperty ("navigatorOpenness").toString();
    ASSERT_TRUE (text.isNotEmpty());
    ASSERT_NE (juce::parseXML (text), nullptr);

    // Closed only after saving, so the row can open again only if the stored state is applied.
    chainRow->setOpen (false);
    rig.windows().restoreFromValueTree (stored);
    EXPECT_TRUE (rig.list().hasPendingOpennessState());
    // 300 ms is less than the 500 ms delay, so the state must still be waiting. The wait below
    // allows another second for it.
    velunor::test::pumpFor (300);
    EXPECT_FALSE (chainRow->isOpen()) << "not at once";
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return chainRow->isOpen(); }, 1000));
    EXPECT_FALSE (rig.list().hasPendingOpennessState());

    // A tree without a state, and a null state, leave the tree alone.
    chainRow->setOpen (false);
    // Neither call may leave a state pending: the first tree lacks the property and the second
    // call passes null.
    rig.windows().restoreFromValueTree (juce::ValueTree ("WindowManager"));
    rig.list().restoreOpennessStateLater (nullptr);
    EXPECT_FALSE (rig.list().hasPendingOpennessState());
    // 700 ms is longer than the delay, so a restore that was started by mistake would have opened
    // the row by now.
    velunor::test::pumpFor (700);
    EXPECT_FALSE (chainRow->isOpen());
}
