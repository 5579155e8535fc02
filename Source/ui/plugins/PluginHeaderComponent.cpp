/*
 * Lays out a plug-in's name, type, meters and switches in a bar and ties them to the processor in
 * both directions. A click goes through buttonClicked to the processor, and processorStateChanged
 * sets the switches from the processor's state; a new name leaves through labelTextChanged, and
 * processorNameChanged shows the current one. The width follows the editor window: its resize
 * reaches updateSize, which chooses one or two rows, sets the size and has resized place the
 * children. The height comes from buttonsHidden and twoRows alone, so both must be settled before
 * getHeaderHeight is called.
 */
#include "ui/plugins/PluginHeaderComponent.h"

#include "ui/plugins/ProcessorSnapshotComp.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"
#include "ui/plugins/PluginWindowManager.h"

#include <optional>

namespace
{
    // Serves twice: as the colour of the lit power button and as the colour the constructor
    // replaces in the symbol, so it has to match the one drawn there.
    constexpr juce::uint32 headerPowerOnColour = 0xff99eb3f;
    constexpr juce::uint32 headerStateOnColour = 0xffff097a;
    // Compared with the bar's width after the division by the desktop scale: 349 gives two rows,
    // 350 gives one.
    constexpr int twoRowsBelowWidth = 350;

    // An empty tooltip leaves the button's tooltip untouched, which is how isolateButton is set
    // up.
    void setUpHeaderButton (IconButton& button, const char* componentName, const juce::String& tooltip,
                            const char* normal, const char* on, std::optional<juce::uint32> onColour)
    {
        button.setUpIcon (componentName, normal, on, onColour);

        if (tooltip.isNotEmpty())
            button.setTooltip (tooltip);
    }

    /** A meter's width: 15 per channel, at least 15, at most the bar's width / 5.5. */
    int headerMeterWidth (int numChannels, int barWidth)
    {
        // The cap is applied last and so wins over the minimum. In a bar of 400 the cap is 73: two
        // channels take 30, while eight would want 120 and get 73. In a bar of 55 the cap is 10,
        // less than the 15 of a single channel.
        return juce::jmin (juce::jmax (15 * numChannels, 15), juce::roundToInt ((float) barWidth / 5.5f));
    }
}

