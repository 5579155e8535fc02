#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "app/widgets/LiquidButtonBar.h"
#include "services/ScopedListener.h"

class ControllerManager;

/** The controller maps of the controller manager: "Controller Maps:", the maps with the active
    one in blue (a double click activates a map), and the buttons create, rename, delete,
    duplicate, quick assign and map editor. Rename, delete and duplicate work on the selected
    row and do nothing without one; delete asks first. The quick-assign button runs the
    quick-assign command of the command manager it is given and follows its ticked state; the
    map-editor button runs the map command there and closes the list's call-out. 300 x 340;
    whoever shows it (a call-out box) owns it.

    Message thread only.
*/
class ControllerMapListComp final : public juce::Component,
                                    public juce::ListBoxModel,
                                    private juce::ChangeListener
{
public:
    ControllerMapListComp (ControllerManager& controllerManager, juce::ApplicationCommandManager& commandManager);
    ~ControllerMapListComp() override;

    enum CommandIds
    {
        mapControllersCommand = 0x100502,
        quickAssignCommand    = 0x101400
    };

    juce::ListBox& getListBox() noexcept   { return listBox; }

    /** The button of that component name, or null. */
    juce::Button* findButton (const juce::String& buttonId) const;

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (const juce::String& name);
    void showQuickAssignState();

    ControllerManager& controllerManager;
    juce::ApplicationCommandManager& commandManager;
    juce::Label headLabel { "headLabel", "Controller Maps:" };
    juce::ListBox listBox { "listBox" };
    LiquidButtonBar buttonBar;
    juce::OwnedArray<IconButton> buttons;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> controllerEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControllerMapListComp)
};
