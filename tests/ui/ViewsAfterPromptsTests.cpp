// The views' synchronous prompts (menus, boxes, name prompts, file choosers) while the program
// runs on: for each call site, the scripted answer comes only after the page that asked (or the
// list, cue, processor or view set it edits) was deleted, as a cue-list change, a backup's sync
// or a remote command does while a real prompt waits. The answer must then change nothing and
// touch nothing that went (the AddressSanitizer copy of these tests sees every such access).
#include <gtest/gtest.h>

#include "app/ApplicationGlobals.h"
#include "app/UiComponent.h"
#include "app/Workspace.h"
#include "app/WorkspaceManager.h"
#include "app/widgets/FolderItem.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "control/MidiHandler.h"
#include "control/MidiInputDevice.h"
#include "control/OSCcontroller.h"
#include "control/ProgramActionControl.h"
#include "control/VnControl.h"
#include "cues/AudioCue.h"
#include "cues/CommentCue.h"
#include "cues/CueGroup.h"
#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "cues/MidiRouteCue.h"
#include "cues/MidiSendCue.h"
#include "engine/AudioCueTestFiles.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManagerTestHelpers.h"
#include "model/SnapshotListBase.h"
#include "model/ViewSet.h"
#include "project/ApiController.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestPlugins.h"
#include "ui/controllers/ControlEditor.h"
#include "ui/controllers/ControllerEditor.h"
#include "ui/controllers/ControllerMapListComp.h"
#include "ui/controllers/ControllersList.h"
#include "ui/controllers/ControllersView.h"
#include "ui/cues/AudioCueSourceEditor.h"
#include "ui/cues/CueListComponent.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CueListUiItem.h"
#include "ui/cues/MidiRouteEditor.h"
#include "ui/cues/MidiSendCueEditor.h"
#include "ui/options/AudioChannelOptionsComp.h"
#include "ui/options/MidiOptionsComponent.h"
#include "ui/panels/CueListPanel.h"
#include "ui/panels/GlobalSnapshotFilterEditor.h"
#include "ui/panels/GlobalSnapshotTree.h"
#include "ui/panels/PluginNavigatorList.h"
#include "ui/panels/ViewSetBar.h"
#include "ui/panels/ViewSetGrid.h"
#include "ui/panels/WorkspacePanel.h"
#include "ui/plugins/MidiModifiersTab.h"
#include "ui/plugins/PluginManagerComp.h"
#include "ui/plugins/PluginMidiRoutingEditor.h"
#include "ui/plugins/PluginPatchComponent.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/plugins/ProcessorSnapshotComp.h"
#include "ui/routing/GraphView.h"
#include "ui/routing/MultipleChainsSelector.h"
#include "ui/routing/NodeBase.h"
#include "ui/routing/WireView.h"

#include <functional>
#include <memory>
#include <optional>

using velunor::test::ScriptedPrompts;
using velunor::test::pumpPostedMessages;
using velunor::test::pumpUntil;
using Kind = ModalPrompts::Kind;

namespace
{
    /** The model root as the main window makes it (with its model interface), a plug-in of the
        test gain and, on demand, the main content (which the global snapshots, view sets and
        workspaces need). */
    struct PromptCallerRig : velunor::test::ManagerFixture
    {
        // The setting is written before a site can add a plug-in, so it holds for each one that
        // addGain creates.
        PromptCallerRig()
        {
            if (auto* settings = model->getSettings())
                settings->setValue ("OpenPluginWindowWhenAdded", false);
        }

        ~PromptCallerRig()
        {
            // Takes the main content down while the API controller, the two setters below and the
            // model in the base class still exist.
            ui.reset();
        }

        // Builds the main content on the first call and returns the same object afterwards. Sites
        // that need the global snapshots call it just for this effect, before they ask the model
        // for the list.
        UiComponent& content()
        {
            if (ui == nullptr)
                ui = std::make_unique<UiComponent> (model.get());

            return *ui;
        }

        // Scans the test gain, creates it and names it. The result is null when creation fails.
        // The caller's pointer shares ownership, so a site that wants the plug-in really freed has
        // to reset its own copy before the removal.
        std::shared_ptr<PluginContainer> addGain (const juce::String& name)
        {
            auto plugin = create (scan (velunor::test::TestPlugins::testGain()));

            if (plugin != nullptr)
                plugin->setName (name, false);

            return plugin;
        }

        /** Removes a processor as the model does when a sync or a remote command removes it. */
        void removeProcessor (int processorId) const    { manager().removePluginById (processorId); }

        CueListManager& lists() const                   { return *model->getCueListManager(); }

        // Declared before the two setters, which hold its address. Members are destroyed in
        // reverse order, so both pointers get their former values back before this object goes.
        ApiController api { model };
        const juce::ScopedValueSetter<ApiController*> apiSet { appApiController, &api };
        const juce::ScopedValueSetter<ApiController*> apiInContext { model->getContext().remoteApi, &api };
        // Declared last, so it depends on nothing that is destroyed before it. It stays null until
        // content() is called.
        std::unique_ptr<UiComponent> ui;
    };

