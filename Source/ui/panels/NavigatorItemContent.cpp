/*
 * Draws and runs the controls on a navigator row: at rest, five small squares show the processor's
 * states, and under the mouse pointer five toggle buttons take their place. A click asks the
 * processor for the opposite of its current state, while updateButtonStates() copies the
 * processor's states into the buttons and into the fields that paint() reads. Scoped listeners tie
 * the row to the processor, the window manager and the processor list. Once detach() has ended
 * them and cleared the processor pointer, clicks and state updates do nothing.
 */
#include "ui/panels/PluginNavigatorList.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/plugins/PluginWindowManager.h"

#include <optional>

using NavigatorItemContent = PluginNavigatorList::PluginNavigatorItem::NavigatorItemContent;

namespace
{
    constexpr juce::uint32 navigatorStateOnColour = 0xffff097a;
    constexpr juce::uint32 navigatorPowerOnColour = 0xff99eb3f;

    // A null `on` leaves the button without a second image, so its on state shows only as a
    // background colour, as with power and isolate. An empty onColour sets no colour, as with the
    // view button, whose two images differ.
    void setUpNavigatorButton (IconButton& button, const char* componentId, const char* normal, const char* on,
                               std::optional<juce::uint32> onColour)
    {
        if (componentId != nullptr)
            button.setComponentID (componentId);

        const auto normalImage = createEmbeddedDrawable (normal);
        const auto onImage = on != nullptr ? createEmbeddedDrawable (on) : nullptr;
        button.setImages (normalImage.get(), nullptr, onImage.get());

        if (onColour.has_value())
            button.setBackgroundOnColour (juce::Colour (*onColour));
    }
}

NavigatorItemContent::NavigatorItemContent (VnProcessorBase& p, PluginWindowManager& windows)
    : processor (&p),
      isChain (dynamic_cast<ProcessorChain*> (&p) != nullptr),
      windowManager (windows),
      powerButton ("powerButton", "Toggle processing of this plugin.\nWhen processing is turned off, the plugin's DSP code is not executed, saving CPU"),
      bypassButton ("bypassButton", "Toggle audio bypass.\nWhen bypass is on the audio inputs are routed directly to the outputs"),
      audioMuteButton ("audioMuteButton", "Mute the audio output of this plugin"),
      midiMuteButton ("midiMuteButton", "Toggle Midi Mute for this plugin.\nWhen MIDI Mute is on no new notes or controllers are sent to the plugin"),
      viewButton ("closeButton", "View / Hide the plugins editor window"),
      isolateButton ("isolateButton", "Exclude this plugin from all automation"),
      dataModule (windows.getDataModule())
{
    setUpNavigatorButton (powerButton, "navigator-item-power-button", "PowerSymbol_svg", nullptr, navigatorPowerOnColour);
    setUpNavigatorButton (bypassButton, nullptr, "BypassOffSymbol_svg", "BypassOnSymbol_svg", navigatorStateOnColour);
    setUpNavigatorButton (audioMuteButton, nullptr, "AudioMuteOffSymbol_svg", "AudioMuteOnSymbol_svg", navigatorStateOnColour);
    setUpNavigatorButton (midiMuteButton, nullptr, "MidiSymbolBlack_svg", "MidiMuteOn_svg", navigatorStateOnColour);
    setUpNavigatorButton (viewButton, "navigator-item-view-button", "EyeOff_svg", "EyeOn_svg", std::nullopt);
    setUpNavigatorButton (isolateButton, nullptr, "Isolate_svg", nullptr, navigatorStateOnColour);

    for (auto* button : { &powerButton, &bypassButton, &audioMuteButton, &midiMuteButton, &viewButton, &isolateButton })
    {
        button->addListener (this);
        button->addMouseListener (this, false);   // leaving the row over a button ends the hover
        addAndMakeVisible (button);
    }

    // buttonClicked() toggles a window for a PluginContainer only, so the button would do nothing
    // on a chain's row. hitTest() takes this visibility into account.
    viewButton.setVisible (! isChain);

    // The resting squares in paint() have drawables of their own. Bypass and the two mutes use the
    // on symbol in both states there, because the square's colour tells on from off.
    powerImage = createEmbeddedDrawable ("PowerSymbol_svg");
    bypassImage = createEmbeddedDrawable ("BypassOnSymbol_svg");
    audioMuteImage = createEmbeddedDrawable ("AudioMuteOnSymbol_svg");
    midiMuteImage = createEmbeddedDrawable ("MidiMuteOn_svg");
    isolateImage = createEmbeddedDrawable ("Isolate_svg");

    // Passed as the listener type: std::optional cannot see the private bases.
    processorEvents.emplace (p, static_cast<vnProcessorListener&> (*this), &VnProcessorBase::addProcessorListener, &VnProcessorBase::removeProcessorListener);
    windowEvents.emplace (windowManager, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                          &juce::ChangeBroadcaster::removeChangeListener);

    if (auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr)
        processorListEvents.emplace (*processors, static_cast<ProcessorAddRemoveListener&> (*this), &ProcessorManager::addProcessorListener,
                                     &ProcessorManager::removeProcessorListener);

    updateButtonStates();
    setStateButtonsVisible (false);
}

