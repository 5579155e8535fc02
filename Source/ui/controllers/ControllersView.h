#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/controllers/ControllerEditor.h"
#include "ui/controllers/ControllersList.h"

class ControllerManager;
class DataModule;

/** The content of the Controllers window: the strip of controllers (ControllersList) above the
    editor of the selected controller (ControllerEditor), and Close, which hides the window.
    The mode (hardware set-up or mapping) is the editor's. 900 x 800.

    Message thread only.
*/
class ControllersView final : public juce::Component,
                              private juce::Button::Listener
{
public:
    ControllersView (ControllerManager& controllerManager, DataModule& dataModule, juce::ApplicationCommandManager& commandManager);
    ~ControllersView() override;

    /** False shows the hardware set-up, true the mapping. */
    void setMappingMode (bool mapping);
    bool isMappingMode() const noexcept   { return controllerEditor.isMappingMode(); }

    ControllerEditor& getControllerEditor() noexcept   { return controllerEditor; }
    ControllersList& getControllersList() noexcept     { return controllersList; }
    juce::Button& getCloseButton() noexcept            { return closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void buttonClicked (juce::Button*) override;

    ControllerEditor controllerEditor;
    ControllersList controllersList;
    juce::TextButton closeButton { "closeButton" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllersView)
};
