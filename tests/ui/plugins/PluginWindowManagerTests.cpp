// The plug-in window manager's view sets, windows and selection, and the stored forms of its
// view sets, against a model with placeholder plug-ins.
#include <gtest/gtest.h>

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/PluginDatabaseController.h"
#include "model/ProcessorManager.h"
#include "rig/ChangeCounter.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "ui/plugins/PluginWindowManager.h"

#include <functional>
#include <memory>
#include <vector>

using velunor::test::ChangeCounter;

namespace
{
    /** A plug-in of a type this machine does not have: a placeholder container, quick to make. */
    std::shared_ptr<PluginContainer> windowTestPlugin (DataModule& model, int id)
    {
        // The description names a file that does not exist, so nothing can be loaded from disk.
        // The id goes into the name as well, which tells the placeholders of one test apart.
        juce::PluginDescription unknown;
        unknown.pluginFormatName = "VST3";
        unknown.name = unknown.descriptiveName = "Not Installed " + juce::String (id);
        unknown.fileOrIdentifier = "/nowhere/Not Installed.vst3";
        // The caller's id goes to createPlugin, so a test can use the same number later in
        // showWindow, findItem and selectProcessor.
        return model.getProcessorManager()->createPlugin (unknown, (unsigned int) id, nullptr, true);
    }

    /** The action messages of a broadcaster, in order. */
    struct WindowTestActions final : public juce::ActionListener
    {
        // The listener registers here and leaves in its destructor. An object of this type has to
        // be declared after the fixture it watches, so that it goes first and the broadcaster is
        // still alive when it leaves.
        explicit WindowTestActions (juce::ActionBroadcaster& b) : broadcaster (b)   { broadcaster.addActionListener (this); }
        ~WindowTestActions() override                                              { broadcaster.removeActionListener (this); }
        void actionListenerCallback (const juce::String& message) override        { messages.add (message); }

        /** Delivers what is pending and returns it. */
        juce::StringArray take()
        {
            // JUCE posts action messages to the message queue instead of calling listeners
            // directly. Without this pump the list would lack what the last operation sent.
            EXPECT_TRUE (velunor::test::pumpPostedMessages());
            // Copy first, then clear: a call returns only what arrived since the previous one, so
            // a test can check one operation at a time.
            auto taken = messages;
            messages.clear();
            return taken;
        }

        juce::ActionBroadcaster& broadcaster;
        juce::StringArray messages;
    };

    /** A model and a window manager set up as the main content sets it up. */
    struct WindowManagerFixture
    {
        WindowManagerFixture()
        {
            // With false the new set is added without being made current, so the recall that
            // follows is what selects it. The fixed id 1 gives the tests a known value to compare
            // with.
            windows.addViewSet (false);
            windows.recallViewSet (0);
            windows.getCurrentViewSet()->setId (1);
        }

        juce::StringArray names() const
        {
            juce::StringArray result;

            // The names come in list order, so comparing the result checks the order of the sets
            // as well as their names.
            for (int i = 0; i < windows.getNumViewSets(); ++i)
                result.add (windows.getViewSet (i)->getName());

            return result;
        }

        // Members are built in this order and destroyed in reverse. The model has to exist before
        // the manager takes its pointer and settings, and the manager goes before the model.
        DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
        PluginWindowManager windows { model.get(), *model->getContext().settings };
    };
}

//==============================================================================
TEST (PluginWindowManager, ViewSetsAreNamedByTheirCountAndNamesMayRepeat)
{
    WindowManagerFixture f;
    EXPECT_EQ (f.names(), juce::StringArray ("View Set 1"));
    EXPECT_EQ (f.windows.getCurrentViewSetId(), 1);

    // The new name takes the number of sets after the addition, so with one set present the next
    // three become 2, 3 and 4.
    f.windows.addViewSet (false);
    f.windows.addViewSet (false);
    auto* fourth = f.windows.addViewSet (true);
    EXPECT_EQ (fourth->getName(), "View Set 4");
    EXPECT_EQ (f.windows.getCurrentViewSet(), fourth);

    // Index 1 is "View Set 2". Removing it leaves three sets, so the next one is the fourth and is
    // called "View Set 4" although that name is taken. Names therefore cannot serve as keys; ids
    // do.
    f.windows.removeViewSet (f.windows.getViewSet (1));
    f.windows.addViewSet (false);
    EXPECT_EQ (f.names(), juce::StringArray ({ "View Set 1", "View Set 3", "View Set 4", "View Set 4" }));
}

TEST (PluginWindowManager, RecallAdjustsOnlyMinusOneAndTheCount)
{
    // The rows start from the set "from", recall "index" and expect "expected" to be current. With
    // three sets, -1 becomes 0 and 3 becomes 2, while 4 and -2 leave the current set alone.
    struct Case { int from; int index; int expected; };
    const Case cases[] = {
        { 1, -1, 0 },
        { 0,  3, 2 },   // the count means the last
        { 0,  4, 0 },   // beyond that nothing happens
        { 0, -2, 0 },
        { 2,  1, 1 },
    };

    for (const auto& c : cases)
    {
        // A new fixture per row keeps the current set of one case from leaking into the next.
        WindowManagerFixture f;
        f.windows.addViewSet (false);
        f.windows.addViewSet (false);
        f.windows.recallViewSet (c.from);

        f.windows.recallViewSet (c.index);
        EXPECT_EQ (f.windows.getCurrentViewSetIndex(), c.expected) << "from " << c.from << " recalling " << c.index;
    }
}