PluginHeaderComponent::PluginHeaderComponent (juce::Component* editor, PluginContainer& container, PluginWindowManager& owner,
                                              MeterUpdater& meterUpdater)
    : editorWindow (editor),
      plugin (&container),
      manager (owner),
      processorId ((unsigned int) container.getProcessorId()),
      inputMeter (true, meterUpdater),
      outputMeter (false, meterUpdater)
{
    for (auto* meter : { &inputMeter, &outputMeter })
    {
        meter->setNumSegments (8);
        meter->setSource (&container);
    }

    nameLabel.setTooltip ("Double click to change name of plugin");
    nameLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 16.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    nameLabel.setJustificationType (juce::Justification::topLeft);
    // Editing starts on a double click; the last false means that losing the focus commits the
    // text instead of dropping it.
    nameLabel.setEditable (false, true, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xc2252525));
    nameLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd7d7d7));
    nameLabel.addListener (this);

    typeLabel.setFont (juce::Font (11.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    typeLabel.setJustificationType (juce::Justification::centredLeft);
    typeLabel.setEditable (false, false, false);
    typeLabel.setColour (juce::Label::textColourId, juce::Colour (0xffdfdfdf));
    typeLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    typeLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));

    setUpHeaderButton (powerButton, "powerButton",
                       "Toggle processing of this plugin->\nWhen processing is turned off, the plugin's DSP code is not executed, saving CPU",
                       "PowerSymbol_svg", nullptr, headerPowerOnColour);

    // The power symbol is drawn in the switch's own green: dark on the green of "on".
    if (auto darkPower = createEmbeddedDrawable ("PowerSymbol_svg"))
    {
        // Only an exact match of the colour is replaced, so a symbol drawn in another green would
        // stay as it is.
        darkPower->replaceColour (juce::Colour (headerPowerOnColour), juce::Colour (0xff1c1c20));
        powerButton.setImages (nullptr, nullptr, darkPower.get());
    }
    powerButton.setComponentID ("plugin-window-powerbutton");
    closeButton.setComponentID ("plugin-window-closebutton");
    setUpHeaderButton (bypassButton, "bypassButton",
                       "Toggle audio bypass.\nWhen bypass is on the audio inputs are routed directly to the outputs",
                       "BypassOffSymbol_svg", "BypassOnSymbol_svg", headerStateOnColour);
    setUpHeaderButton (audioMuteButton, "audioMuteButton", "Mute the audio output of this plugin",
                       "AudioMuteOffSymbol_svg", "AudioMuteOnSymbol_svg", headerStateOnColour);
    setUpHeaderButton (midiMuteButton, "midiMuteButton",
                       "Toggle Midi Mute for this plugin->\nWhen MIDI Mute is on no new notes or controllers are sent to the plugin",
                       "MidiSymbolBlue_svg", "MidiMuteOn_svg", headerStateOnColour);
    setUpHeaderButton (closeButton, "closeButton", "Close the editor window", "CloseXWhite_svg", nullptr, std::nullopt);
    setUpHeaderButton (optionsButton, "optionsButton", "Show options menu", "OptionsWheel_svg", nullptr, std::nullopt);
    setUpHeaderButton (isolateButton, "isoButton", {}, "Isolate_svg", "Isolate_svg", headerStateOnColour);

    // The right button and Ctrl of a click on MIDI mute are read from its press.

    for (auto* child : std::initializer_list<juce::Component*> { &inputMeter, &outputMeter, &nameLabel, &typeLabel,
                                                                 &powerButton, &bypassButton, &audioMuteButton, &midiMuteButton,
                                                                 &closeButton, &optionsButton, &isolateButton })
        addAndMakeVisible (child);

    for (auto* button : { &powerButton, &bypassButton, &audioMuteButton, &midiMuteButton, &closeButton, &optionsButton, &isolateButton })
        button->addListener (this);

    // Needed before the first updateSize, which divides by it.
    scale = juce::Desktop::getInstance().getGlobalScaleFactor();

    // The background and the type label let clicks through to the header window; the other
    // children keep theirs.
    setInterceptsMouseClicks (false, true);
    typeLabel.setInterceptsMouseClicks (false, false);
    setSize (600, 400);
    updateSize();

    // Called by hand once to fill the bar, because the events subscribed to below report later
    // changes. processorChanged can hide the buttons and so change the size again.
    processorNameChanged (&container);
    processorStateChanged (&container);
    processorChanged (&container);
    processorEvents.emplace (container, static_cast<vnProcessorListener&> (*this),
                             &VnProcessorBase::addProcessorListener, &VnProcessorBase::removeProcessorListener);

    if (editorWindow != nullptr)
        editorWindowEvents.emplace (*editorWindow, static_cast<juce::ComponentListener&> (*this),
                                    &juce::Component::addComponentListener, &juce::Component::removeComponentListener);
}

// Empty because the order of the members does the work: the two event subscriptions are declared
// last, so they end first, while the labels, meters and switches that their callbacks touch still
// exist.
PluginHeaderComponent::~PluginHeaderComponent()
{
}

//==============================================================================
int PluginHeaderComponent::getHeaderHeight() const noexcept
{
    // Integer division: 33 / 2 gives 16.
    if (buttonsHidden)
        return rowHeight / 2;

    return twoRows ? rowHeight * 2 : rowHeight;
}

void PluginHeaderComponent::updateSize()
{
    if (editorWindow == nullptr)
    {
        twoRows = false;
        setSize (400, 100);
        return;
    }

    // One pixel wider than the editor, because the header window places the editor one pixel to
    // the right of its own left edge. An editor 499 wide at scale 1.25 gives 500 / 1.25 = 400. A
    // scale of zero or less counts as 1.
    const auto width = juce::jmax (30, juce::roundToInt ((float) (editorWindow->getWidth() + 1) / (scale > 0.0f ? scale : 1.0f)));
    // Settled before setSize, because getHeaderHeight reads it: a bar 300 wide becomes 66 high,
    // but stays at 16 when the buttons are hidden and need no second row.
    twoRows = width < twoRowsBelowWidth && ! buttonsHidden;
    setSize (width, getHeaderHeight());
    // setSize calls resized only when the size really changes, so the layout is repeated here for
    // the case where it stays the same.
    resized();
    repaint();
}

