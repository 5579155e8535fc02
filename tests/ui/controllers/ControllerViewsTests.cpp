// The controller-map list and the Controllers window against a real controller manager; the
// map list's panels shown under Xvfb, clicked with the real pointer, keyed through the program's
// commands.
#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/RealPointer.h"
#include "rig/ScopedCommandManager.h"
#include "rig/ScreenPixels.h"
#include "rig/ScriptedPrompts.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/controllers/ControllerMapListComp.h"
#include "ui/controllers/ControllerTopWindow.h"
#include "ui/controllers/ControllersView.h"

using velunor::test::ScriptedPrompts;

namespace
{
    // Names come in index order, so entry i is the name of getMap (i), and one comparison with a
    // StringArray checks both which maps are left and their order.
    juce::StringArray controllerMapNames (ControllerManager& manager)
    {
        juce::StringArray names;

        for (int i = 0; i < manager.getNumMaps(); ++i)
            names.add (manager.getMap (i)->getName());

        return names;
    }

    /** The screen colour at the middle of a row of a map list, a little right of its text. */
    juce::Colour controllerViewsRowColour (ControllerMapListComp& list, int row)
    {
        auto& box = list.getListBox();
        const auto area = box.getRowPosition (row, true);
        // getRowPosition is asked for coordinates relative to the list box, so the box has to do
        // the conversion to the screen. In a row from x 0 to 300 the sampled point is at x 280,
        // halfway down the row.
        const auto spot = box.localPointToGlobal (juce::Point<int> (area.getRight() - 20, area.getCentreY()));
        const auto image = velunor::test::ScreenPixels::grab ({ spot.x, spot.y, 1, 1 });
        // A failed grab gives a transparent black colour. Its red of 0 is 55 away from the
        // highlight's 55, so it counts as not highlighted.
        return image.isValid() ? image.getPixelAt (0, 0) : juce::Colour();
    }

    bool controllerViewsIsActiveColour (juce::Colour colour)
    {
        // Each channel may be off by up to 5 either way, which allows for small differences in
        // what the screen returns: a red of 60 still matches, 61 does not.
        const juce::Colour blue (55, 155, 192);
        return std::abs (colour.getRed() - blue.getRed()) < 6 && std::abs (colour.getGreen() - blue.getGreen()) < 6
            && std::abs (colour.getBlue() - blue.getBlue()) < 6;
    }
}

//==============================================================================
TEST (ControllerMapListComp, ButtonsWorkOnTheSelectedMapAndADoubleClickActivatesIt)
{
    // The model is declared first because the manager reference points into it. Locals go in
    // reverse order, so the list is destroyed before the commands and the model it was built on.
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& manager = *model->getControllerManager();
    auto& prompts = ScriptedPrompts::current();
    juce::ApplicationCommandManager commands;
    ControllerMapListComp list (manager, commands);

    EXPECT_EQ (list.getWidth(), 300);
    EXPECT_EQ (list.getHeight(), 340);

    for (auto* name : { "createbutton", "renameButton", "deleteButton", "duplicateButton", "quickAssignButton", "mapEditorButton" })
        EXPECT_NE (list.findButton (name), nullptr) << name;

    const auto initialMaps = manager.getNumMaps();
    list.findButton ("createbutton")->triggerClick();
    // triggerClick posts the click instead of running it, so nothing has happened until the
    // message loop turns. Each check after a click therefore pumps first.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return manager.getNumMaps() == initialMaps + 1; }));
    ASSERT_EQ (manager.getNumMaps(), initialMaps + 1);
    EXPECT_EQ (list.getNumRows(), manager.getNumMaps());

    // Without a selected row duplicate and rename do nothing.
    list.findButton ("duplicateButton")->triggerClick();
    // There is no change to wait for here, so the posted click is run to its end. Without this the
    // count would match simply because the click had not been handled yet.
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (manager.getNumMaps(), initialMaps + 1);

    const auto last = manager.getNumMaps() - 1;
    // The list box ignores a selection beyond the row count it last read, so it has to read the
    // count again before the newly made row can be selected.
    list.getListBox().updateContent();
    list.getListBox().selectRow (last);
    const auto lastName = manager.getMap (last)->getName();
    const auto mapsBeforeCopy = manager.getNumMaps();
    list.findButton ("duplicateButton")->triggerClick();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return manager.getNumMaps() == mapsBeforeCopy + 1; }));
    // The copy is expected at the end of the list, directly after the map it was made from, which
    // was the last one.
    EXPECT_EQ (controllerMapNames (manager)[manager.getNumMaps() - 1], lastName + " Copy");

    // Delete asks first; No keeps the map.
    const auto before = manager.getNumMaps();
    // The answer is queued before the click, so that it is ready when the question comes up while
    // messages are pumped.
    prompts.expectCancel();
    list.findButton ("deleteButton")->triggerClick();
    // No unanswered prompt left means that the question was really asked. The pumping after it
    // gives a wrong deletion the time to happen before the maps are counted.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return prompts.numUnanswered() == 0; }));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (manager.getNumMaps(), before);
    prompts.expectOk();
    list.findButton ("deleteButton")->triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return manager.getNumMaps() == before - 1; }));

    // The list box callback is called directly with a made-up event of two clicks, so no pointer
    // or shown window is needed. Row 1 exists by now: one map was created, one copied and one
    // deleted, which leaves one more than at the start.
    list.listBoxItemDoubleClicked (1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                        &list, &list, juce::Time(), {}, juce::Time(), 2, false));
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (1));
}