TEST (PluginWindowManager, RecallCommandsReachOnlyExistingSets)
{
    WindowManagerFixture f;
    f.windows.addViewSet (false);
    // The command goes straight to perform with nothing but its id, so no command manager or key
    // press is involved. The result says whether the manager took the command.
    const auto run = [&f] (int commandId) { return f.windows.perform (juce::ApplicationCommandTarget::InvocationInfo (commandId)); };

    // The offset from firstRecallCommand is the index of the set, counted from 0, so + 1 recalls
    // the second set.
    EXPECT_TRUE (run (PluginWindowManager::firstRecallCommand + 1));
    EXPECT_EQ (f.windows.getCurrentViewSetIndex(), 1);
    EXPECT_TRUE (run (PluginWindowManager::firstRecallCommand + 2)) << "the command is taken but finds no set";
    EXPECT_EQ (f.windows.getCurrentViewSetIndex(), 1);

    // The command adds a set and recalls it too, like addViewSet (true): two sets become three and
    // index 2 is current.
    EXPECT_TRUE (run (PluginWindowManager::addViewSetCommand));
    EXPECT_EQ (f.windows.getCurrentViewSetIndex(), 2);

    juce::Array<juce::CommandID> commands;
    f.windows.getAllCommands (commands);
    EXPECT_EQ (commands.size(), 27);

    // The offset counts from 0 and the name from 1, so offset 9 reads "Recall View Set 10". Its
    // default key is the digit 0 with the command modifier.
    juce::ApplicationCommandInfo info (PluginWindowManager::firstRecallCommand + 9);
    f.windows.getCommandInfo (info.commandID, info);
    EXPECT_EQ (info.shortName, "Recall View Set 10");
    EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress ('0', juce::ModifierKeys::commandModifier, 0));
}

TEST (PluginWindowManager, OperationsSendTheirActionMessagesAfterTheChange)
{
    WindowManagerFixture f;
    WindowTestActions actions (f.windows);
    ChangeCounter changes (f.windows);
    // Both records are emptied first, so nothing left over from the setup is counted with the
    // operations below.
    actions.take();
    changes.takeDispatched();

    // When the new set is also made current, the recall is reported before the addition. Listeners
    // that depend on the order should note that duplicateViewSet reports them the other way round.
    auto* added = f.windows.addViewSet (true);
    EXPECT_EQ (actions.take(), juce::StringArray ({ "ViewSetRecalled", "ViewSetAdded" }));

    f.windows.recallViewSet (1);
    EXPECT_TRUE (actions.take().isEmpty()) << "recalling the current set sends nothing";

    // A name of blanks is taken as it is: it is neither trimmed nor refused nor replaced by a
    // default.
    f.windows.renameViewSet (added, "  ");
    EXPECT_EQ (added->getName(), "  ");
    EXPECT_EQ (actions.take(), juce::StringArray ("ViewSetRename"));

    // The index lies beyond the two sets present. A move sends no action message, whatever index
    // it is given here.
    f.windows.moveViewSet (added, 7);
    EXPECT_TRUE (actions.take().isEmpty());
    EXPECT_GT (changes.takeDispatched(), 0);

    // Removing the current set at index 1 recalls index 0 first.
    f.windows.removeViewSet (added);
    EXPECT_EQ (actions.take(), juce::StringArray ({ "ViewSetRecalled", "ViewSetRemoved" }));
    EXPECT_EQ (f.windows.getCurrentViewSetIndex(), 0);

    // The last set stays, and its removal is still reported.
    auto* only = f.windows.getViewSet (0);
    f.windows.removeViewSet (only);
    EXPECT_EQ (f.windows.getNumViewSets(), 1);
    EXPECT_EQ (f.windows.getViewSet (0), only);
    EXPECT_EQ (actions.take(), juce::StringArray ("ViewSetRemoved"));

    // The replacement will be called "View Set 1" just like this set, so the name cannot show that
    // it was replaced. The id can: this one goes in with 1 and the new one has to differ.
    only->setId (1);
    f.windows.clearViewSets (true);
    // Clearing with true leaves one new set that is current. The clear itself is reported last,
    // when that set is already in place.
    EXPECT_EQ (actions.take(), juce::StringArray ({ "ViewSetAdded", "ViewSetRecalled", "ViewSetsClear" }));
    EXPECT_EQ (f.names(), juce::StringArray ("View Set 1"));
    EXPECT_NE (f.windows.getCurrentViewSetId(), 1) << "a new set with a fresh id";
}

TEST (PluginWindowManager, RemovingTheCurrentFirstSetRecallsTheNextOne)
{
    WindowManagerFixture f;
    auto* first = f.windows.getViewSet (0);
    auto* second = f.windows.addViewSet (false);

    // The current set is at index 0, so there is none before it to fall back on and the following
    // one is recalled. Compare the removal at index 1 above, which recalls index 0.
    f.windows.removeViewSet (first);
    EXPECT_EQ (f.windows.getCurrentViewSet(), second);
    EXPECT_EQ (f.windows.getNumViewSets(), 1);
}