    /** A mouse press on a component as the mouse delivers it (right button for a menu). */
    juce::MouseEvent pressOn (juce::Component& target, bool rightButton = false)
    {
        // The modifiers carry just the one button, which is how a handler tells a menu click from
        // a plain one.
        const auto mods = rightButton ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)
                                      : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
        const juce::Point<float> at (5.0f, 5.0f);
        // The target is both the event's component and its original component. A site can
        // therefore call a page's handler with one of the page's labels as target, and the page
        // sees a click on that label.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, juce::MouseInputSource::defaultPressure,
                                 0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time::getCurrentTime(), at,
                                 juce::Time::getCurrentTime(), 1, false);
    }

    /** Clicks a button as the user does (the click is a posted message) and lets it arrive. */
    void clickButton (juce::Button& button)
    {
        // triggerClick only posts the click, so the handler and its prompt run inside the pump.
        // The button may be deleted there, and for that reason it is not used afterwards.
        button.triggerClick();
        EXPECT_TRUE (pumpPostedMessages());
    }

    /** The first child anywhere below the component with that component id or name. */
    template <typename Type = juce::Component>
    Type* findChild (juce::Component& parent, const juce::String& idOrName)
    {
        // Searches depth first and returns the first match in child order, or null when there is
        // none.
        for (auto* child : parent.getChildren())
        {
            // A child with the right name but another type does not end the search; it goes on
            // below that child and then among its siblings.
            if (child->getComponentID() == idOrName || child->getName() == idOrName)
                if (auto* typed = dynamic_cast<Type*> (child))
                    return typed;

            if (auto* found = findChild<Type> (*child, idOrName))
                return found;
        }

        return nullptr;
    }

    /** One call site: run builds what it needs on a fresh rig, scripts the answer with what goes
        while the prompt waits, asks, and checks that the answer changed nothing. */
    struct PromptSite
    {
        const char* site;
        // Gets a new rig for each site and the prompt script that all sites share, so a site has
        // to use up what it scripts.
        std::function<void (PromptCallerRig&, ScriptedPrompts&)> run;
    };

    // Runs the sites one after another, each on its own rig. An ASSERT that fails inside a site
    // leaves just that site's lambda, so the checks below and the remaining sites still run.
    void runPromptSites (const std::vector<PromptSite>& sites)
    {
        for (const auto& s : sites)
        {
            // Adds the site's description to any failure, since the line number alone may belong
            // to a helper shared by many sites.
            SCOPED_TRACE (s.site);
            auto& prompts = ScriptedPrompts::current();

            {
                PromptCallerRig rig;
                s.run (rig, prompts);
                // Delivers messages that the answered prompt left behind while the rig still
                // exists. A late callback that uses a deleted page would run here.
                EXPECT_TRUE (pumpPostedMessages());
            }

            // Checked after the rig is gone, so a prompt raised during its destruction counts as
            // well.
            EXPECT_EQ (prompts.numUnanswered(), 0);
            // Fails when the deletion scripted with whileNextPromptWaits did not run. Without this
            // check a site whose prompt did not appear would pass without having tested anything.
            EXPECT_FALSE (prompts.isWaitingForAPrompt()) << "no prompt came while it waited";
        }
    }

    /** A cue list holding a group with the cue. */
    CueList& listWith (PromptCallerRig& rig, Cue* cue)
    {
        auto& list = *rig.lists().addCueList();
        auto* group = new CueGroup();
        list.insertCue (group, -1, true);
        group->insertCue (cue, -1, true);
        return list;
    }

    /** Deletes a cue as a change of its list does. */
    void deleteCue (Cue* cue)
    {
        // A cue without a parent is left alone. The true asks removeCue to delete the cue and not
        // just take it out.
        if (auto* parent = cue->getParent())
            parent->removeCue (cue, true);
    }
}