//==============================================================================
TEST (GuiControllerTopWindow, StartsHiddenWithItsViewAndCloseOnlyHides)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    juce::ApplicationCommandManager commands;
    // The window gets plain pointers to the manager and the model, so both must outlive it. Being
    // declared last, it is destroyed first.
    auto window = std::make_unique<ControllerTopWindow> (model->getControllerManager(), model.get(), commands);

    EXPECT_EQ (window->getName(), "Controllers");
    EXPECT_FALSE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    // An assertion and not an expectation, since the lines below dereference the view.
    ASSERT_NE (window->controllersView, nullptr);
    EXPECT_EQ (window->getContentComponent(), window->controllersView);
    EXPECT_EQ (window->controllersView->getWidth(), 900);

    window->controllersView->setMappingMode (true);
    EXPECT_TRUE (window->controllersView->isMappingMode());
    window->controllersView->setMappingMode (false);
    EXPECT_FALSE (window->controllersView->isMappingMode());

    window->setVisible (true);
    window->controllersView->getCloseButton().triggerClick();
    // The view's own close button has to reach the window that holds it. The click is posted, so
    // the window is still visible until messages are pumped.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! window->isVisible(); }));

    window->setVisible (true);
    // The title bar's way of closing is called directly and hides the window before it returns, so
    // no pumping is needed here.
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_NE (window->getContentComponent(), nullptr) << "nothing is deleted";
}

//==============================================================================
TEST (ControllerMapListComp, DeleteNeedsASelectedRowKeepsTheLastMapAndMovesTheActiveOnlyWhenItWent)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& manager = *model->getControllerManager();
    auto& prompts = ScriptedPrompts::current();
    juce::ApplicationCommandManager commands;
    ControllerMapListComp list (manager, commands);
    // Maps are remembered by pointer, because their row numbers shift as others are deleted.
    auto* first = manager.getMap (0);
    auto* second = manager.addNewMap();
    manager.addNewMap();
    // The middle of the three maps is made active, so that there is one before it and one after
    // it. The first deletion can then take a map that is not active, and the second the active
    // one.
    manager.setActiveMap (second);
    list.getListBox().updateContent();

    // ASSERT_TRUE in here leaves the lambda and not the test, so the expectations after a failed
    // click still run. One round of pumping must cover the click, the scripted answer and the
    // deletion.
    const auto clickDelete = [&]
    {
        list.findButton ("deleteButton")->triggerClick();
        ASSERT_TRUE (velunor::test::pumpPostedMessages());
    };

    {
        SCOPED_TRACE ("no row selected: no question, nothing deleted");
        // The number of requests made so far is compared, because the number of unanswered prompts
        // would stay 0 even if an unexpected question had been asked.
        const auto asked = prompts.getRequests().size();
        clickDelete();
        EXPECT_EQ (prompts.getRequests().size(), asked);
        EXPECT_EQ (manager.getNumMaps(), 3);
        EXPECT_EQ (manager.getActiveMap(), second);
    }

    {
        SCOPED_TRACE ("another map than the active one goes: the active one stays");
        list.getListBox().selectRow (2);
        prompts.expectOk();
        clickDelete();
        // Comparing the names shows which map went, where a count of 2 would also fit the wrong
        // one.
        EXPECT_EQ (controllerMapNames (manager), juce::StringArray ({ "Default Controller Map", "Controller Map 2" }));
        EXPECT_EQ (manager.getActiveMap(), second);
    }

    {
        SCOPED_TRACE ("the active map goes: the first one becomes active");
        // After the last deletion the rows are 0 and 1, and the active map is row 1. Once it is
        // deleted the second pointer must not be used any more, so the checks from here on compare
        // with the first.
        list.getListBox().selectRow (1);
        prompts.expectOk();
        clickDelete();
        EXPECT_EQ (manager.getNumMaps(), 1);
        EXPECT_EQ (manager.getActiveMap(), first);
    }

    {
        SCOPED_TRACE ("the last map: asked, and kept");
        list.getListBox().selectRow (0);
        prompts.expectOk();
        clickDelete();
        // The queued OK was used up, so the question came even though the single map stays.
        // Refusing to delete happens after the answer, not before the question.
        EXPECT_EQ (prompts.numUnanswered(), 0);
        EXPECT_EQ (manager.getNumMaps(), 1);
        EXPECT_EQ (manager.getActiveMap(), first);
    }
}