TEST (PluginWindowManager, EachSetKeepsItsWindowsAndItsSelection)
{
    WindowManagerFixture f;
    auto a = windowTestPlugin (*f.model, 200001);
    auto b = windowTestPlugin (*f.model, 200002);

    // The second argument says whether the plug-in is selected as well. The second call passes
    // false, so the selection stays on 200001 although another window has opened since.
    f.windows.showWindow (200001, true);
    f.windows.showWindow (200002, false);
    EXPECT_EQ (f.windows.getSelectedProcessorId(), 200001u);

    // Set 2 shows only plug-in 2; nothing is selected there.
    f.windows.addViewSet (true);
    // A new set starts with no windows and no selection; 0 is the id that stands for nothing
    // selected.
    EXPECT_EQ (f.windows.getSelectedProcessorId(), 0u);
    EXPECT_FALSE (f.windows.isWindowOpen (200001));
    // Plug-in 2 now has an item in both sets, while plug-in 1 has one in the first only. The
    // recalls below can thus tell the sets apart.
    f.windows.showWindow (200002, false);

    // Recalling opens the windows the set lists and puts its stored selection back, so 200001 is
    // selected again without a further call to showWindow.
    f.windows.recallViewSet (0);
    EXPECT_TRUE (f.windows.isWindowOpen (200001));
    EXPECT_TRUE (f.windows.isWindowOpen (200002));
    EXPECT_EQ (f.windows.getSelectedProcessorId(), 200001u);

    f.windows.recallViewSet (1);
    EXPECT_FALSE (f.windows.isWindowOpen (200001));
    EXPECT_TRUE (f.windows.isWindowOpen (200002));
    EXPECT_EQ (f.windows.getSelectedProcessorId(), 0u);

    // Router nodes that are no plug-in get no window.
    f.windows.showWindow (AudioEngine::Router::hardwareInputNodeId, false);
    EXPECT_FALSE (f.windows.isWindowOpen (AudioEngine::Router::hardwareInputNodeId));
    // The refusal comes before an item is made. An item left in the set would be saved with it
    // although it has no window.
    EXPECT_EQ (f.windows.getCurrentViewSet()->findItem (AudioEngine::Router::hardwareInputNodeId), nullptr);
}

TEST (PluginWindowManager, ToggleAllFollowsTheHiddenFlag)
{
    WindowManagerFixture f;
    auto a = windowTestPlugin (*f.model, 200001);
    f.windows.showWindow (200001, false);

    // One window is open and nothing is hidden, so the first toggle hides and the second shows
    // again.
    f.windows.toggleAllWindows();
    EXPECT_FALSE (f.windows.isWindowOpen (200001));
    f.windows.toggleAllWindows();
    EXPECT_TRUE (f.windows.isWindowOpen (200001));

    // After hiding all, one shown window clears the flag: the next toggle hides everything.
    f.windows.hideAllWindows();
    f.windows.showWindow (200001, false);
    f.windows.toggleAllWindows();
    EXPECT_FALSE (f.windows.isWindowOpen (200001));

    // The command does the same.
    EXPECT_TRUE (f.windows.perform (juce::ApplicationCommandTarget::InvocationInfo (PluginWindowManager::toggleWindowsCommand)));
    // The toggle before this one hid the window, so the command finds the flag set and shows it.
    EXPECT_TRUE (f.windows.isWindowOpen (200001));

    // Toggling a single window works on that plug-in's own state: it is open here, so it closes.
    f.windows.toggleWindow (200001);
    EXPECT_FALSE (f.windows.isWindowOpen (200001));
    f.windows.toggleWindow (0);
    // A command id the manager does not handle makes perform return false, which tells JUCE's
    // command chain that it was not taken here.
    EXPECT_FALSE (f.windows.perform (juce::ApplicationCommandTarget::InvocationInfo (0x100501)));
}

TEST (PluginWindowManager, DuplicateCopiesTheWindowsUnderANewIdAndTakesThemOver)
{
    WindowManagerFixture f;
    auto a = windowTestPlugin (*f.model, 200001);
    auto* stage = f.windows.getViewSet (0);
    f.windows.renameViewSet (stage, "Stage");
    f.windows.showWindow (200001, false);
    // The bounds are set on the item in the view set, which is where duplicateViewSet has to copy
    // them from. The numbers are distinct, so a mixed-up x, y, width or height would show.
    stage->findItem (200001)->setBounds ({ 300, 200 }, { 640, 480 });
    // The pointer is kept to compare after the duplication: the same address means the open window
    // was handed over and not closed and opened again.
    auto* window = f.windows.getWindow (200001);
    ASSERT_NE (window, nullptr);

    // The copy gets the name with " Copy" added and an id of its own, and it becomes current. The
    // original keeps its place in the list.
    auto* copy = f.windows.duplicateViewSet (stage);
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getName(), "Stage Copy");
    EXPECT_NE (copy->getId(), stage->getId());
    EXPECT_EQ (f.windows.getCurrentViewSet(), copy);

    auto* item = copy->findItem (200001);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->getPosition(), juce::Point<int> (300, 200));
    EXPECT_EQ (item->getSize(), juce::Point<int> (640, 480));
    EXPECT_EQ (f.windows.getWindow (200001), window) << "the copy took the window over";
}