//==============================================================================
TEST (ViewsAfterPrompts, CuePagesAndTheCueTreeTouchNothingThatWentWhileTheyAsked)
{
    const auto audioFile = velunor::test::makeAudioFile ({ "promptTone", "wav", 48000.0, 1.0, "sine", 440.0, { 0.5 } });
    // Stops the test before any site runs, because the sites with a file chooser would prove
    // nothing without the file.
    ASSERT_TRUE (audioFile.existsAsFile());

    runPromptSites ({
        { "audio cue Source page: the page goes while the chooser is open, the file still reaches the cue",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto* cue = new AudioCue();
              listWith (rig, cue);
              // Tells whether the cue survived without touching it, so a cue wrongly deleted along
              // with its page shows up as a failed check and not as a stray access.
              const juce::WeakReference<Cue> watched (cue);
              auto page = std::make_unique<AudioCueSourceEditor> (cue, *rig.model);
              // Fetched while the page exists. Once the prompt has been answered this reference is
              // dangling, so nothing below uses it.
              auto& fileButton = page->getFileButton();
              // Registers what happens while the prompt is open; the answer is scripted next. Both
              // have to be in place before the click, because the click does not return until the
              // prompt is answered.
              prompts.whileNextPromptWaits ([&] { page.reset(); });
              prompts.expectFile (Kind::openFile, audioFile);
              clickButton (fileButton);
              // A null page shows that the deletion ran during the prompt, so the file below was
              // set without the page.
              EXPECT_EQ (page, nullptr);
              ASSERT_NE (watched.get(), nullptr);
              EXPECT_EQ (cue->getFile(), audioFile);
          } },

        { "audio cue Source page: the cue goes while the chooser is open",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto* cue = new AudioCue();
              listWith (rig, cue);
              AudioCueSourceEditor page (cue, *rig.model);
              prompts.whileNextPromptWaits ([&] { deleteCue (cue); });
              prompts.expectFile (Kind::openFile, audioFile);
              clickButton (page.getFileButton());
              // The page outlives its cue here and has to notice that, so that it no longer hands
              // out a pointer to the deleted cue.
              EXPECT_EQ (page.getCue(), nullptr);
          } },

        { "MIDI routing cue page: input, output and channel menus after the page went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto target = rig.addGain ("Target");
              auto source = rig.addGain ("Source");
              // The raw pointer is kept just to read the device id for the scripted menu choice.
              auto* keys = rig.model->getMidiHandler()->addInputDevice (-1, -1, "Keys", true).get();
              auto* cue = new MidiRouteCue();
              listWith (rig, cue);
              cue->setPluginId (target->getProcessorId(), false);

              for (auto menu : { 0, 1, 2 })
              {
                  // Each menu deletes its page, so each turn needs a new one for the same cue.
                  auto page = std::make_unique<MidiRouteEditor> (cue, *rig.model);
                  auto& label = menu == 0 ? page->getInputLabel() : menu == 1 ? page->getOutputLabel() : page->getChannelLabel();
                  prompts.whileNextPromptWaits ([&] { page.reset(); });
                  // The scripted item matches the menu: a device id for the input, a processor id
                  // for the output and 5 for the channel. Each would change the cue's routing if
                  // it were still applied.
                  prompts.expectMenuItem (menu == 0 ? keys->getDeviceId() : menu == 1 ? source->getProcessorId() : 5);
                  // The cast reaches the handler through the public juce::Component interface, and
                  // the event names the label, so the page opens that label's menu.
                  static_cast<juce::Component&> (*page).mouseDown (pressOn (label));
                  EXPECT_EQ (page, nullptr);
              }

              // Checked once after all three menus, so a change made by any of them would still
              // show here.
              EXPECT_EQ (cue->getMidiPatch().getNumOutputPoints(), 0) << "nothing connected";
              EXPECT_TRUE (cue->getMidiProperties().isChannelEnabled (ProcessorMidiProperties::allChannels)) << "still all channels";
          } },

        { "MIDI send cue page: the output menu after the page went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto* cue = new MidiSendCue();
              listWith (rig, cue);
              auto page = std::make_unique<MidiSendCueEditor> (cue, *rig.model);
              auto* output = findChild<juce::Label> (*page, "labelMidiOutput");
              ASSERT_NE (output, nullptr);
              prompts.whileNextPromptWaits ([&] { page.reset(); });
              prompts.expectMenuItem (-1);
              // Gives the cue a known output that differs from the scripted choice of -1. If the
              // late answer were applied, the 12 below would be gone.
              cue->setOutputId (12);
              static_cast<juce::Component&> (*page).mouseDown (pressOn (*output));
              EXPECT_EQ (cue->getOutputId(), 12);
          } },

        { "cue tree: deleting the selected cues after the tree went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto* cue = new CommentCue();
              auto& list = listWith (rig, cue);
              // The view takes the program's commands from the main content, so content() is built
              // here if it was not before.
              auto view = std::make_unique<CueListComponent> (&rig.lists(), rig.model.get(), rig.content().getViewContext().commands);
              view->setCueList (&list);
              auto& tree = view->getTree();
              auto* row = tree.findItemForCue (cue);
              ASSERT_NE (row, nullptr);
              // The deletion works on the selection, so the row is selected first; the second true
              // deselects all other rows.
              row->setSelected (true, true);
              prompts.whileNextPromptWaits ([&] { view.reset(); });
              prompts.expectOk();
              // The tree is destroyed while this call is still on the stack. When the prompt
              // returns, the call may not touch its own members, and the test reads just the list
              // afterwards.
              tree.deleteSelectedCues();
              EXPECT_EQ (list.getNumCues(), 1);
              EXPECT_EQ (list.getCue (0)->getNumCues(), 1) << "the cue stays";
          } },

        { "cue tree: deleting the selected cues after their list went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto* cue = new CommentCue();
              auto& list = listWith (rig, cue);
              CueListComponent view (&rig.lists(), rig.model.get(), rig.content().getViewContext().commands);
              view.setCueList (&list);
              view.getTree().findItemForCue (cue)->setSelected (true, true);
              // The view stays and its list goes, together with the selected cue. The answer OK
              // then refers to rows whose cues no longer exist.
              prompts.whileNextPromptWaits ([&] { rig.lists().removeCueList (&list); });
              prompts.expectOk();
              view.getTree().deleteSelectedCues();
              // The count is 0 because of the removal during the prompt. The list reference is
              // dangling by now and is not used.
              EXPECT_EQ (rig.lists().getNumCueLists(), 0);
          } },

        { "cue tree: the row menu's \"Remove Cue\" after the tree went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto* cue = new CommentCue();
              auto& list = listWith (rig, cue);
              auto view = std::make_unique<CueListComponent> (&rig.lists(), rig.model.get(), rig.content().getViewContext().commands);
              view->setCueList (&list);
              auto* row = view->getTree().findItemForCue (cue);
              ASSERT_NE (row, nullptr);
              row->setSelected (true, true);
              prompts.whileNextPromptWaits ([&] { view.reset(); });
              prompts.expectMenuItem (2);
              // A separate component serves as the event's target so that the event stays valid
              // after the view is deleted.
              juce::Component clicked;
              static_cast<juce::TreeViewItem&> (*row).itemClicked (pressOn (clicked, true));
              // The row is deleted together with the tree while its own itemClicked is running.
              // The cue has to remain although the removal was chosen.
              EXPECT_EQ (list.getCue (0)->getNumCues(), 1);
          } },

        { "cue tree: the rename box after the cue went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto* cue = new CommentCue();
              auto& list = listWith (rig, cue);
              CueListComponent view (&rig.lists(), rig.model.get(), rig.content().getViewContext().commands);
              view.setCueList (&list);
              auto* row = view.getTree().findItemForCue (cue);
              ASSERT_NE (row, nullptr);
              prompts.expectMenuItem (1);
              // Two prompts follow each other here. The outer function runs while the menu is open
              // and does nothing but register the inner one, which then deletes the cue while the
              // rename box waits.
              prompts.whileNextPromptWaits ([&] { prompts.whileNextPromptWaits ([&] { deleteCue (cue); }); });
              prompts.expectName ("Renamed");
              static_cast<juce::TreeViewItem&> (*row).itemClicked (pressOn (view, true));
              // The group is empty because deleteCue removed the cue; the new name no longer has a
              // cue to go to.
              EXPECT_EQ (list.getCue (0)->getNumCues(), 0);
          } },

        { "cue lists panel: renaming a list after the panel went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              rig.lists().addCueList();
              auto panel = std::make_unique<CueListPanel> (rig.model.get(), &rig.lists(), nullptr, rig.content().getViewContext().commands);
              auto* rename = findChild<juce::Button> (*panel, "renameButton");
              ASSERT_NE (rename, nullptr);
              // The rename button acts on the selected row, so the list has to be selected before
              // the click.
              panel->getListBox().selectRow (0);
              prompts.whileNextPromptWaits ([&] { panel.reset(); });
              // This answer is meant to take effect: the list still exists, so the rename may not
              // depend on the panel that asked.
              prompts.expectName ("Encore");
              clickButton (*rename);
              EXPECT_EQ (rig.lists().getCueList (0)->getName(), "Encore") << "the list is renamed all the same";
          } },

        { "cue list manager: renaming a list that went while the box was open",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto* list = rig.lists().addCueList();
              prompts.whileNextPromptWaits ([&] { rig.lists().removeCueList (list); });
              prompts.expectName ("Encore");
              // The list is named by index, and that index is no longer valid when the answer
              // arrives. The manager has to recognise the list itself and not look up position 0
              // again.
              rig.lists().renameCueList (0);
              EXPECT_EQ (rig.lists().getNumCueLists(), 0);
          } },
    });
}

