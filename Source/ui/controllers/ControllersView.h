#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ScopedListener.h"

#include <optional>

class ControllerManager;
class DataModule;

/** The content of the Controllers window: the controllers of the controller manager above the
    mode the window is in (hardware set-up or mapping), and Close, which hides the window.
    900 x 800.

    Message thread only.
*/
class ControllersView final : public juce::Component,
                              private juce::ListBoxModel,
                              private juce::ChangeListener
{
public:
    ControllersView (ControllerManager* controllerManager, DataModule* dataModule);
    ~ControllersView() override;

    /** False shows the hardware set-up, true the mapping. */
    void setMappingMode (bool mapping);
    bool isMappingMode() const noexcept   { return mappingMode; }

    /** The names of the rows of the controller list. */
    juce::StringArray getControllerNames() const;

    juce::Button& getCloseButton() noexcept   { return closeButton; }

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    ControllerManager* controllerManager = nullptr;
    DataModule* dataModule = nullptr;
    bool mappingMode = false;
    juce::ListBox controllerList { "controllerList" };
    juce::Label modeLabel;
    juce::TextButton closeButton { "Close" };

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> controllerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllersView)
};
