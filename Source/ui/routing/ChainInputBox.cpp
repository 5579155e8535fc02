/*
 * Shows and controls one chain in a small head panel. State flows from the chain through
 * updateState(), updateLayout() and processorStateChanged() into the widgets, while clicks,
 * renames and colour picks call setters on the chain. Code that acts on the chain fetches it with
 * getChainPtr() first and does nothing when there is none. Selection changes and the colour
 * palette share one change callback, told apart by their source. The constructor fixes the button
 * positions for good; resized() places only the strip, the name and the meters.
 */
#include "ui/routing/ChainInputBox.h"

#include "app/widgets/MarvessaLookAndFeel.h"
#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "ui/plugins/PluginWindowManager.h"
#include "ui/routing/ColourPalettePicker.h"
#include "ui/routing/DelayCompSelector.h"

ChainInputBox::ChainInputBox (ChainManager& chains, PluginWindowManager& windows, MeterUpdater& meterUpdater)
    : chainManager (chains), windowManager (windows),
      inputMeter (true, meterUpdater), outputMeter (false, meterUpdater),
      selectionEvents (windows.getSelectionSet(), *this, &juce::ChangeBroadcaster::addChangeListener,
                       &juce::ChangeBroadcaster::removeChangeListener)
{
    nameLabel.setFont (juce::Font (17.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::centredTop);
    nameLabel.setEditable (false, true, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    nameLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40b2b2b2));
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    setUpButton (powerButton, "powerButton", "PowerSymbol_svg", nullptr, 0xff99eb3f);
    setUpButton (bypassButton, "bypassButton", "BypassOffSymbol_svg", "BypassOnSymbol_svg", 0xffff097a);
    setUpButton (audioMuteButton, "audioMuteButton", "AudioMuteOffSymbol_svg", "AudioMuteOnSymbol_svg", 0xffff097a);
    setUpButton (midiMuteButton, "midiMuteButton", "MidiSymbolBlack_svg", "MidiMuteOn_svg", 0xffff097a);
    setUpButton (optionsButton, "optionsButton", "SmallCogWheel_svg", nullptr, std::nullopt);
    setUpButton (delayButton, "delayButton", "DelaySymbol_svg", "DelaySymbol_svg", 0xff99eb3f);

    delayLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    delayLabel.setJustificationType (juce::Justification::centredLeft);
    delayLabel.setEditable (false, false, false);
    delayLabel.setColour (juce::Label::textColourId, juce::Colour (0xffd5d5d5));
    delayLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    delayLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    delayLabel.setTooltip ("This shows the total delay in this chain.");
    addAndMakeVisible (delayLabel);

    setUpButton (isolateButton, "isolateButton", "Isolate_svg", nullptr, 0xffff097a);
    setUpButton (listenButton, "ListenButton", "SoloPFL_svg", nullptr, 0xffff097a);

    powerButton.setBounds (1, 29, 24, 24);
    bypassButton.setBounds (27, 29, 24, 24);
    audioMuteButton.setBounds (53, 29, 24, 24);
    midiMuteButton.setBounds (79, 29, 24, 24);
    isolateButton.setBounds (105, 29, 24, 24);
    listenButton.setBounds (53, 55, 24, 24);
    optionsButton.setBounds (79, 55, 24, 24);
    delayButton.setBounds (27, 83, 24, 24);
    delayLabel.setBounds (50, 84, 40, 24);

    addChildComponent (inputMeter);
    addChildComponent (outputMeter);
    setSize (130, 111);
}

ChainInputBox::~ChainInputBox()
{
    // The palette belongs to its call-out box and can outlive this component, so it must not keep
    // this listener. The safe pointer reads null once the palette has been deleted, and the cast
    // then gives null too.
    if (auto* picker = dynamic_cast<ColourPalettePicker*> (openPalette.getComponent()))
        picker->removeChangeListener (this);
}

void ChainInputBox::setUpButton (IconButton& button, const juce::String& buttonName, const char* image, const char* onImage,
                                 std::optional<juce::uint32> onColour)
{
    button.setUpIcon (buttonName, image, onImage, onColour);
    button.addListener (this);
    addAndMakeVisible (button);
}

