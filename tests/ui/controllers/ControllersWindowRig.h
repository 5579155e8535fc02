#pragma once

#include <gtest/gtest.h>

#include "app/UiComponent.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "control/ProgramActionControl.h"
#include "model/DataModule.h"
#include "rig/MessagePump.h"
#include "rig/ShownComponent.h"
#include "rig/TestAppContext.h"
#include "rig/VirtualDisplay.h"
#include "ui/controllers/ControlListItem.h"
#include "ui/controllers/ControllerEditor.h"
#include "ui/controllers/ControllerTopWindow.h"
#include "ui/controllers/ControllersList.h"
#include "ui/controllers/ControllersView.h"
#include "ui/controllers/NewControllerMenu.h"

#include <memory>

namespace velunor::test
{
    /** The program's Controllers window on a real model: the main content builds it, and the
        rig shows it in set-up mode as the "Hardware Controllers Setup" command does. At the end
        every call-out box and dialog a test left open is closed before the model goes. */
    struct ControllersWindowRig
    {
        ControllersWindowRig()
            : model (new DataModule (TestAppContext::make())),
              content (std::make_unique<UiComponent> (model.get()))
        {
            content->showControllersSetup();
            pumpUntil ([this] { return window().getPeer() != nullptr && window().isShowing(); });
        }

        ~ControllersWindowRig()
        {
            ShownComponent::dismissCallOuts();
            closeDialogs();
            content.reset();
        }

        ControllerManager& manager() const      { return *model->getControllerManager(); }
        ControllerTopWindow& window() const     { return *content->getControllersWindow(); }
        ControllersView& view() const           { return *window().controllersView; }
        ControllersList& strip() const          { return view().getControllersList(); }
        ControllerEditor& editor() const        { return view().getControllerEditor(); }

        /** The button of the strip for the controller, or null. */
        ControllersList::ControllerListButton* buttonOf (const VnController* controller) const
        {
            for (int i = 0; i < strip().getNumButtons(); ++i)
                if (strip().getButton (i)->getController() == controller)
                    return strip().getButton (i);

            return nullptr;
        }

        /** The indices of the strip's buttons that are on. */
        juce::Array<int> buttonsOn() const
        {
            juce::Array<int> on;

            for (int i = 0; i < strip().getNumButtons(); ++i)
                if (strip().getButton (i)->getToggleState())
                    on.add (i);

            return on;
        }

        /** Adds the controller as a front end's dialog would and waits until the strip shows it. */
        template <typename ControllerType>
        ControllerType& addController (std::unique_ptr<ControllerType> controller, const juce::String& name)
        {
            controller->setName (name);
            auto& added = *controller;
            const auto count = manager().getNumControllers() + 1;
            manager().addController (std::move (controller));
            EXPECT_TRUE (pumpUntil ([&] { return strip().getNumButtons() == count && editor().getController() == &added; }));
            return added;
        }

        /** The open call-out box whose content is of that type, or null. */
        template <typename ContentType>
        static ContentType* openCallOutContent()
        {
            for (auto* box : ShownComponent::openCallOuts())
                for (auto* child : box->getChildren())
                    if (auto* content = dynamic_cast<ContentType*> (child))
                        return content;

            return nullptr;
        }

        /** The open dialog window whose content is of that type, or null. */
        template <typename ContentType>
        static ContentType* openDialogContent()
        {
            auto& desktop = juce::Desktop::getInstance();

            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                    if (auto* content = dynamic_cast<ContentType*> (dialog->getContentComponent()))
                        return content;

            return nullptr;
        }

        /** Clicks the strip's add button and waits for the new-controller panel. */
        NewControllerMenu* openNewControllerPanel() const
        {
            strip().getAddButton().triggerClick();
            pumpUntil ([] { return openCallOutContent<NewControllerMenu>() != nullptr; });
            return openCallOutContent<NewControllerMenu>();
        }

        static void closeDialogs()
        {
            auto& desktop = juce::Desktop::getInstance();

            for (int i = desktop.getNumComponents(); --i >= 0;)
                if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
                    if (dialog->isCurrentlyModal())
                        dialog->exitModalState (0);

            pumpUntil ([&desktop]
            {
                for (int i = 0; i < desktop.getNumComponents(); ++i)
                    if (dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)) != nullptr)
                        return false;

                return true;
            });
        }

        DataModule::Ptr model;
        std::unique_ptr<UiComponent> content;
    };
}