void PluginHeaderComponent::setButtonsHidden (bool shouldBeHidden)
{
    // Set first, since updateSize, getHeaderHeight and resized all read it.
    buttonsHidden = shouldBeHidden;

    for (auto* button : { &powerButton, &bypassButton, &audioMuteButton, &midiMuteButton, &isolateButton })
        button->setVisible (! shouldBeHidden);

    // A meter shows itself whenever its source has channels: hidden, it leaves the bar.
    for (int i = 0; i < 2; ++i)
    {
        // The index puts a returning meter back at its old place in the child order, 0 for the
        // input and 1 for the output. addChildComponent leaves the visibility alone, so
        // updateChannels follows to settle it.
        auto& meter = i == 0 ? inputMeter : outputMeter;

        if (shouldBeHidden)
            removeChildComponent (&meter);
        else if (meter.getParentComponent() != this)
            addChildComponent (meter, i);

        meter.updateChannels();
    }

    updateSize();
}

//==============================================================================
void PluginHeaderComponent::resized()
{
    const auto w = getWidth();
    const auto smallButtonHeight = buttonsHidden ? 15 : 30;
    const auto* container = plugin.get();
    // A chain's plug-in has a coloured strip 15 wide at the left edge, so its labels start to the
    // right of it.
    const auto x0 = container != nullptr && container->isPartOfChain() ? chainStripWidth : 2;

    // These three are placed from the right edge and stay in the first row in both layouts.
    closeButton.setBounds (w - 22, 1, 20, smallButtonHeight);
    optionsButton.setBounds (w - 43, 1, 20, smallButtonHeight);
    isolateButton.setBounds (w - 64, 1, 20, 30);

    if (twoRows)
    {
        // The second row is filled from right to left: at 300 wide the MIDI switch is at 271,
        // power at 190, the output meter at 122 and the input meter at 54. The meters have a fixed
        // width of 64 here, whatever their channel counts.
        midiMuteButton.setBounds (w - 29, 32, 27, 27);
        audioMuteButton.setBounds (w - 56, 32, 27, 27);
        bypassButton.setBounds (w - 83, 32, 27, 27);
        powerButton.setBounds (w - 110, 32, 27, 27);
        outputMeter.setBounds (powerButton.getX() - 68, 32, 64, 30);
        inputMeter.setBounds (outputMeter.getX() - 68, 32, 64, 30);
        nameLabel.setBounds (x0, 0, proportionOfWidth (0.4821f), 18);
        typeLabel.setBounds (x0, 19, w - 137, 12);
        return;
    }

    midiMuteButton.setBounds (w - 97, 1, 30, 30);
    audioMuteButton.setBounds (w - 128, 1, 30, 30);
    bypassButton.setBounds (w - 159, 1, 30, 30);
    powerButton.setBounds (w - 190, 1, 30, 30);

    const auto numOutputs = container != nullptr ? container->getTotalNumOutputChannels() : 0;
    const auto numInputs = container != nullptr ? container->getTotalNumInputChannels() : 0;
    const auto outputWidth = headerMeterWidth (numOutputs, w);
    const auto inputWidth = headerMeterWidth (numInputs, w);
    // Each item is placed from the one to its right, so the output meter must come first. At 400
    // wide with two channels each way, power is at 210, the output meter at 178 and the input
    // meter at 146.
    outputMeter.setBounds (powerButton.getX() - outputWidth - 2, 1, outputWidth, 30);
    inputMeter.setBounds (outputMeter.getX() - inputWidth - 2, 1, inputWidth, 30);

    // The labels get the room left of the input meter. In a very narrow bar the meter's x falls
    // below x0, and jmax then keeps the width at 0 instead of negative.
    nameLabel.setBounds (x0, 0, juce::jmax (0, inputMeter.getX() - x0), 18);
    typeLabel.setBounds (x0, rowHeight - 14, juce::jmax (0, inputMeter.getX() - x0), 12);
}

void PluginHeaderComponent::paint (juce::Graphics& g)
{
    const auto* container = plugin.get();

    if (container == nullptr || ! container->isPartOfChain())
        return;

    if (auto* chain = container->getParentChain())
    {
        g.setColour (chain->getColour());
        // Only the first row's height is filled, so in two rows the strip ends above the switches.
        g.fillRect (0, 0, chainStripWidth, rowHeight);
    }
}