TEST (PluginWindowManager, ARemovedPluginLeavesEverySetAndTheSelectionAtOnce)
{
    WindowManagerFixture f;
    auto a = windowTestPlugin (*f.model, 200001);
    // The plug-in is selected in both sets. Its id is then in the live selection of the second set
    // and in the stored selection of the first, and the removal has to clear both.
    f.windows.showWindow (200001, true);
    f.windows.addViewSet (true);
    f.windows.showWindow (200001, true);

    ChangeCounter selectionChanges (f.windows.getSelectionSet());
    f.model->getProcessorManager()->removePlugin (a);

    // No messages are pumped between the removal and this check, so a count above 0 can only come
    // from a direct call.
    EXPECT_GT (selectionChanges.count, 0) << "the panels hear of it synchronously";
    EXPECT_EQ (f.windows.getSelectedProcessorId(), 0u);

    for (int i = 0; i < f.windows.getNumViewSets(); ++i)
        EXPECT_EQ (f.windows.getViewSet (i)->findItem (200001), nullptr);

    // A stored selection that still held 200001 would come back with this recall and select a
    // plug-in that no longer exists.
    f.windows.recallViewSet (0);
    EXPECT_EQ (f.windows.getSelectedProcessorId(), 0u) << "the stored selection was forgotten";
}

TEST (PluginWindowManager, HearsOfRemovedPluginsOnlyWhileItLivesAndIsAttached)
{
    DataModule::Ptr model { new DataModule (velunor::test::TestAppContext::make()) };
    auto& processors = *model->getProcessorManager();
    // The model may have listeners of its own, so the checks compare with this count instead of
    // expecting fixed numbers.
    const auto before = processors.getNumProcessorListeners();

    {
        PluginWindowManager windows (model.get(), *model->getContext().settings);
        EXPECT_EQ (processors.getNumProcessorListeners(), before + 1) << "it registers itself";
    }

    EXPECT_EQ (processors.getNumProcessorListeners(), before) << "and leaves in its destructor";
    processors.removePlugin (windowTestPlugin (*model, 200011));   // under AddressSanitizer: nobody dead is told

    PluginWindowManager windows (model.get(), *model->getContext().settings);
    auto plugin = windowTestPlugin (*model, 200012);
    windows.selectProcessor (200012);
    // Detaching takes the manager off the listener list while it lives on. Its selection then
    // still holds 200012 after the plug-in is gone, which shows that the removal did not reach it.
    windows.detachFromModel();
    EXPECT_EQ (processors.getNumProcessorListeners(), before);
    processors.removePlugin (plugin);
    EXPECT_EQ (windows.getSelectedProcessorId(), 200012u) << "a detached manager no longer hears of removals";

    // The model may go before the window manager.
    DataModule::Ptr shortLived { new DataModule (velunor::test::TestAppContext::make()) };
    // Held by a unique_ptr, the manager can be destroyed by an explicit step after the model's
    // pointer is released. Its destructor, which normally leaves the listener list, must cope with
    // that order.
    auto outliving = std::make_unique<PluginWindowManager> (shortLived.get(), *shortLived->getContext().settings);
    shortLived = nullptr;
    outliving.reset();
}

