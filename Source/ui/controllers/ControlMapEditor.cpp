/*
 * Puts a title over the mapping tree and keeps both on the same control. setControl moves the
 * change listener, passes the control to the tree and requests a rebuild if a different control is
 * set while the editor is showing. Later change messages renew the title and request a rebuild
 * too.
 */
#include "ui/controllers/ControlMapEditor.h"

#include "ui/controllers/ControllerEditor.h"

ControlMapEditor::ControlMapEditor (ControllerEditor& owner)
    : controllerEditor (owner),
      tree (owner.getControllerManager())
{
    addChildComponent (tree);
    tree.setEnabled (false);

    controlLabel.setComponentID ("controlLabel");
    // Stands only until the first setControl, which writes another text even for null.
    controlLabel.setText (juce::translate ("Select Control To Map"), juce::dontSendNotification);
    controlLabel.setFont (juce::Font (20.0f));
    controlLabel.setJustificationType (juce::Justification::centredLeft);
    controlLabel.setEditable (false, false, false);
    addAndMakeVisible (controlLabel);

    setSize (600, 400);
}

ControlMapEditor::~ControlMapEditor() = default;

void ControlMapEditor::setControl (VnControl* newControl)
{
    // Compared before control is reassigned, because the answer is needed at the end.
    const auto changed = newControl != control.get();
    controlEvents.reset();
    control = newControl;

    if (newControl != nullptr)
    {
        controlEvents.emplace (*newControl, static_cast<juce::ChangeListener&> (*this),
                               &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
        controlLabel.setText (juce::translate ("Mapping For ") + newControl->getName(), juce::dontSendNotification);
    }
    else
    {
        controlLabel.setText (juce::translate ("No Control Selected"), juce::dontSendNotification);
    }

    tree.setVisible (newControl != nullptr);
    tree.setEnabled (newControl != nullptr);
    tree.setControl (newControl);

    // Another control: the targets are read again (processors may have come or gone since).
    if (changed && newControl != nullptr && isShowing())
        tree.requestRebuild();
}

void ControlMapEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Change messages can arrive late, when the weak reference is already empty.
    auto* shown = control.get();

    if (shown == nullptr)
        return;

    controlLabel.setText (juce::translate ("Mapping For ") + shown->getName(), juce::dontSendNotification);
    tree.requestRebuild();
}

void ControlMapEditor::resized()
{
    controlLabel.setBounds (2, 0, getWidth() - 2, 32);
    // At a height of 400 the tree gets 366, from y = 32 to 398. Below 34 it gets 0 and not a
    // negative height.
    tree.setBounds (2, 32, getWidth() - 4, juce::jmax (0, getHeight() - 34));
}
