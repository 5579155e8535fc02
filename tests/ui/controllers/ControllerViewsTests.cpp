// The controller-map list and the Controllers window against a real controller manager.
#include <gtest/gtest.h>

#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ScriptedPrompts.h"
#include "rig/TestAppContext.h"
#include "ui/controllers/ControllerMapListComp.h"
#include "ui/controllers/ControllerTopWindow.h"

using velunor::test::ScriptedPrompts;

namespace
{
    juce::StringArray controllerMapNames (ControllerManager& manager)
    {
        juce::StringArray names;

        for (int i = 0; i < manager.getNumMaps(); ++i)
            names.add (manager.getMap (i)->getName());

        return names;
    }
}

//==============================================================================
TEST (ControllerMapListComp, ButtonsWorkOnTheSelectedMapAndADoubleClickActivatesIt)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto& manager = *model->getControllerManager();
    auto& prompts = ScriptedPrompts::current();
    ControllerMapListComp list (manager);

    EXPECT_EQ (list.getWidth(), 300);
    EXPECT_EQ (list.getHeight(), 340);

    for (auto* name : { "createbutton", "renameButton", "deleteButton", "duplicateButton", "quickAssignButton", "mapEditorButton" })
        EXPECT_NE (list.findButton (name), nullptr) << name;

    const auto initialMaps = manager.getNumMaps();
    list.findButton ("createbutton")->triggerClick();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return manager.getNumMaps() == initialMaps + 1; }));
    ASSERT_EQ (manager.getNumMaps(), initialMaps + 1);
    EXPECT_EQ (list.getNumRows(), manager.getNumMaps());

    // Without a selected row duplicate and rename do nothing.
    list.findButton ("duplicateButton")->triggerClick();
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (manager.getNumMaps(), initialMaps + 1);

    const auto last = manager.getNumMaps() - 1;
    list.getListBox().updateContent();
    list.getListBox().selectRow (last);
    const auto lastName = manager.getMap (last)->getName();
    const auto mapsBeforeCopy = manager.getNumMaps();
    list.findButton ("duplicateButton")->triggerClick();
    ASSERT_TRUE (velunor::test::pumpUntil ([&] { return manager.getNumMaps() == mapsBeforeCopy + 1; }));
    EXPECT_EQ (controllerMapNames (manager)[manager.getNumMaps() - 1], lastName + " Copy");

    // Delete asks first; No keeps the map.
    const auto before = manager.getNumMaps();
    prompts.expectCancel();
    list.findButton ("deleteButton")->triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return prompts.numUnanswered() == 0; }));
    ASSERT_TRUE (velunor::test::pumpPostedMessages());
    EXPECT_EQ (manager.getNumMaps(), before);
    prompts.expectOk();
    list.findButton ("deleteButton")->triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return manager.getNumMaps() == before - 1; }));

    list.listBoxItemDoubleClicked (1, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                        &list, &list, juce::Time(), {}, juce::Time(), 2, false));
    EXPECT_EQ (manager.getActiveMap(), manager.getMap (1));
}

//==============================================================================
TEST (GuiControllerTopWindow, StartsHiddenWithItsViewAndCloseOnlyHides)
{
    DataModule::Ptr model (new DataModule (velunor::test::TestAppContext::make()));
    auto window = std::make_unique<ControllerTopWindow> (model->getControllerManager(), model.get());

    EXPECT_EQ (window->getName(), "Controllers");
    EXPECT_FALSE (window->isVisible());
    EXPECT_TRUE (window->isOnDesktop());
    ASSERT_NE (window->controllersView, nullptr);
    EXPECT_EQ (window->getContentComponent(), window->controllersView);
    EXPECT_EQ (window->controllersView->getWidth(), 900);

    window->controllersView->setMappingMode (true);
    EXPECT_TRUE (window->controllersView->isMappingMode());
    window->controllersView->setMappingMode (false);
    EXPECT_FALSE (window->controllersView->isMappingMode());

    window->setVisible (true);
    window->controllersView->getCloseButton().triggerClick();
    EXPECT_TRUE (velunor::test::pumpUntil ([&] { return ! window->isVisible(); }));

    window->setVisible (true);
    window->closeButtonPressed();
    EXPECT_FALSE (window->isVisible());
    EXPECT_NE (window->getContentComponent(), nullptr) << "nothing is deleted";
}