TEST (PluginWindowManager, SavedSetsComeBackWithTheirIdsAndOnlyExistingPlugins)
{
    WindowManagerFixture f;
    auto five = windowTestPlugin (*f.model, 200005);
    auto nine = windowTestPlugin (*f.model, 200009);
    f.windows.renameViewSet (f.windows.getViewSet (0), "A");
    f.windows.showWindow (200005, false);
    f.windows.showWindow (200009, false);
    // Hiding keeps the item in the set and marks it as hidden. That is why two items are stored
    // below, the second with its hidden flag true.
    f.windows.hideWindow (200009);
    f.windows.addViewSet (false);

    // The caller chooses the type of the tree and saveToValueTree adds one child per view set.
    // Restoring looks at that type, so the two have to agree.
    juce::ValueTree stored ("WindowManager");
    f.windows.saveToValueTree (stored);
    ASSERT_EQ (stored.getNumChildren(), 2);

    const auto first = stored.getChild (0);
    EXPECT_TRUE (first.hasType ("ViewSet"));
    EXPECT_EQ (first["storedViewSetName"].toString(), "A");
    // Ids are stored as 64-bit integers, both for the sets and for the plug-ins of their items.
    // The type is part of the stored form, so the test pins it along with the value.
    EXPECT_TRUE (first["storedViewSetId"].isInt64());
    const auto items = first.getChildWithName ("storedViewSetItems");
    ASSERT_EQ (items.getNumChildren(), 2);
    // Items are stored in the order in which their windows were first shown: 200005 is item 0 and
    // 200009 is item 1.
    EXPECT_TRUE ((bool) items.getChild (1)["storedViewSetItemWindowHidden"]);
    EXPECT_TRUE (items.getChild (0)["storedViewSetItemPluginId"].isInt64());

    // A fresh manager of a model where plug-in 9 is gone.
    f.model->getProcessorManager()->removePlugin (nine);
    // This second manager works on the same model as the fixture's, so both can be compared side
    // by side.
    PluginWindowManager restored (f.model.get(), *f.model->getContext().settings);
    // The manager gets a default set first, as in the fixture. Restoring replaces it: two sets
    // remain afterwards, not three.
    restored.addViewSet (false);
    restored.recallViewSet (0);
    restored.restoreFromValueTree (stored);

    ASSERT_EQ (restored.getNumViewSets(), 2);
    EXPECT_EQ (restored.getViewSet (0)->getName(), "A");
    EXPECT_EQ (restored.getViewSet (0)->getId(), f.windows.getViewSet (0)->getId());
    EXPECT_EQ (restored.getViewSet (1)->getId(), f.windows.getViewSet (1)->getId());
    // Two items were stored, but 200009 has no plug-in in the model any more, so its item is
    // dropped and one is left.
    EXPECT_EQ (restored.getViewSet (0)->getNumItems(), 1);
    EXPECT_FALSE (restored.isWindowOpen (200005)) << "restoring opens no window";

    // A tree of another type changes nothing.
    juce::ValueTree other ("Workspace");
    // The child has a type that restoring would accept, so it is the type of the root alone that
    // makes the call do nothing.
    other.appendChild (juce::ValueTree ("ViewSet"), nullptr);
    restored.restoreFromValueTree (other);
    EXPECT_EQ (restored.getViewSet (0)->getName(), "A");
}

TEST (PluginWindowManager, AWorkspaceCopyAppliesToTheItemsOfTheSamePlugins)
{
    WindowManagerFixture f;
    auto one = windowTestPlugin (*f.model, 200001);
    auto two = windowTestPlugin (*f.model, 200002);
    auto* set = f.windows.getCurrentViewSet();
    f.windows.showWindow (200001, false);
    f.windows.showWindow (200002, false);

    // A stored copy that lists the same plug-ins in the other order.
    juce::ValueTree copy ("storedViewSet");
    copy.setProperty ("storedViewSetName", "Copy", nullptr);
    juce::ValueTree items ("storedViewSetItems");

    // The order is the reverse of the set's own and only 200002 is hidden. Matching items by
    // position would hide 200001 instead, and appending them would give four items.
    for (auto id : { 200002, 200001 })
    {
        juce::ValueTree item ("storedViewSetItem");
        // The cast gives the property the 64-bit type that saving uses for plug-in ids.
        item.setProperty ("storedViewSetItemPluginId", (juce::int64) id, nullptr);
        item.setProperty ("storedViewSetItemWindowHidden", id == 200002, nullptr);
        items.appendChild (item, nullptr);
    }

    copy.appendChild (items, nullptr);
    set->restoreFromValueTree (copy, false);
    // Showing all windows respects the flag of the items: 200002 stays closed because the copy
    // marked it hidden, and 200001 opens.
    f.windows.showAllWindows();

    EXPECT_EQ (set->getNumItems(), 2) << "never two items of one plug-in";
    EXPECT_TRUE (set->findItem (200002)->isHidden());
    EXPECT_FALSE (set->findItem (200001)->isHidden());
    EXPECT_FALSE (f.windows.isWindowOpen (200002));
    EXPECT_TRUE (f.windows.isWindowOpen (200001));
}

TEST (PluginWindowManager, StructureTreeNamesEverySetWithItsIdAndIndex)
{
    WindowManagerFixture f;
    f.windows.renameViewSet (f.windows.getViewSet (0), "A");
    f.windows.getViewSet (0)->setId (123456);
    // addViewSet returns the new set even when it is not made current, so it can be renamed in the
    // same statement.
    f.windows.renameViewSet (f.windows.addViewSet (false), "B");

    // The children follow the list, and "index" repeats the position as a property, so a reader of
    // the tree need not count them.
    const auto structure = f.windows.getViewSetsStructure();
    ASSERT_TRUE (structure.hasType ("ViewSetsStructure"));
    ASSERT_EQ (structure.getNumChildren(), 2);
    EXPECT_EQ (structure.getChild (0)["name"].toString(), "A");
    EXPECT_EQ ((juce::int64) structure.getChild (0)["id"], 123456);
    EXPECT_EQ ((int) structure.getChild (0)["index"], 0);
    EXPECT_EQ (structure.getChild (1)["name"].toString(), "B");
    EXPECT_EQ ((int) structure.getChild (1)["index"], 1);
}

TEST (PluginWindowManager, ANewPluginsWindowOpensOnceAfterTheLastCreation)
{
    WindowManagerFixture f;
    auto a = windowTestPlugin (*f.model, 200001);
    auto b = windowTestPlugin (*f.model, 200002);

    // The window does not open at once. The loop runs messages for 200 ms, less than the manager
    // waits, and the second call then supersedes the first: only 200002 gets a window.
    f.windows.newProcessorCreated (200001);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
    f.windows.newProcessorCreated (200002);
    // Polling until the window is open, instead of sleeping for a fixed time, keeps the test
    // independent of the exact delay.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return f.windows.isWindowOpen (200002); }));

    EXPECT_FALSE (f.windows.isWindowOpen (200001));
    EXPECT_TRUE (f.windows.isWindowOpen (200002));
    EXPECT_EQ (f.windows.getSelectedProcessorId(), 0u) << "the window opens without selecting";
}