//==============================================================================
TEST (GuiControllerMapList, ADoubleClickActivatesTheMapInEveryOpenPanel)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& manager = *model->getControllerManager();
    manager.addNewMap();
    manager.addNewMap()->setName ("Encores");
    juce::ApplicationCommandManager commands;
    // Both panels work on one manager and neither is given the other, so a change made in one has
    // to reach the other through what they share.
    ControllerMapListComp left (manager, commands), right (manager, commands);
    // A panel is 300 wide, so the left one ends at x 340 and the right one starts at 400. They
    // must not overlap, because the colours are read from the screen itself.
    velunor::test::ShownComponent leftShown (left, { 40, 40 }), rightShown (right, { 400, 40 });

    // The first map is active at the start. Waiting for its highlight proves that the panel has
    // been painted, so the row checked next can be read at once.
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return controllerViewsIsActiveColour (controllerViewsRowColour (right, 0)); }));
    EXPECT_FALSE (controllerViewsIsActiveColour (controllerViewsRowColour (right, 2)));

    const auto rowArea = left.getListBox().getRowPosition (2, true);
    // Button 1 pressed twice without modifiers: a double click made with the real pointer on the
    // third row, which is Encores.
    ASSERT_TRUE (velunor::test::clickPointerAt (left.getListBox().localPointToGlobal (rowArea.getCentre()), { 1, 2, {} }));
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return manager.getActiveMap() == manager.getMap (2); }));
    left.getListBox().deselectAllRows();   // the selection's fill would cover the highlight

    for (auto* list : { &left, &right })
    {
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return controllerViewsIsActiveColour (controllerViewsRowColour (*list, 2)); }))
            << (list == &left ? "the clicked panel" : "the other panel");
        // The old highlight is waited for as well, since a panel that painted the new row without
        // repainting the old one would show two active maps.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! controllerViewsIsActiveColour (controllerViewsRowColour (*list, 0)); }));
    }

    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (right, "GuiControllerMapList-active-encores").existsAsFile());
}

namespace
{
    /** The program's commands with the main content as their target, and the Controllers window. */
    struct ControllerViewsCommandRig : velunor::test::ScopedCommandManager
    {
        ControllerViewsCommandRig()
            : model (new DataModule (velunor::test::TestAppContext::make())),
              content (std::make_unique<UiComponent> (model.get()))
        {
            // The target can be set only now, in the body, when the content exists. The content
            // itself is built from the model, which is why the model is declared before it.
            commands.setFirstCommandTarget (content.get());
        }

        ~ControllerViewsCommandRig()
        {
            // Order matters here. Open call-outs go first, as their contents may still use the
            // manager and the commands. Then the command manager lets go of its plain pointer to
            // the content, and after that the content is deleted while the model still lives.
            velunor::test::ShownComponent::dismissCallOuts();
            commands.setFirstCommandTarget (nullptr);
            content.reset();
        }

        ControllerManager& manager() const   { return *model->getControllerManager(); }

        DataModule::Ptr model;
        std::unique_ptr<UiComponent> content;
    };
}