//==============================================================================
TEST (ViewsAfterPrompts, ControllerViewsTouchNothingThatWentWhileTheyAsked)
{
    /** An OSC controller with one knob, shown in the controllers view. */
    struct ControllerSetup
    {
        explicit ControllerSetup (PromptCallerRig& rig)
            : manager (*rig.model->getControllerManager())
        {
            rig.content();   // the program's commands are a controllable of the main content
            auto made = std::make_unique<OSCcontroller> (&manager);
            // The raw pointer is taken before ownership moves to the manager. It stays usable for
            // as long as the controller remains there.
            controller = made.get();
            controller->setName ("Tablet");
            manager.addController (std::move (made));
            // The control is created before the view, so the editor has something to show as soon
            // as the controller is set.
            knob = controller->createControl (VnControl::knob);
            view = std::make_unique<ControllersView> (manager, *rig.model, rig.content().getViewContext().commands);
            view->getControllerEditor().setController (controller);
            // Lets messages posted while the view was built arrive before a site scripts its
            // prompt. It is an EXPECT because the ASSERT macros cannot be used in a constructor.
            EXPECT_TRUE (pumpPostedMessages());
        }

        ControllerManager& manager;
        VnController* controller = nullptr;
        VnControl* knob = nullptr;
        // Sites reset this pointer while a prompt waits. The manager, the controller and the knob
        // stay, so their counts can still be checked.
        std::unique_ptr<ControllersView> view;
    };

    runPromptSites ({
        { "controller map list: deleting a map after the list went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& manager = *rig.model->getControllerManager();
              manager.addNewMap();
              // Taken after the new map was added, so maps - 1 is the row of that map.
              const auto maps = manager.getNumMaps();
              auto list = std::make_unique<ControllerMapListComp> (manager, rig.content().getViewContext().commands);
              // Refreshes the rows first, so that the new map's row exists when it is selected.
              list->getListBox().updateContent();
              list->getListBox().selectRow (maps - 1);
              auto* deleteButton = list->findButton ("deleteButton");
              prompts.whileNextPromptWaits ([&] { list.reset(); });
              prompts.expectOk();
              clickButton (*deleteButton);
              // The answer was OK, yet the map has to stay, because the list that asked was gone
              // before the answer came.
              EXPECT_EQ (manager.getNumMaps(), maps);
          } },

        { "control editor: removing the control after the view went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              ControllerSetup setup (rig);
              // Makes sure that the editor shows the knob, since the delete button refers to the
              // control being shown.
              ASSERT_EQ (setup.view->getControllerEditor().getControlEditor().getControl(), setup.knob);
              auto& deleteButton = setup.view->getControllerEditor().getControlEditor().getDeleteButton();
              prompts.whileNextPromptWaits ([&] { setup.view.reset(); });
              prompts.expectOk();
              clickButton (deleteButton);
              // The controller belongs to the manager and outlives the view, so the control can
              // still be counted.
              EXPECT_EQ (setup.controller->getNumControls(), 1);
          } },

        { "control editor: removing a control that went while the question was open",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              ControllerSetup setup (rig);
              // With a second control the count tells the outcomes apart: the removal during the
              // prompt leaves 1, and a second removal caused by the answer would leave 0.
              setup.controller->createControl (VnControl::fader);
              // Sets the controller again after the fader was added; the next check confirms that
              // the knob is still the control shown.
              setup.view->getControllerEditor().setController (setup.controller);
              auto& editor = setup.view->getControllerEditor().getControlEditor();
              ASSERT_EQ (editor.getControl(), setup.knob);
              prompts.whileNextPromptWaits ([&] { setup.controller->removeControl (setup.knob); });
              prompts.expectOk();
              clickButton (editor.getDeleteButton());
              EXPECT_EQ (setup.controller->getNumControls(), 1) << "the other control stays";
          } },

        { "controller editor: \"Clear Mapping\" after the view went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              ControllerSetup setup (rig);
              auto* map = setup.manager.getActiveMap();
              ASSERT_NE (map, nullptr);
              // Gives the active map one assignment for the knob, so that the scripted choice has
              // something it could clear.
              ASSERT_NE (map->addAssignment (setup.knob, ProgramActionControl::controllableIdText,
                                             ProgramActionControl::firstViewSetParameterId), nullptr);
              auto& editor = setup.view->getControllerEditor();
              // Switched on before the row is clicked, because the mapping menu belongs to this
              // mode.
              editor.setMappingMode (true);
              prompts.whileNextPromptWaits ([&] { setup.view.reset(); });
              prompts.expectMenuItem (1);
              juce::Component clicked;
              // The editor is destroyed with the view during this call, so what follows checks
              // just the map, which the view does not own.
              editor.listBoxItemClicked (0, pressOn (clicked, true));
              EXPECT_EQ (map->getNumAssignments(), 1);
          } },

        { "controllers strip: \"Remove controller\" after the view went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              ControllerSetup setup (rig);
              auto& strip = setup.view->getControllersList();
              ASSERT_GT (strip.getNumButtons(), 0);
              // The button is part of the view. Its mouse handler is still running when the view
              // goes, and the controller has to stay even though its removal was chosen.
              auto* button = strip.getButton (0);
              prompts.whileNextPromptWaits ([&] { setup.view.reset(); });
              prompts.expectMenuItem (1);
              static_cast<juce::Component&> (*button).mouseDown (pressOn (*button, true));
              EXPECT_EQ (setup.manager.getNumControllers(), 1);
          } },

        { "controller map list: renaming a map that went while the box was open",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& manager = *rig.model->getControllerManager();
              auto* map = manager.addNewMap();
              const auto index = manager.indexOfMap (map);
              // The map goes while the name box is open, so the index passed to renameMap may then
              // name another map or none. This site has no check of its own; a stray access or an
              // unused script makes it fail.
              prompts.whileNextPromptWaits ([&] { manager.removeMap (index); });
              prompts.expectName ("Renamed");
              manager.renameMap (index);
          } },
    });
}