//==============================================================================
TEST (ProcessorSelectionSet, ListenersHearEachIdFromTheLastAddedAndMayLeaveDuringTheCall)
{
    struct Recorder final : public ProcessorSelectionListener
    {
        Recorder (const char* n, juce::StringArray& l) : name (n), log (l) {}
        // The entry is the recorder's name, + for selected or - for deselected, and the id, as in
        // "b+7". It is logged before onCall runs, so a listener that removes itself still leaves a
        // record of this call.
        void processorSelected (unsigned int id) override     { log.add (name + "+" + juce::String (id)); if (onCall) onCall(); }
        void processorDeselected (unsigned int id) override   { log.add (name + "-" + juce::String (id)); }

        juce::String name;
        // Both recorders write to one list by reference, which is what makes the order between
        // them visible.
        juce::StringArray& log;
        std::function<void()> onCall;
    };

    juce::StringArray log;
    ProcessorSelectionSet selection;
    Recorder first ("a", log), second ("b", log);
    selection.addListener (&first);
    // Adding a listener twice has no further effect and a null pointer is ignored, so four calls
    // give two listeners.
    selection.addListener (&second);
    selection.addListener (&second);
    selection.addListener (nullptr);
    EXPECT_EQ (selection.getNumListeners(), 2);

    // Nothing is selected yet, so 7 brings only + entries. Going from 7 to 9 first tells both
    // listeners that 7 is deselected and then that 9 is selected, starting with "b", the last
    // added.
    selection.selectOnly (7);
    selection.selectOnly (9);
    EXPECT_EQ (log, juce::StringArray ({ "b+7", "a+7", "b-7", "a-7", "b+9", "a+9" }));

    log.clear();
    // "b" leaves in the middle of its own call. The round has to go on from there, so "a" still
    // hears of 11.
    second.onCall = [&] { selection.removeListener (&second); };
    selection.selectOnly (11);
    EXPECT_EQ (log, juce::StringArray ({ "b-9", "a-9", "b+11", "a+11" }));
    EXPECT_EQ (selection.getFirstSelectedId(), 11u);

    // One removed by another before its turn is not called, and nobody is called twice.
    log.clear();
    // "b" had removed itself, so it joins again at the end of the list and is called first. That
    // puts its removal of "a" before the turn of "a", and "a+12" is missing from the log.
    selection.addListener (&second);
    second.onCall = [&] { selection.removeListener (&first); };
    selection.selectOnly (12);
    EXPECT_EQ (log, juce::StringArray ({ "b-11", "a-11", "b+12" }));
}