//==============================================================================
void PluginHeaderComponent::buttonClicked (juce::Button* button)
{
    // Close and options come before the null check: closing works from the stored processorId, so
    // it does not depend on the plug-in still being there.
    if (button == &closeButton)
    {
        closeClicked();
        return;
    }

    if (button == &optionsButton)
    {
        optionsClicked();
        return;
    }

    auto* container = plugin.get();

    if (container == nullptr)
        return;

    // A true result ends the handling here; what remains to be tested is the isolate button.
    if (switches.toggle (*container, button))
        return;

    if (button == &isolateButton)
    {
        // The new state is worked out from the processor and not from the button, so a button that
        // lags behind cannot send the wrong one.
        container->setIsolated (! container->isIsolated(), true);
    }
}

void PluginHeaderComponent::closeClicked()
{
    // Closing deletes the window pair and this bar with it: not from inside the button's click.
    juce::Component::SafePointer<PluginHeaderComponent> self (this);

    juce::MessageManager::callAsync ([self]
    {
        // Two quick clicks queue two calls; once the first has deleted the bar, self is null in
        // the second.
        if (self != nullptr)
            self->manager.hideWindow ((int) self->processorId);
    });
}

void PluginHeaderComponent::optionsClicked()
{
    // The menu's choice may remove the plug-in and close this window: the menu runs outside the
    // button's click, and nothing of the bar is touched after it.
    juce::Component::SafePointer<PluginHeaderComponent> self (this);

    juce::MessageManager::callAsync ([self]
    {
        if (self == nullptr)
            return;

        // Looked up now and not at the click, since the plug-in may have gone while the call was
        // waiting.
        if (auto* container = self->plugin.get())
            container->showContextMenu (&self->optionsButton);
    });
}

//==============================================================================
void PluginHeaderComponent::processorChanged (VnProcessorBase*)
{
    auto* container = plugin.get();

    if (container == nullptr)
        return;

    typeLabel.setText (container->getInfoText(), juce::dontSendNotification);

    // setButtonsHidden lays out the whole bar again, so it runs only when the plug-in's setting
    // differs from the bar's.
    if (container->getUseMinimalView() != buttonsHidden)
        setButtonsHidden (container->getUseMinimalView());
}

void PluginHeaderComponent::processorNameChanged (VnProcessorBase*)
{
    // The display name can include the chain's name. A notifying setText would carry it to
    // labelTextChanged, which would store it as the plug-in's own name.
    if (auto* container = plugin.get())
        nameLabel.setText (container->getDisplayName(), juce::dontSendNotification);
}

void PluginHeaderComponent::processorStateChanged (VnProcessorBase*)
{
    auto* container = plugin.get();

    if (container == nullptr)
        return;

    switches.show (*container);
    // With a notification the button would report a click, and buttonClicked would flip the
    // isolation again.
    isolateButton.setToggleState (container->isIsolated(), juce::dontSendNotification);
}

void PluginHeaderComponent::processorLayoutChanged (VnProcessorBase*)
{
    // The meters' widths follow the channel counts.
    resized();
}

void PluginHeaderComponent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored: the header window moves the editor window along with itself, and the
    // bar's layout depends on the width alone.
    if (wasResized)
        updateSize();
}

void PluginHeaderComponent::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // The label shows a chain's plug-in as "chain - plug-in": the edit starts from the plug-in's
    // own name, so that committing it unchanged does not put the chain's name into it.
    if (auto* container = plugin.get())
        editor.setText (container->getName(), false);
}

void PluginHeaderComponent::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;

    // For a plug-in in a chain even an unedited commit arrives here: the editor's "Comp" differs
    // from the label's "Strip - Comp", so the label counts it as a change. The same name is then
    // set once more.
    if (auto* container = plugin.get())
        container->setName (nameLabel.getText(), true);
}

//==============================================================================
bool PluginHeaderComponent::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description == juce::var ("PluginSnapshotListItem");
}

void PluginHeaderComponent::itemDropped (const SourceDetails& details)
{
    // The source is held by weak reference, so a row deleted during the drag gives null here, as
    // does a component of another type.
    auto* row = dynamic_cast<ProcessorSnapshotComp::SnapshotListItem*> (details.sourceComponent.get());
    auto* target = plugin.get();

    if (row == nullptr || target == nullptr || ! isInterestedInDragSource (details))
        return;

    // A row without a snapshot or a plug-in without a list leaves the drop without effect.
    if (auto* snapshot = row->getSnapshot())
        if (auto* list = target->getSnapshotList())
            list->addCopyOfSnapshot (snapshot);
}