//==============================================================================
void ChainInputBox::chainDetached (std::shared_ptr<ProcessorChain> oldChain)
{
    if (oldChain != nullptr)
    {
        // The meters were given plain pointers to the chain, so they let go of it here, when the
        // chain leaves.
        inputMeter.setSource (nullptr);
        outputMeter.setSource (nullptr);
    }
}

void ChainInputBox::updateLayout()
{
    if (auto chain = getChainPtr())
    {
        inputMeter.setSource (chain.get());
        outputMeter.setSource (chain.get());
    }

    // The meters get bounds only while there is a chain, so this has to run again after one has
    // arrived, even if the size stayed the same.
    resized();
}

void ChainInputBox::updateState()
{
    auto chain = getChainPtr();

    if (chain == nullptr)
        return;

    // Setting the text silently keeps a refresh from coming back through labelTextChanged() as a
    // rename of the chain.
    nameLabel.setText (chain->getName(), juce::dontSendNotification);
    bypassButton.setComponentID ("chain-bypass-button-" + chain->getName());
    switches.show (*chain);
    isolateButton.setToggleState (chain->isIsolated(), juce::dontSendNotification);
    delayButton.setToggleState (chain->isDelayEnabled(), juce::dontSendNotification);
    listenButton.setToggleState (chain->isListenActive(), juce::dontSendNotification);
    // One decimal is shown: a latency of 5 reads "5.0ms".
    delayLabel.setText (juce::String (chain->getLatencyMs(), 1) + "ms", juce::dontSendNotification);
    // Colour, selection, channel format and delay group are read from the chain in paint(), so
    // they need the repaint to catch up.
    repaint();
}

void ChainInputBox::processorStateChanged (VnProcessorBase*)
{
    auto chain = getChainPtr();

    if (chain == nullptr)
        return;

    listenButton.setToggleState (chain->isListenActive(), juce::dontSendNotification);

    if (chain->isSoloed())
        listenButton.setColour (IconButton::backgroundOnColourId, juce::Colour (0xff99eb3f));

    // With the button off, its background tells whether a solo mutes this chain. If not, the
    // colour is taken from the bypass button, whose background this method never changes, and that
    // undoes an earlier mute colour.
    listenButton.setColour (IconButton::backgroundColourId,
                            chain->isMutedBySolo() ? juce::Colour (0xffff097a)
                                                   : bypassButton.findColour (IconButton::backgroundColourId, false));
    listenButton.repaint();
}

//==============================================================================
void ChainInputBox::buttonClicked (juce::Button* button)
{
    auto chain = getChainPtr();

    if (chain == nullptr)
        return;

    // The local shared pointer keeps the chain alive to the end of the handler, whatever the calls
    // below set off.
    auto& c = *chain;

    // Four of the buttons are handled by switches, and true means the click has been dealt with.
    // The tests below cover the other four.
    if (switches.toggle (c, button))
        return;

    if (button == &isolateButton)
    {
        c.setIsolateAll (! c.isIsolated());
    }
    else if (button == &listenButton)
    {
        c.setListen (! c.isListenActive(), true);
    }
    else if (button == &optionsButton)
    {
        chainManager.showChainMenu (&c, nullptr);
    }
    else if (button == &delayButton)
    {
        auto selector = std::make_unique<DelayCompSelector> (&c);
        // The call-out box takes ownership of the selector. With no parent component given, the
        // target area is read as screen coordinates, hence getScreenBounds().
        juce::CallOutBox::launchAsynchronously (std::move (selector), delayButton.getScreenBounds(), nullptr);
    }
}

void ChainInputBox::labelTextChanged (juce::Label* label)
{
    if (label == &nameLabel)
        if (auto chain = getChainPtr())
            chain->setName (nameLabel.getText(), true);
}

void ChainInputBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The selection is not stored here: paint() asks the chain whether it is selected, so a
    // repaint is enough.
    if (source == &windowManager.getSelectionSet())
    {
        repaint();
        return;
    }

    if (auto* picker = dynamic_cast<ColourPalettePicker*> (source))
    {
        if (auto chain = getChainPtr())
        {
            chain->setColour (picker->getSelectedColour());
            repaint();

            // The picker's parent is the call-out box, and ending its modal state closes the
            // palette after one pick. Without a chain the palette stays open.
            if (auto* callOut = picker->getParentComponent())
                callOut->exitModalState (1);
        }
    }
}