TEST (PluginWindowManager, ViewSetOperationsKeepTheListTheCurrentSetAndTheirMessages)
{
    WindowManagerFixture f;
    auto& w = f.windows;
    WindowTestActions actions (w);
    actions.take();

    // The steps below move and remove sets, so they look them up by name when they run instead of
    // holding an index. The first set with the name wins.
    const auto byName = [&w] (const juce::String& name)
    {
        for (int i = 0; i < w.getNumViewSets(); ++i)
            if (w.getViewSet (i)->getName() == name)
                return w.getViewSet (i);

        // The cast is needed because the return statements of a lambda without a declared return
        // type must agree on the type, and a bare nullptr would not.
        return (ViewSet*) nullptr;
    };

    /** The names in order, the current one marked with a star. */
    const auto listed = [&w]
    {
        juce::StringArray names;

        for (int i = 0; i < w.getNumViewSets(); ++i)
            names.add ((i == w.getCurrentViewSetIndex() ? "*" : "") + w.getViewSet (i)->getName());

        return names.joinIntoString ("|");
    };

    // A step is a label for failures, the operation, the expected list with its star, and the
    // expected messages in order.
    struct Step { const char* what; std::function<void()> run; const char* list; juce::StringArray messages; };
    // The steps share one manager and build on each other, so they cannot be reordered or left out
    // alone. For example, 99 in the second move means the end of the list. Removing "View Set 2"
    // at index 1 recalls index 0, and the last step names its set "View Set 3" because two sets
    // remain before it.
    const Step steps[] {
        { "add",                      [&] { w.addViewSet (false); },                         "*View Set 1|View Set 2",                          { "ViewSetAdded" } },
        { "add and recall",           [&] { w.addViewSet (true); },                          "View Set 1|View Set 2|*View Set 3",               { "ViewSetRecalled", "ViewSetAdded" } },
        { "rename",                   [&] { w.renameViewSet (w.getViewSet (0), "Stage"); },  "Stage|View Set 2|*View Set 3",                    { "ViewSetRename" } },
        { "duplicate",                [&] { w.duplicateViewSet (byName ("Stage")); },        "Stage|View Set 2|View Set 3|*Stage Copy",         { "ViewSetAdded", "ViewSetRecalled" } },
        { "move to the front",        [&] { w.moveViewSet (byName ("Stage Copy"), 0); },     "*Stage Copy|Stage|View Set 2|View Set 3",         {} },
        { "move beyond the end",      [&] { w.moveViewSet (byName ("Stage Copy"), 99); },    "Stage|View Set 2|View Set 3|*Stage Copy",         {} },
        { "recall by id",             [&] { w.recallViewSetById (byName ("View Set 2")->getId()); }, "Stage|*View Set 2|View Set 3|Stage Copy", { "ViewSetRecalled" } },
        { "recall an unknown id",     [&] { w.recallViewSetById (424242); },                 "Stage|*View Set 2|View Set 3|Stage Copy",         {} },
        { "remove the current",       [&] { w.removeViewSet (byName ("View Set 2")); },      "*Stage|View Set 3|Stage Copy",                    { "ViewSetRecalled", "ViewSetRemoved" } },
        { "remove another",           [&] { w.removeViewSet (byName ("View Set 3")); },      "*Stage|Stage Copy",                               { "ViewSetRemoved" } },
        { "the command adds one",     [&] { w.perform (juce::ApplicationCommandTarget::InvocationInfo (PluginWindowManager::addViewSetCommand)); },
                                                                                             "Stage|Stage Copy|*View Set 3",                    { "ViewSetRecalled", "ViewSetAdded" } },
    };

    for (const auto& step : steps)
    {
        step.run();
        // The list is checked before take() pumps the queue: the change itself is immediate and
        // only the messages arrive later.
        EXPECT_EQ (listed(), step.list) << step.what;
        EXPECT_EQ (actions.take(), step.messages) << step.what;
    }

    // Saved and restored into a fresh manager: the same names, ids and order.
    juce::ValueTree stored ("WindowManager");
    w.saveToValueTree (stored);
    PluginWindowManager restored (f.model.get(), *f.model->getContext().settings);
    restored.addViewSet (false);
    restored.recallViewSet (0);
    restored.restoreFromValueTree (stored);

    // An assertion that stops the test, because the loop uses the indices of one manager on the
    // other.
    ASSERT_EQ (restored.getNumViewSets(), w.getNumViewSets());

    for (int i = 0; i < w.getNumViewSets(); ++i)
    {
        EXPECT_EQ (restored.getViewSet (i)->getName(), w.getViewSet (i)->getName());
        EXPECT_EQ (restored.getViewSet (i)->getId(), w.getViewSet (i)->getId());
    }
}

TEST (PluginWindowManager, AStoredViewSetIsRecalledByItsIdOrRebuiltAsANewSet)
{
    WindowManagerFixture f;
    auto& w = f.windows;
    auto one = windowTestPlugin (*f.model, 200001);
    auto two = windowTestPlugin (*f.model, 200002);
    WindowTestActions actions (w);

    // The first set shows 200001 and the second, made next, shows 200002. Which window is open
    // thus tells which set is current.
    w.showWindow (200001, false);
    auto* band = w.addViewSet (true);
    w.renameViewSet (band, "Band");
    w.showWindow (200002, false);
    juce::ValueTree stored ("storedViewSet");
    band->saveToValueTree (stored);
    // The id is kept separately because the set itself is removed further down and its pointer
    // must not be used after that.
    const auto bandId = band->getId();

    // Existing: recalled, and it takes the stored name and windows back.
    w.recallViewSet (0);
    // The name and the hidden flag are moved away from what was stored, so the checks can see that
    // the recall put both back.
    w.renameViewSet (band, "Renamed");
    band->findItem (200002)->setHidden (true);
    actions.take();

    EXPECT_EQ (w.recallStoredViewSet (bandId, stored), band);
    EXPECT_EQ (w.getCurrentViewSet(), band);
    EXPECT_EQ (band->getName(), "Band");
    EXPECT_TRUE (w.isWindowOpen (200002));
    // Taking the stored name back is not reported as a rename; the recall is the only message.
    EXPECT_EQ (actions.take(), juce::StringArray ("ViewSetRecalled"));

    // Gone: a new set with the stored id, name and windows, made current; the others keep theirs.
    w.recallViewSet (0);
    // The first set is current at this point, so removing the other one changes neither the
    // current set nor its windows.
    w.removeViewSet (band);
    actions.take();
    auto* first = w.getViewSet (0);

    // The id is no longer in the list, so a set is built from the stored tree. From here on the
    // old pointer is invalid, and the test compares with the id kept earlier.
    auto* rebuilt = w.recallStoredViewSet (bandId, stored);
    ASSERT_NE (rebuilt, nullptr);
    EXPECT_EQ (w.getNumViewSets(), 2);
    EXPECT_EQ (w.getCurrentViewSet(), rebuilt);
    EXPECT_EQ (rebuilt->getId(), bandId);
    EXPECT_EQ (rebuilt->getName(), "Band");
    EXPECT_TRUE (w.isWindowOpen (200002));
    EXPECT_FALSE (w.isWindowOpen (200001));
    // The first set keeps its id, its name and its item: the stored form went into a set of its
    // own and did not overwrite the one that was current.
    EXPECT_EQ (first->getId(), 1);
    EXPECT_EQ (first->getName(), "View Set 1");
    EXPECT_NE (first->findItem (200001), nullptr);
    EXPECT_EQ (actions.take(), juce::StringArray ({ "ViewSetAdded", "ViewSetRecalled" }));

    // Nothing stored: nothing changes.
    for (const auto& empty : { juce::ValueTree(), juce::ValueTree ("storedViewSet") })
    {
        // Both forms of empty are refused, an invalid tree and one of the right type without
        // properties. The result is null and the current set stays.
        EXPECT_EQ (w.recallStoredViewSet (-1, empty), nullptr);
        EXPECT_EQ (w.getNumViewSets(), 2);
        EXPECT_EQ (w.getCurrentViewSet(), rebuilt);
        EXPECT_EQ (rebuilt->getName(), "Band");
    }
}