NavigatorItemContent::~NavigatorItemContent()
{
    detach();
}

// Runs when the row goes and also when its processor does. Resetting an empty optional does
// nothing, so the destructor may call this again after processorRemoved() has.
void NavigatorItemContent::detach()
{
    processorEvents.reset();
    windowEvents.reset();
    processorListEvents.reset();
    processor = nullptr;
}

PluginContainer* NavigatorItemContent::getPlugin() const
{
    return dynamic_cast<PluginContainer*> (processor.get());
}

void NavigatorItemContent::processorRemoved (VnProcessorBase* removed)
{
    if (removed != nullptr && removed == processor.get())
        detach();
}

void NavigatorItemContent::setStateButtonsVisible (bool visible)
{
    for (auto* button : { &powerButton, &bypassButton, &audioMuteButton, &midiMuteButton, &isolateButton })
        button->setVisible (visible);
}

void NavigatorItemContent::updateButtonStates()
{
    if (processor == nullptr)
        return;

    // paint() draws from these copies and not from the processor, so a new state shows only after
    // this method has run.
    enabled = processor->isProcessingEnabled();
    bypassed = processor->isBypassed();
    audioMuted = processor->isAudioMuted();
    midiMuted = processor->isMidiMuted();
    isolated = processor->isIsolated();

    // With a notification, a changed toggle would call buttonClicked(), which would flip the
    // processor's state back again.
    powerButton.setToggleState (enabled, juce::dontSendNotification);
    bypassButton.setToggleState (bypassed, juce::dontSendNotification);
    audioMuteButton.setToggleState (audioMuted, juce::dontSendNotification);
    midiMuteButton.setToggleState (midiMuted, juce::dontSendNotification);
    isolateButton.setToggleState (isolated, juce::dontSendNotification);
    repaint();
}

void NavigatorItemContent::updateViewButton()
{
    if (auto* plugin = getPlugin(); plugin != nullptr && dataModule != nullptr)
        viewButton.setToggleState (dataModule->isPluginWindowOpen (plugin->getProcessorId()), juce::dontSendNotification);
}

void NavigatorItemContent::visibilityChanged()
{
    updateViewButton();
}

void NavigatorItemContent::buttonClicked (juce::Button* button)
{
    if (processor == nullptr)
        return;

    if (button == &viewButton)
    {
        if (auto* plugin = getPlugin())
            windowManager.toggleWindow (plugin->getProcessorId());

        return;
    }

    constexpr bool feedback = true;

    // The branches negate what the processor reports now, not the button's toggle, so a button
    // that lags behind cannot ask for the state already in force.
    if (button == &powerButton)
    {
        processor->setProcessingEnabled (! processor->isProcessingEnabled(), feedback);
    }
    else if (button == &bypassButton)
    {
        processor->setBypassed (! processor->isBypassed(), feedback);
    }
    else if (button == &audioMuteButton)
    {
        processor->setAudioMute (! processor->isAudioMuted(), feedback);
    }
    else if (button == &isolateButton)
    {
        processor->setIsolated (! processor->isIsolated(), feedback);
    }
    else if (button == &midiMuteButton)
    {
        // buttonClicked() receives no mouse event, so the modifiers are read from JUCE's global
        // state.
        const auto mods = juce::ModifierKeys::currentModifiers;
        const bool exclusive = mods.isCtrlDown() || mods.isRightButtonDown();
        processor->setMidiMute (! processor->isMidiMuted(), feedback, exclusive);
    }
}

void NavigatorItemContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // In a row 200 wide and 24 high, s is 14 (14.8 cut off) and y is 4. The loop works leftwards
    // from the right edge: isolate at x = 183, then 168, 153, 138, and power at 123. Read from the
    // left, that is the order of the squares in paint().
    const auto s = (int) ((float) h * 0.7f - 2.0f);
    const auto y = (h - s) / 2 - 1;

    auto x = w - s - 3;

    for (auto* button : { &isolateButton, &midiMuteButton, &audioMuteButton, &bypassButton, &powerButton })
    {
        button->setBounds (x, y, s, s + 2);
        x -= s + 1;
    }

    viewButton.setBounds (3, y, s, s);
}

void NavigatorItemContent::paint (juce::Graphics& g)
{
    if (hovering)
        return;

    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto d = h * 0.45f;
    const auto top = h * 0.5f - 1.0f;
    // Five squares, each with a gap of 1, and a right margin of 2: at 200 by 24, d is 10.8 and the
    // first square starts at 139.
    auto x = w - (d + 1.0f) * 5.0f - 2.0f;

    struct Indicator { bool on; juce::uint32 onColour; juce::Drawable* image; float insetX, insetY; };
    const Indicator indicators[] { { enabled,    navigatorPowerOnColour, powerImage.get(),     2.0f, 2.0f },
                                   { bypassed,   navigatorStateOnColour, bypassImage.get(),    2.0f, 2.0f },
                                   { audioMuted, navigatorStateOnColour, audioMuteImage.get(), 3.0f, 3.0f },
                                   { midiMuted,  navigatorStateOnColour, midiMuteImage.get(),  2.0f, 2.0f },
                                   { isolated,   navigatorStateOnColour, isolateImage.get(),   2.0f, 3.0f } };

    for (const auto& indicator : indicators)
    {
        g.setColour (indicator.on ? juce::Colour (indicator.onColour) : juce::Colour (0xff3b3b3b).brighter (0.4f));
        g.fillRect (x, top, d, d);

        if (indicator.image != nullptr)
        {
            // The insets come off both sides, so a very low row could give a negative size without
            // jmax.
            const juce::Rectangle<float> area (x + indicator.insetX, top + indicator.insetY,
                                               juce::jmax (0.0f, d - 2.0f * indicator.insetX),
                                               juce::jmax (0.0f, d - 2.0f * indicator.insetY));
            indicator.image->drawWithin (g, area, juce::RectanglePlacement::stretchToFit, 1.0f);
        }

        x += d + 1.0f;
    }
}

// Returning false lets the mouse through to the tree beneath, so a click or drag on the name acts
// on the tree row. At 200 by 24 with the view button shown, this area is x 17 to 122 and y 6 to
// 18. The border of 6 pixels stays with this component, so that it notices the pointer entering
// and leaving the row.
bool NavigatorItemContent::hitTest (int x, int y)
{
    const auto inNameArea = y >= 6 && y <= getHeight() - 6 && x >= 6 && x < powerButton.getX()
                            && (x >= viewButton.getRight() || ! viewButton.isVisible());
    return ! inNameArea;
}

void NavigatorItemContent::mouseEnter (const juce::MouseEvent&)
{
    hovering = true;
    setStateButtonsVisible (true);
    repaint();
}

void NavigatorItemContent::mouseExit (const juce::MouseEvent& e)
{
    // An exit also arrives when the pointer moves onto a button or into the name area that
    // hitTest() gives up. Both lie inside the row, so the hover must go on. The event may come
    // from a button, hence the conversion to this component's coordinates.
    if (getLocalBounds().reduced (2).contains (e.getEventRelativeTo (this).getPosition()))
        return;

    hovering = false;
    setStateButtonsVisible (false);
    repaint();
}