//==============================================================================
TEST (ViewsAfterPrompts, OptionsAndRoutingViewsTouchNothingThatWentWhileTheyAsked)
{
    const auto folder = velunor::test::TestEnvironment::getScratchFolder().getChildFile ("prompt-callers");
    folder.createDirectory();

    runPromptSites ({
        { "audio channels page: saving and loading the setup after the page went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& core = *rig.model->getAudioCore();
              const auto stored = folder.getChildFile ("stored.xml");
              // Writes a real setup file, so the load button gets something that could be read and
              // the site does not pass just because the file is missing.
              ASSERT_TRUE (core.exportIODeviceProperties (stored));

              for (auto* button : { "saveChannelsButton", "loadChannelsButton" })
              {
                  // Adds the button's name to failures, as both turns run the same lines.
                  SCOPED_TRACE (button);
                  auto page = std::make_unique<AudioChannelOptionsComp> (core);
                  auto* clicked = findChild<juce::Button> (*page, button);
                  ASSERT_NE (clicked, nullptr);
                  const bool save = juce::String (button).startsWith ("save");
                  prompts.whileNextPromptWaits ([&] { page.reset(); });
                  // The kind of chooser and its answer have to match the button: a new file for
                  // saving, the stored file for loading.
                  prompts.expectFile (save ? Kind::saveFile : Kind::openFile, save ? folder.getChildFile ("new.xml") : stored);
                  clickButton (*clicked);
                  EXPECT_EQ (page, nullptr);
              }

              // A save that went ahead after the page was deleted would have created this file.
              EXPECT_FALSE (folder.getChildFile ("new.xml").exists());
          } },

        { "MIDI devices page: loading the default devices after the page went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& midi = *rig.model->getMidiHandler();
              // Stored before the extra device is added. The defaults therefore lack Keys, and
              // restoring them would change the number of devices.
              midi.saveDefaultSetupFile();
              midi.addInputDevice (-1, -1, "Keys", true);
              // Counted with Keys included. The same number at the end shows that the OK did not
              // restore the defaults.
              const auto devices = midi.getInputDeviceList().getNumDevices();
              auto page = std::make_unique<MidiOptionsComponent> (midi);
              auto* restore = findChild<juce::Button> (*page, "RestoreDefaultButton");
              ASSERT_NE (restore, nullptr);
              prompts.whileNextPromptWaits ([&] { page.reset(); });
              prompts.expectOk();
              clickButton (*restore);
              EXPECT_EQ (midi.getInputDeviceList().getNumDevices(), devices);
          } },

        { "wire view: the background menu and a node's menu after the view went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& windows = rig.content().getPluginWindowManager();
              auto plugin = rig.addGain ("Gain");

              for (auto onNode : { false, true })
              {
                  auto view = std::make_unique<WireView> (*rig.model, windows, rig.content().getViewContext().commands,
                                                          rig.content().getViewContext().settings);
                  // Gives the view an area to lay out the graph before its nodes are updated.
                  view->setSize (1200, 760);
                  auto& graph = view->getGraphView();
                  // Creates the node components now, so that the lookup by processor id below can
                  // find the plug-in's node.
                  graph.updateNodes();
                  prompts.whileNextPromptWaits ([&] { view.reset(); });

                  if (onNode)
                  {
                      auto* node = graph.getNodeForId (plugin->getProcessorId());
                      ASSERT_NE (node, nullptr);
                      prompts.expectMenuItem (9001);
                      // A node opens its menu when the button goes down, while the background
                      // opens its menu when the button comes up. Each turn therefore calls the
                      // handler that matches.
                      node->mouseDown (pressOn (*node, true));
                  }
                  else
                  {
                      prompts.expectMenuItem (1);
                      static_cast<juce::Component&> (graph).mouseUp (pressOn (graph, true));
                  }

                  // The view, its graph and the node are gone while the handler that opened the
                  // menu returns through them.
                  EXPECT_EQ (view, nullptr);
              }
          } },

        { "multiple chains selector: the first input's menu after the selector went",
          [&] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto selector = std::make_unique<MultipleChainsSelector> (rig.model.get());
              auto& label = selector->getInputLabel();
              prompts.whileNextPromptWaits ([&] { selector.reset(); });
              prompts.expectMenuItem (-1);
              // The label lies inside the selector and goes with it, so after this call only the
              // pointer itself is checked.
              static_cast<juce::Component&> (*selector).mouseDown (pressOn (label));
              EXPECT_EQ (selector, nullptr);
          } },
    });
}