TEST (PluginWindowManager, TheProcessorMenuIsAChainsSettingsOrAPluginsMenuAndNothingElse)
{
    WindowManagerFixture f;
    auto plugin = windowTestPlugin (*f.model, 200001);
    // A chain has a processor id from the same model as the plug-ins, so showProcessorMenu has to
    // find out from the id which of the two it was given.
    auto chain = f.model->getProcessorManager()->getChainManager()->createChain ("Keys", false, {}, false, nullptr);

    int settingsShown = 0;
    juce::String settingsOf;
    auto& chains = *f.model->getProcessorManager()->getChainManager();
    // The callback stands in for the real dialog and records what it was asked to show. It holds
    // references to the two locals above, so it has to be taken out before they go.
    chains.setSettingsDialog ([&] (const ProcessorChain::ChainSettings& initial, int mode,
                                   std::function<void (ProcessorChain::ChainSettings)>)
    {
        ++settingsShown;
        settingsOf = initial.chainName + (mode == 0 ? " (edit)" : " (new)");
    });

    auto& prompts = velunor::test::ScriptedPrompts::current();
    juce::StringArray menuItems;
    prompts.onMenu = [&menuItems] (const juce::PopupMenu& menu)
    {
        // The iterator visits the top level of the menu only, since JUCE does not enter submenus
        // unless asked to.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            menuItems.add (it.getItem().text);
    };

    juce::Component target;
    // The answer is queued before the call, because the prompt is answered while the menu is being
    // shown.
    prompts.expectMenuItem (0);
    f.windows.showProcessorMenu (200001, &target);
    EXPECT_TRUE (menuItems.contains ("Show buttons in plugin window"));
    EXPECT_EQ (settingsShown, 0);

    f.windows.showProcessorMenu (chain->getProcessorId(), &target);
    // A chain opens its settings dialog directly, in mode 0, which the callback above notes as
    // "(edit)".
    EXPECT_EQ (settingsShown, 1);
    EXPECT_EQ (settingsOf, "Keys (edit)");

    const auto menusBefore = prompts.countOf (ModalPrompts::Kind::popupMenu);
    // Id 0 and an id that belongs to nothing both end without a menu or a dialog, the second also
    // without a target component.
    f.windows.showProcessorMenu (0, &target);
    f.windows.showProcessorMenu (987654, nullptr);
    EXPECT_EQ (prompts.countOf (ModalPrompts::Kind::popupMenu), menusBefore);
    EXPECT_EQ (settingsShown, 1);

    // This drops the callback while settingsShown and settingsOf still exist. The fixture's model
    // is declared earlier and so outlives them.
    chains.setSettingsDialog (nullptr);
}

TEST (PluginWindowManager, AThumbnailIsReadFromThePluginsPictureFileOnlyWhenItIsAPicture)
{
    // A width of 0 stands for a case that must give no picture.
    struct Case { const char* name; std::function<void (const juce::File&)> write; int width; };
    const Case cases[] = {
        { "no file",         [] (const juce::File&) {},                                          0 },
        { "a PNG",           [] (const juce::File& f)
                             {
                                 juce::Image image (juce::Image::RGB, 64, 48, true);
                                 // The stream is local to the lambda, so its destructor flushes
                                 // and closes the file before the thumbnail is read.
                                 juce::FileOutputStream out (f);
                                 juce::PNGImageFormat().writeImageToStream (image, out);
                             },                                                                  64 },
        { "text",            [] (const juce::File& f) { f.replaceWithText ("not a picture"); },   0 },
        { "a folder",        [] (const juce::File& f) { f.createDirectory(); },                  0 },
    };

    int n = 0;

    for (const auto& c : cases)
    {
        juce::PluginDescription type;
        type.manufacturerName = "Thumb";
        // The running number gives each case a type of its own, from "Case 1" on.
        type.name = type.descriptiveName = "Case " + juce::String (++n);
        const auto file = PluginDatabaseController::getThumbnailFile (type);
        c.write (file);

        const auto image = PluginWindowManager::loadThumbnailImage (type);
        // JUCE reports a width of 0 for an invalid image, so the width can be checked in the
        // failing cases too.
        EXPECT_EQ (image.isValid(), c.width > 0) << c.name;
        EXPECT_EQ (image.getWidth(), c.width) << c.name;
    }
}