void ChainInputBox::mouseDown (const juce::MouseEvent& e)
{
    // The strip spans y 18 to 26, between the name label, which ends at 17, and the buttons, which
    // start at 29. No child covers it, so the press arrives here.
    if (! (e.mods.isRightButtonDown() && colourStrip.contains (e.position)))
        return;

    auto picker = std::make_unique<ColourPalettePicker> (4, 4);
    picker->setSize (300, 300);
    picker->addChangeListener (this);
    // Stored before the move below, after which picker is empty. The destructor needs this pointer
    // to unregister from a palette that is still open.
    openPalette = picker.get();
    const auto area = localAreaToGlobal (colourStrip.getSmallestIntegerContainer());
    juce::CallOutBox::launchAsynchronously (std::move (picker), area, nullptr);
}

//==============================================================================
juce::String ChainInputBox::getFormatText() const
{
    auto chain = getChainPtr();

    if (chain == nullptr || chain->getBusCount (true) == 0)
        return "0";

    // Only input bus 0 counts: one channel gives "M", two give "St" and six give "6".
    const auto channels = chain->getChannelCountOfBus (true, 0);
    return channels == 1 ? juce::String ("M") : channels == 2 ? juce::String ("St") : juce::String (channels);
}

void ChainInputBox::paint (juce::Graphics& g)
{
    auto chain = getChainPtr();

    if (chain == nullptr)
    {
        g.fillAll (juce::Colour (0xff363636));
        return;
    }

    auto background = juce::Colour (0xff363636);

    if (chain->isSelected())
        background = background.brighter (0.19f);

    g.fillAll (background);

    if (chain->isSelected())
    {
        g.setColour (juce::Colour (0xff29aae1));
        g.drawRect (getLocalBounds(), 1);
    }

    g.setColour (chain->getColour());
    g.fillRect (colourStrip);

    // In this mode the group number gets a badge 15 wide at x 88. The dark panel shrinks from 77
    // to 62 to make room: 26 + 62 = 88 meets the badge, and in both cases the row ends at 103.
    if (chain->getDelayMode() == ProcessorChain::timeAlignGroup)
    {
        const juce::Rectangle<int> badge (88, 83, 15, 26);

        // The group colours come from this look and feel; under another one the number is drawn
        // without a filled badge.
        if (auto* marvessa = dynamic_cast<MarvessaLookAndFeel*> (&getLookAndFeel()))
        {
            g.setColour (marvessa->getPaletteColour (chain->getAdcGroup()));
            g.fillRect (badge);
        }

        g.setColour (juce::Colour (0xff000000));
        g.drawText (juce::String (chain->getAdcGroup()), badge, juce::Justification::centred, true);
        g.setColour (juce::Colour (0x2d000000));
        g.fillRect (26, 83, 62, 26);
    }
    else
    {
        g.setColour (juce::Colour (0x2d000000));
        g.fillRect (26, 83, 77, 26);
    }

    const juce::Rectangle<float> circle (29.0f, 58.0f, 19.0f, 19.0f);
    // Derived from the background chosen above, so the circle gets lighter along with a selected
    // box.
    g.setColour (background.darker (0.19f));
    g.fillEllipse (circle);
    g.setColour (juce::Colour (0xff000000));
    g.drawEllipse (circle, 1.0f);

    g.setColour (juce::Colour (0xffb2b2b2));
    g.setFont (12.0f);
    g.drawFittedText (getFormatText(), circle.toNearestInt(), juce::Justification::centred, 1);
}

void ChainInputBox::resized()
{
    const auto w = getWidth(), h = getHeight();
    colourStrip = { 1.0f, 18.0f, (float) (w - 1), 8.0f };
    nameLabel.setBounds (0, 0, w, 17);

    if (getChainPtr() != nullptr)
    {
        // At the default 130 by 111 the power button ends at 53, so the meters start at 54 and are
        // 111 - 54 - 2 = 55 high. The output meter then spans x 103 to 127.
        const auto top = powerButton.getBottom() + 1;
        inputMeter.setBounds (1, top, 24, h - top - 2);
        outputMeter.setBounds (w - 27, top, 24, h - top - 2);
    }
}