//==============================================================================
TEST (ViewsAfterPrompts, PanelsAndTheShellTouchNothingThatWentWhileTheyAsked)
{
    runPromptSites ({
        { "view-set bar: the menu, the rename box and the renumber box after the bar or the set went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& windows = rig.content().getPluginWindowManager();
              windows.addViewSet ("Second");
              // The rig starts with one view set, so the added one has index 1. The counts below
              // depend on this.
              ASSERT_EQ (windows.getNumViewSets(), 2);

              // Sends a right click on one of the bar's buttons to the bar itself. The button is
              // the event's target, which tells the bar which set is meant.
              const auto rightClickOn = [] (ViewSetBar& b, int index)
              {
                  auto* button = b.getViewSetButton (index);
                  ASSERT_NE (button, nullptr);
                  static_cast<juce::Component&> (b).mouseUp (pressOn (*button, true));
              };

              auto bar = std::make_unique<ViewSetBar> (windows, rig.content().getViewContext().commands);
              prompts.whileNextPromptWaits ([&] { bar.reset(); });
              prompts.expectMenuItem (3);
              rightClickOn (*bar, 1);
              // Item 3 was chosen with the bar already gone, so both sets have to remain.
              EXPECT_EQ (windows.getNumViewSets(), 2);

              // Both items open a second prompt after the menu, one for a name and one for a
              // number. The bar stays this time, and the set goes while the second prompt waits.
              for (auto item : { 1, 4 })
              {
                  ViewSetBar other (windows, rig.content().getViewContext().commands);
                  // Looked up anew in each turn, because the set of the previous turn was deleted.
                  auto* second = windows.getViewSet (1);
                  prompts.expectMenuItem (item);
                  prompts.whileNextPromptWaits ([&] { prompts.whileNextPromptWaits ([&] { windows.removeViewSet (second); }); });
                  // The text 1 suits both boxes, as a name and as a number, so one script serves
                  // both items.
                  prompts.expectName ("1");
                  rightClickOn (other, 1);
                  EXPECT_EQ (windows.getNumViewSets(), 1);
                  // Puts back the set that was just removed, so the next turn starts with two
                  // again.
                  windows.addViewSet ("Second");
              }
          } },

        { "view-set grid: the menu after the grid went, the rename box after the set went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& windows = rig.content().getPluginWindowManager();
              windows.addViewSet ("Second");
              auto grid = std::make_unique<ViewSetGrid> (windows);
              auto* button = grid->getGridButton (1);
              ASSERT_NE (button, nullptr);
              prompts.whileNextPromptWaits ([&] { grid.reset(); });
              prompts.expectMenuItem (3);
              // The grid goes while its own mouseUp is running, and its button, which is the
              // event's target, goes with it.
              static_cast<juce::Component&> (*grid).mouseUp (pressOn (*button, true));
              EXPECT_EQ (windows.getNumViewSets(), 2);

              ViewSetGrid other (windows);
              auto* second = windows.getViewSet (1);
              prompts.expectMenuItem (1);
              // The inner function is registered while the menu is open, so the set disappears at
              // the rename box and not already at the menu.
              prompts.whileNextPromptWaits ([&] { prompts.whileNextPromptWaits ([&] { windows.removeViewSet (second); }); });
              prompts.expectName ("Renamed");
              static_cast<juce::Component&> (other).mouseUp (pressOn (*other.getGridButton (1), true));
              // One set was removed by the scripted deletion. A different count would mean that
              // the late name had a further effect.
              EXPECT_EQ (windows.getNumViewSets(), 1);
          } },

        { "global snapshot tree: delete, the row menu and the folder after the tree or the snapshot went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              // Called for its effect: the global snapshot list needs the main content to exist.
              rig.content();
              auto& list = *rig.model->getGlobalSnapshotList();
              auto* verse = list.createSnapshot ("Verse");
              list.createSnapshot ("Chorus");

              auto tree = std::make_unique<GlobalSnapshotTree> (rig.model.get());
              tree->findRow (verse)->setSelected (true, true);
              prompts.whileNextPromptWaits ([&] { tree.reset(); });
              prompts.expectOk();
              tree->deleteSelectedSnapshots();
              // The OK came after the tree had been deleted, so both snapshots remain for the next
              // steps.
              EXPECT_EQ (list.getNumSnapshots(), 2);

              GlobalSnapshotTree other (rig.model.get());
              prompts.whileNextPromptWaits ([&] { list.deleteSnapshot (verse); });
              prompts.expectMenuItem (1);
              // The snapshot is passed as a raw pointer that is dangling once the menu returns.
              // The tree has to find out that it went without reading through it.
              other.showSnapshotMenu (nullptr, verse);
              EXPECT_EQ (list.getNumSnapshots(), 1);

              // With Verse gone, index 0 is now Chorus.
              auto* chorus = list.getSnapshot (0);
              prompts.expectMenuItem (6);
              // The menu item leads to a question, and the snapshot goes while that question
              // waits, so the OK refers to a snapshot that no longer exists.
              prompts.whileNextPromptWaits ([&] { prompts.whileNextPromptWaits ([&] { list.deleteSnapshot (chorus); }); });
              prompts.expectOk();
              other.showSnapshotMenu (nullptr, chorus);
              EXPECT_EQ (list.getNumSnapshots(), 0);

              auto third = std::make_unique<GlobalSnapshotTree> (rig.model.get());
              third->newFolder ("Folder");
              // No snapshots are left at this point, so the new folder is the first row.
              auto* folder = dynamic_cast<FolderItem*> (third->getRootFolder().getSubItem (0));
              ASSERT_NE (folder, nullptr);
              prompts.whileNextPromptWaits ([&] { third.reset(); });
              prompts.expectOk();
              // The folder row belongs to the tree and is deleted while its own requestDelete is
              // running.
              folder->requestDelete();
          } },

        { "folder rows: the folder menu and the rename box after the tree went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              rig.content();
              auto tree = std::make_unique<GlobalSnapshotTree> (rig.model.get());
              tree->newFolder ("Folder");
              auto* folder = dynamic_cast<FolderItem*> (tree->getRootFolder().getSubItem (0));
              ASSERT_NE (folder, nullptr);
              prompts.expectMenuItem (1);
              // The tree survives the menu and goes at the rename box, so the row's handler has
              // already passed one prompt when it loses its row.
              prompts.whileNextPromptWaits ([&] { prompts.whileNextPromptWaits ([&] { tree.reset(); }); });
              prompts.expectName ("Renamed");
              // Declared in the test so that the event's target outlives the tree.
              juce::Component clicked;
              folder->itemClicked (pressOn (clicked, true));
              EXPECT_EQ (tree, nullptr);

              auto other = std::make_unique<GlobalSnapshotTree> (rig.model.get());
              prompts.whileNextPromptWaits ([&] { other.reset(); });
              prompts.expectName ("New");
              // Without a name newFolder asks for one, and the tree goes while it waits. The
              // folders made above got their names directly and raised no prompt.
              other->newFolder ({});
          } },

        { "plug-in navigator: deleting a folder after the navigator went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& windows = rig.content().getPluginWindowManager();
              auto plugin = rig.addGain ("Gain");
              auto list = std::make_unique<PluginNavigatorList> (windows, rig.model.get());
              list->newFolder ("Folder");
              // Takes the last row, because the plug-in's own row can come before the new folder.
              auto* folder = dynamic_cast<FolderItem*> (list->getRootFolder().getSubItem (list->getRootFolder().getNumSubItems() - 1));
              ASSERT_NE (folder, nullptr);
              prompts.whileNextPromptWaits ([&] { list.reset(); });
              prompts.expectOk();
              folder->requestDelete();
              // Deleting a folder concerns the navigator's rows, and the late OK may not reach the
              // processor either.
              EXPECT_NE (rig.manager().getPluginById (plugin->getProcessorId()), nullptr);
          } },

        { "global snapshot filter presets: the menu and the name box after the editor went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              rig.content();
              auto* snapshot = rig.model->getGlobalSnapshotList()->createSnapshot ("Verse");

              // The same menu item is tried twice. First the editor goes while the menu is open
              // and no name may be asked; then it goes while the name box waits, and the name
              // given must not be used.
              for (auto atNameBox : { false, true })
              {
                  auto editor = std::make_unique<GlobalSnapshotFilterEditor> (snapshot, rig.model.get());
                  auto* presets = findChild<juce::Button> (*editor, "presetsButton");
                  ASSERT_NE (presets, nullptr);
                  prompts.expectMenuItem (2);

                  if (atNameBox)
                      prompts.whileNextPromptWaits ([&] { prompts.whileNextPromptWaits ([&] { editor.reset(); }); });
                  else
                      prompts.whileNextPromptWaits ([&] { editor.reset(); });

                  // Scripted just for the second turn. In the first one no name box should follow,
                  // so the answer would be left over.
                  if (atNameBox)
                      prompts.expectName ("Keep Tempo");

                  clickButton (*presets);
                  EXPECT_EQ (editor, nullptr);
              }

              // Neither turn may store a preset, so the presets file has not been created at all.
              EXPECT_FALSE (GlobalSnapshotFilterEditor::getPresetsFile().exists());
          } },

        { "workspaces panel: the row menu after the panel went; the manager's boxes after the workspace went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& workspaces = rig.content().getWorkspaceManager();
              workspaces.addNewWorkspace();
              workspaces.addNewWorkspace();
              auto panel = std::make_unique<WorkspacePanel> (rig.model.get(), workspaces, rig.content().getViewContext().commands);
              // Builds the rows for the two workspaces, because the next line needs the component
              // of row 0.
              panel->getListBox().updateContent();
              auto* row = panel->getListBox().getComponentForRowNumber (0);
              ASSERT_NE (row, nullptr);
              prompts.whileNextPromptWaits ([&] { panel.reset(); });
              prompts.expectMenuItem (2);
              // The row component is a child of the panel and is deleted while its own mouseDown
              // waits for the menu.
              row->mouseDown (pressOn (*row, true));
              EXPECT_EQ (workspaces.getNumWorkspaces(), 2);

              // From here on the workspaces go and not the panel, which is gone already; the
              // manager's own boxes are tested directly.
              prompts.whileNextPromptWaits ([&] { workspaces.removeAllWorkspaces(); });
              prompts.expectName ("Renamed");
              workspaces.renameWorkspace (0, {});

              // The previous step emptied the list, so one workspace is added to have something to
              // ask about.
              workspaces.addNewWorkspace();
              prompts.whileNextPromptWaits ([&] { workspaces.removeAllWorkspaces(); });
              prompts.expectOk();
              // The true makes the manager ask first. When the OK arrives index 0 no longer
              // exists, so there is nothing left to remove.
              workspaces.removeWorkspace (0, true);
              EXPECT_EQ (workspaces.getNumWorkspaces(), 0);
          } },
    });
}

