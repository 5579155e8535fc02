/*
 * Draws the row of one control and follows two streams from it: values move the bar, change
 * messages renew the assignment count and the learning state. setControl replaces both listeners
 * and clears what was derived from the previous control, then update reads the current state.
 * paint takes bar, badge and icon from cached members, so the methods that alter these end in a
 * repaint. The right edge is shared: Learn stands there in set-up mode, the badge in mapping mode.
 */
#include "ui/controllers/ControlListItem.h"

#include "BinaryData.h"
#include "control/ControlAssignment.h"
#include "control/ControllerManager.h"
#include "control/ControllerMap.h"
#include "ui/controllers/ControllerEditor.h"

ControlListItem::ControlListItem (ControllerEditor& owner)
    : editor (owner)
{
    setInterceptsMouseClicks (false, true);

    learnButton.setComponentID ("Learn");
    learnButton.setButtonText (juce::translate ("Learn"));
    learnButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (153, 235, 63));
    learnButton.addListener (this);
    // Added hidden; update shows it once there is a control and the editor is not in mapping mode.
    addChildComponent (learnButton);
}

ControlListItem::~ControlListItem()
{
    learnButton.removeListener (this);
}

//==============================================================================
namespace
{
    // Gives null for a style outside the three and for image data that cannot be read. setControl
    // then leaves the icon member as it is.
    std::unique_ptr<juce::Drawable> createControlListItemIcon (int style)
    {
        switch (style)
        {
            case VnControl::knob:   return juce::Drawable::createFromImageData (BinaryData::HC_Knob_svg, (size_t) BinaryData::HC_Knob_svgSize);
            case VnControl::fader:  return juce::Drawable::createFromImageData (BinaryData::HC_Fader_svg, (size_t) BinaryData::HC_Fader_svgSize);
            case VnControl::button: return juce::Drawable::createFromImageData (BinaryData::HC_Button_svg, (size_t) BinaryData::HC_Button_svgSize);
            default:                return nullptr;
        }
    }
}

void ControlListItem::setControl (VnControl* newControl)
{
    // The same control set again keeps its listeners and the value on the bar; another one starts
    // from 0.
    if (newControl != control.get())
    {
        controlEvents.reset();
        valueEvents.reset();
        control = newControl;
        shownValue = 0.0f;
        numAssignments = 0;

        if (newControl != nullptr)
        {
            // The control keeps separate lists for value listeners and change listeners, so each
            // registration has its own holder. The casts choose the base class that is registered.
            valueEvents.emplace (*newControl, static_cast<ControlListener&> (*this),
                                 &VnControl::addControlListener, &VnControl::removeControlListener);
            controlEvents.emplace (*newControl, static_cast<juce::ChangeListener&> (*this),
                                   &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
        }
    }

    // Outside the check above, so that setting the same control again picks up a changed style.
    if (newControl != nullptr)
        if (auto styleIcon = createControlListItemIcon (newControl->getControlStyle()))
            icon = std::move (styleIcon);

    update();
}

void ControlListItem::update()
{
    if (auto* shown = control.get())
    {
        auto* map = editor.getControllerManager().getActiveMap();
        // Without an active map the count is 0, and paint draws no badge.
        numAssignments = map != nullptr ? map->countAssignmentsForControl (shown) : 0;
        learnButton.setToggleState (shown->isLearning(), juce::dontSendNotification);
    }
    else
    {
        numAssignments = 0;
    }

    // The mode is read only here for the button, so after a mode switch the row needs an update to
    // show or hide it.
    learnButton.setVisible (control != nullptr && ! editor.isMappingMode());
    repaint();
}

//==============================================================================
void ControlListItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void ControlListItem::buttonClicked (juce::Button* button)
{
    if (button == &learnButton)
        if (auto* shown = control.get())
            shown->toggleLearning();
}

void ControlListItem::controlValueChanged (float value, VnControl* source)
{
    auto* shown = control.get();

    if (shown == nullptr || source != shown)
        return;

    // A knob's new value is worked out from the one shown before, which is why shownValue must
    // start afresh for another control. Other styles replace it outright.
    if (shown->getControlStyle() == VnControl::knob)
        shownValue = computeRelativeEncoderValue (value, shownValue, shown);
    else
        shownValue = value;

    repaint();
}

//==============================================================================
void ControlListItem::paint (juce::Graphics& g)
{
    if (control == nullptr)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    if (icon != nullptr)
        icon->drawWithin (g, { 2.0f, 2.0f, h - 4.0f, h - 4.0f }, juce::RectanglePlacement::centred, 1.0f);

    if (shownValue > 0.0f)
    {
        // In a row of 300 by 30 the track starts at x = 32 and is 300 - 90 - 4 = 206 wide, ending
        // at 238 where Learn begins. A value of 0.5 fills 103 of it. The jmax keeps a narrow row
        // from giving a negative width, the jlimit keeps a value above 1 inside the track.
        const juce::Rectangle<float> track (h + 2.0f, h - 4.0f, juce::jmax (0.0f, w - 3.0f * h - 4.0f), 4.0f);
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (track, 1.0f);
        g.setColour (juce::Colour (55, 155, 192));
        g.fillRect (track.withWidth (track.getWidth() * juce::jlimit (0.0f, 1.0f, shownValue)));
    }

    if (editor.isMappingMode() && numAssignments > 0)
    {
        // Covers nearly the same place as Learn, which update hides in mapping mode.
        const juce::Rectangle<float> badge (w - 2.0f * h, 2.0f, 2.0f * h, h - 4.0f);
        g.setColour (juce::Colour (153, 235, 63));
        g.fillRoundedRectangle (badge, 3.0f);
        g.setColour (juce::Colours::black);
        g.drawRoundedRectangle (badge, 3.0f, 1.0f);
        g.drawFittedText (juce::translate ("Mapped"), badge.toNearestInt(), juce::Justification::centred, 1);
    }
}

void ControlListItem::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    learnButton.setBounds (w - 2 * h - 2, 1, 2 * h, h - 2);
}