TEST (GuiControllerMapList, EveryButtonsPictureStandsOutOnTheDarkBar)
{
    // With the program's commands, as the program shows it: a command button without a target
    // is greyed out.
    ControllerViewsCommandRig rig;
    ControllerMapListComp list (rig.manager(), rig.commands);
    velunor::test::ShownComponent shown (list, { 40, 40 });

    // Each button's picture, seen on the screen, stands out from the button's background.
    for (auto* name : { "createbutton", "renameButton", "deleteButton", "duplicateButton", "quickAssignButton", "mapEditorButton" })
    {
        // The cast gives null both for a missing button and for one of another class, so one
        // assertion covers both before the pixels are counted.
        auto* button = dynamic_cast<IconButton*> (list.findButton (name));
        ASSERT_NE (button, nullptr) << name;
        // At least 21 pixels must be seen. The count is repeated until the paint has reached the
        // screen, and the message takes a fresh count to show how far it got.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return velunor::test::ScreenPixels::countPicturePixels (*button) > 20; }))
            << name << ": " << velunor::test::ScreenPixels::countPicturePixels (*button) << " pixels of its picture seen";
    }

    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (list, "GuiControllerMapList-buttons").existsAsFile());
}

TEST (GuiControllerMapList, TheQuickAssignButtonFollowsTheCommandToggledByKey)
{
    ControllerViewsCommandRig rig;
    ControllerMapListComp list (rig.manager(), rig.commands);
    velunor::test::ShownComponent shown (list, { 40, 40 });
    auto& button = *list.findButton ("quickAssignButton");
    EXPECT_FALSE (button.getToggleState());

    // Ctrl+A, as the key mappings hand it to the commands.
    const juce::KeyPress key ('a', juce::ModifierKeys::ctrlModifier, 0);
    // Checked on its own, so that a missing key mapping is told apart from a command that does not
    // work.
    ASSERT_TRUE (rig.commands.getKeyMappings()->containsMapping (0x101400, key));

    for (const auto on : { true, false })
    {
        SCOPED_TRACE (on ? "on" : "off");
        // The same key is sent twice: the first press must switch quick assign on, the second off.
        // It goes to the key mappings directly, so the list needs no keyboard focus.
        ASSERT_TRUE (rig.commands.getKeyMappings()->keyPressed (key, &list));
        ASSERT_TRUE (velunor::test::pumpUntil ([&] { return rig.manager().isQuickAssignActive() == on; }));
        // The manager's state is waited for first and the button's after it, so a failure tells
        // whether the command or the button's display went wrong.
        EXPECT_TRUE (velunor::test::pumpUntil ([&] { return button.getToggleState() == on; }));
    }

    // A click on the button runs the same command.
    button.triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return rig.manager().isQuickAssignActive() && button.getToggleState(); }));
    EXPECT_TRUE (velunor::test::VirtualDisplay::saveSnapshot (list, "GuiControllerMapList-quick-assign-on").existsAsFile());
    rig.manager().setQuickAssign (false);
}

TEST (GuiControllerMapList, OpenMapEditorClosesTheCallOutAndShowsTheControllersWindowInMappingMode)
{
    ControllerViewsCommandRig rig;
    // The content provides this window, so the reference holds as long as the rig does. It must
    // start hidden, or its showing later would prove nothing.
    auto& window = *rig.content->getControllersWindow();
    ASSERT_FALSE (window.isVisible());

    auto& box = juce::CallOutBox::launchAsynchronously (std::make_unique<ControllerMapListComp> (rig.manager(), rig.commands), { 300, 300, 20, 20 }, nullptr);
    // The call-out box takes over the list and deletes itself once dismissed. The safe pointer
    // turns null then, where the plain reference would dangle.
    juce::Component::SafePointer<juce::CallOutBox> shownBox (&box);
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return shownBox != nullptr && shownBox->isShowing(); }));

    auto* list = dynamic_cast<ControllerMapListComp*> (box.getChildComponent (0));

    // Searches the other children only if the first one is not the list, and stops as soon as one
    // is found.
    for (int i = 0; list == nullptr && i < box.getNumChildComponents(); ++i)
        list = dynamic_cast<ControllerMapListComp*> (box.getChildComponent (i));

    ASSERT_NE (list, nullptr);
    list->findButton ("mapEditorButton")->triggerClick();

    // A dismissed box may be hidden for a moment before it is deleted, so either state counts as
    // closed. The list pointer belongs to the box and is not touched after the click.
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return shownBox == nullptr || ! shownBox->isVisible(); }));
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return window.isShowing(); }));
    EXPECT_TRUE (window.controllersView->isMappingMode());
}