//==============================================================================
TEST (ViewsAfterPrompts, PluginPanelsTouchNothingThatWentWhileTheyAsked)
{
    runPromptSites ({
        { "plug-in snapshots panel: the row menu, the panel menu and the update question after the panel went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& windows = rig.content().getPluginWindowManager();
              auto plugin = rig.addGain ("Gain");
              auto& snapshots = *plugin->getSnapshotList();
              // With a name given the snapshot is made at once, without a prompt, so the script is
              // not used up here.
              snapshots.addNewSnapshot ("One");
              windows.selectProcessor ((unsigned int) plugin->getProcessorId());
              // The selection reports changes by a posted message. Dispatching it now means that
              // the panels created below already find the plug-in selected.
              windows.getSelectionSet().dispatchPendingMessages();

              for (auto which : { 0, 1, 2 })
              {
                  // Each of the three questions deletes its panel, so each turn builds a new one
                  // on the same plug-in and its single snapshot.
                  auto panel = std::make_unique<ProcessorSnapshotComp> (&windows, rig.model.get(), rig.content().getViewContext().commands);
                  panel->getListBox().selectRow (0);
                  auto* update = findChild<juce::Button> (*panel, "updateButton");
                  prompts.whileNextPromptWaits ([&] { panel.reset(); });

                  // Deleting is chosen from the row menu, loading from the panel menu, and the
                  // update button asks its own question. All three calls are still running inside
                  // the panel when it goes.
                  if (which == 0)      { prompts.expectMenuItem (ProcessorSnapshotComp::deleteItem); panel->showRowMenu(); }
                  else if (which == 1) { prompts.expectMenuItem (ProcessorSnapshotComp::loadItem);   panel->showPanelMenu(); }
                  else                 { ASSERT_NE (update, nullptr); prompts.expectOk(); clickButton (*update); }

                  EXPECT_EQ (panel, nullptr);
              }

              EXPECT_EQ (snapshots.getNumSnapshots(), 1);
          } },

        { "plug-in snapshots: naming, renaming and deleting after the plug-in went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              for (auto which : { 0, 1, 2 })
              {
                  // Each turn removes its plug-in from the model, so the next one needs a new one.
                  auto plugin = rig.addGain ("Gain");
                  const auto id = plugin->getProcessorId();
                  auto* snapshots = plugin->getSnapshotList();
                  snapshots->addNewSnapshot ("One");
                  // Drops the test's share of the plug-in. Otherwise the removal below would leave
                  // it alive, and its snapshot list with it, and the case would prove nothing.
                  plugin.reset();
                  prompts.whileNextPromptWaits ([&] { rig.removeProcessor (id); });

                  // The list is called through a raw pointer and goes with its plug-in while this
                  // very call waits for the answer.
                  if (which == 0)      { prompts.expectName ("Two"); snapshots->addNewSnapshot ({}); }
                  else if (which == 1) { prompts.expectName ("Two"); snapshots->renameSnapshot (0); }
                  else                 { prompts.expectOk();         snapshots->deleteSnapshot (0); }

                  // Lets messages posted by the removal arrive before the next turn adds another
                  // plug-in.
                  EXPECT_TRUE (pumpPostedMessages());
                  EXPECT_EQ (rig.manager().getPluginById (id), nullptr);
              }
          } },

        { "MIDI panel: the input, output and channel menus after the panel or the processor went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& windows = rig.content().getPluginWindowManager();
              auto& router = rig.model->getAudioCore()->getRouter();
              auto* keys = rig.model->getMidiHandler()->addInputDevice (-1, -1, "Keys", true).get();

              // Goes through all six combinations, three menus with the panel going and three with
              // the processor going.
              for (auto processorGoes : { false, true })
              {
                  for (auto menu : { 0, 1, 2 })
                  {
                      auto plugin = rig.addGain ("Gain");
                      const auto id = plugin->getProcessorId();
                      windows.selectProcessor ((unsigned int) id);
                      // Delivers the change of selection at once, so it cannot arrive in the
                      // middle of the prompt.
                      windows.getSelectionSet().dispatchPendingMessages();
                      auto panel = std::make_unique<PluginMidiRoutingEditor> (&windows, rig.model.get(), &router, rig.content().getViewContext().commands);
                      panel->setSelectedProcessor ((unsigned int) id);
                      // The test gives up its share here, so that removing the processor can free
                      // it.
                      plugin.reset();

                      if (processorGoes)
                          prompts.whileNextPromptWaits ([&] { rig.removeProcessor (id); });
                      else
                          prompts.whileNextPromptWaits ([&] { panel.reset(); });

                      // The answers differ in kind: a device id for the input, -1 for the output
                      // and 5 for the channel.
                      prompts.expectMenuItem (menu == 0 ? keys->getDeviceId() : menu == 1 ? -1 : 5);

                      if (menu == 0)      panel->showInputMenu();
                      else if (menu == 1) panel->showOutputMenu();
                      else                panel->showChannelMenu();

                      // Asked by id, so the check holds for both cases: a processor that stayed
                      // got no new MIDI source, and one that went left no connection behind.
                      EXPECT_EQ (router.getNumSources (id, AudioEngine::Router::midiChannelIndex), 0);
                  }
              }
          } },

        { "MIDI modifiers tab: the channel menu after the tab went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto plugin = rig.addGain ("Gain");
              auto tab = std::make_unique<MidiModifiersTab>();
              // The tab works on properties that belong to the plug-in, so the plug-in is kept
              // alive throughout and can be checked after the tab is gone.
              tab->setMidiProperties (&plugin->getMidiProperties());
              prompts.whileNextPromptWaits ([&] { tab.reset(); });
              prompts.expectMenuItem (7);
              tab->showChannelMenu();
              // The late answer 7 would show up here as a channel change; 0 means that none was
              // set.
              EXPECT_EQ (plugin->getMidiProperties().getModifiers().getChannelChange(), 0);
          } },

        { "audio patch rows: a channel's menu after the rows or the processor went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              for (auto processorGoes : { false, true })
              {
                  auto plugin = rig.addGain ("Gain");
                  const auto id = plugin->getProcessorId();
                  auto rows = std::make_unique<PluginPatchComponent> (true, rig.model.get());
                  rows->setProcessor (plugin.get(), nullptr);
                  // Row 0 is used below, so a plug-in without channels ends the site here.
                  ASSERT_GT (rows->getNumChannelRows(), 0);
                  // Leaves the rows with a processor that the test no longer keeps alive, so its
                  // removal from the model really takes it away from them.
                  plugin.reset();

                  if (processorGoes)
                      prompts.whileNextPromptWaits ([&] { rig.removeProcessor (id); });
                  else
                      prompts.whileNextPromptWaits ([&] { rows.reset(); });

                  prompts.expectMenuItem (-1);
                  // There is no state to compare here. The case depends on the prompt having come
                  // and on no deleted object being touched when the answer returns.
                  rows->showChannelMenu (0);
              }
          } },

        { "plug-in manager: the scan and options menus after the manager went",
          [] (PromptCallerRig& rig, ScriptedPrompts& prompts)
          {
              auto& catalogue = rig.catalogue();
              // Puts a plug-in into the catalogue before the count is taken, so that a list
              // emptied by a late answer would be noticed.
              rig.scan (velunor::test::TestPlugins::testGain());
              const auto known = catalogue.getKnownPluginList().getNumTypes();

              for (auto options : { false, true })
              {
                  auto comp = std::make_unique<PluginManagerComp> (catalogue);
                  auto& button = options ? comp->getOptionsButton() : comp->getScanButton();
                  prompts.whileNextPromptWaits ([&] { comp.reset(); });
                  // The two menus have separate item numbers: 1 in the options menu and 10 in the
                  // scan menu.
                  prompts.expectMenuItem (options ? 1 : 10);
                  clickButton (button);
                  EXPECT_EQ (comp, nullptr);
              }

              // The catalogue outlives both components, so a scan or an edit started by a late
              // answer would change this number.
              EXPECT_EQ (catalogue.getKnownPluginList().getNumTypes(), known);
          } },
    });
}
