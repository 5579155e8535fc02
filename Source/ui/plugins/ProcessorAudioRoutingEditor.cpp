/*
 * Edits the gains of the selected processor and shows its channel patch. showProcessor loads the
 * knobs from the processor, and their asynchronous notifications reach sliderValueChanged, the one
 * place here that stores a gain in the processor. A typed value takes the same road:
 * labelTextChanged converts and clamps it, then moves the knob. Endless loops are avoided by
 * comparing a gain before writing it and by setting label texts without notification. The knobs
 * belong to the selected processor itself, while the patch may belong to its parent chain.
 */
#include "ui/plugins/ProcessorAudioRoutingEditor.h"

#include "app/UiComponent.h"
#include "services/TypedNumber.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "ui/plugins/PluginWindowManager.h"

#include <cmath>

//==============================================================================
juce::String gainToDecibelText (double gain, bool appendUnit)
{
    // Only a positive gain has a logarithm, so 0 and below take the fixed text. A gain of 2.0
    // gives 20 * log10 (2.0), shown as "6.02".
    const auto number = gain > 0.0 ? juce::String (20.0 * std::log10 (gain), 2) : juce::String ("-oo");
    return appendUnit ? number + "dB" : number;
}

std::optional<double> decibelTextToGain (const juce::String& text)
{
    const auto trimmed = text.trim();

    // Tested before a number is read, so the text gainToDecibelText writes for a gain of 0 comes
    // back as 0. Only the start is compared, so "-oodB" matches as well as "-oo".
    if (trimmed.startsWithIgnoreCase ("-oo") || trimmed.startsWithIgnoreCase ("-inf"))
        return 0.0;

    const auto decibels = readTypedNumber (trimmed);

    if (! decibels.has_value())
        return std::nullopt;

    // The factor 0.05 is the division by 20: "-6.02" becomes 10 ^ -0.301, about 0.5. The
    // comparison is strict, so exactly -100 already gives 0.
    return *decibels > -100.0 ? std::pow (10.0, *decibels * 0.05) : 0.0;
}

//==============================================================================
namespace
{
    void setUpGainKnob (juce::Slider& knob, const juce::String& name, juce::Colour fill)
    {
        knob.setName (name);
        knob.setComponentID (name);
        // The interval of 0 makes the knob continuous, so a gain set from the processor is not
        // rounded to a step. The top of 4.0 is about +12.04 dB; labelTextChanged clamps to the
        // same limits, so change both together.
        knob.setRange (0.0, 4.0, 0.0);
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        // Puts unity gain at the middle of the knob's travel, where a linear scale would have 2.0.
        // The skew is computed from the current range, so this has to follow setRange.
        knob.setSkewFactorFromMidPoint (1.0);
        knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
        knob.setValue (1.0, juce::dontSendNotification);
    }

    void setUpGainCaption (juce::Label& label, const juce::String& name, const juce::String& text)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (12.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }

    void setUpGainValue (juce::Label& label, const juce::String& name, juce::Colour editorBackground, juce::Colour highlight)
    {
        label.setName (name);
        label.setComponentID (name);
        label.setText (juce::translate ("0.0 db"), juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredLeft);
        // Editing starts on a double click only. The last argument keeps the typed text when the
        // editor loses focus, so clicking elsewhere commits it.
        label.setEditable (false, true, false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label.setColour (juce::TextEditor::backgroundColourId, editorBackground);
        label.setColour (juce::TextEditor::highlightColourId, highlight);
    }
}

ProcessorAudioRoutingEditor::ProcessorAudioRoutingEditor (PluginWindowManager* windows, DataModule* root, juce::ApplicationCommandManager& commandManager)
    : PluginEditorBase (windows, root),
      busConfigButton ("busConfigButton", juce::translate ("Show options menu")),
      patchComponent (root)
{
    setComponentID ("audio-routing-panel");
    showsAnyProcessor = true;

    setUpGainKnob (inputGainSlider, "inputGainSlider", juce::Colour (0xff25a7fc));
    setUpGainKnob (outputGainSlider, "outputGainSlider", juce::Colour (0xfffca525));
    setUpGainCaption (labelInputGain, "labelInputGain", juce::translate ("Input"));
    setUpGainCaption (labelOutputGain, "labelOutputGain", juce::translate ("Output") + "\n");
    setUpGainValue (labelInputGainValue, "labelInputGainValue", juce::Colour (0xffe8e8e8), juce::Colour (0x4011a8ee));
    setUpGainValue (labelOutputGainValue, "labelOutputGainValue", juce::Colour (0xffe4e4e4), juce::Colour (0x4011c2ee));

    for (auto* knob : { &inputGainSlider, &outputGainSlider })
        knob->addListener (this);

    for (auto* label : { &labelInputGainValue, &labelOutputGainValue })
        label->addListener (this);

    addAndMakeVisible (inputGainSlider);
    addAndMakeVisible (outputGainSlider);
    addAndMakeVisible (labelInputGain);
    addAndMakeVisible (labelOutputGain);
    addAndMakeVisible (labelInputGainValue);
    addAndMakeVisible (labelOutputGainValue);

    inputGainSlider.setBounds (6, 11, 34, 34);
    outputGainSlider.setBounds (99, 11, 34, 34);
    labelInputGain.setBounds (40, 12, 70, 13);
    labelOutputGain.setBounds (132, 12, 70, 13);
    labelInputGainValue.setBounds (40, 24, 70, 17);
    labelOutputGainValue.setBounds (132, 24, 70, 17);

    viewport.setName ("viewport");
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (15);
    addAndMakeVisible (viewport);

    auto icon = createEmbeddedDrawable ("IOConfigIcon_svg");
    busConfigButton.setImages (icon.get(), nullptr, nullptr);
    busConfigButton.addListener (this);
    // Added hidden: showProcessor makes it visible once a plug-in outside a chain is shown.
    addChildComponent (busConfigButton);

    // The viewport must not delete the patch component, which is a member of this class.
    viewport.setViewedComponent (&patchComponent, false);

    shortcuts = std::make_unique<ShortcutKeyListener> (*commandManager.getKeyMappings());
    addKeyListener (shortcuts.get());

    setSize (233, 250);
    // Sets up the empty state first, then lets the current selection replace it. The knob
    // notifications are asynchronous and read the knob when they run, so they see the final value,
    // not the one in between.
    showNoProcessor();
    followCurrentSelection();
}

ProcessorAudioRoutingEditor::~ProcessorAudioRoutingEditor()
{
    // The component holds only a plain pointer to the key listener, which is destroyed with the
    // members, before the juce::Component base.
    if (shortcuts != nullptr)
        removeKeyListener (shortcuts.get());

    // patchComponent is declared after viewport and therefore destroyed before it, so the viewport
    // lets go of it while both still exist.
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void ProcessorAudioRoutingEditor::showProcessor()
{
    setEnabled (true);

    auto* shown = processor.get();

    if (shown == nullptr)
        return;

    // The notification is wanted although the value comes from the processor: sliderValueChanged
    // refreshes the decibel label, finds the gain unchanged and writes nothing back.
    inputGainSlider.setValue (shown->getInputGain(), juce::sendNotificationAsync);
    outputGainSlider.setValue (shown->getOutputGain(), juce::sendNotificationAsync);

    // A plug-in inside a chain is patched through its chain.
    auto* patched = shown;
    auto* shownPlugin = plugin.get();

    if (shownPlugin != nullptr && shownPlugin->isPartOfChain() && shownPlugin->getParentChain() != nullptr)
        patched = shownPlugin->getParentChain();

    // Hidden for a chain, where plugin is null, and for a plug-in inside a chain. buttonClicked
    // repeats the same test.
    busConfigButton.setVisible (shownPlugin != nullptr && ! shownPlugin->isPartOfChain());

    patchedProcessor = patched;
    patchComponent.setProcessor (patched, nullptr);

    // Asked of the patched processor, so for a chained plug-in the chain decides which knobs are
    // visible, although they still set the plug-in's own gains.
    const auto inputs = patched->hasAudioInput();
    const auto outputs = patched->hasAudioOutput();

    for (auto* c : std::initializer_list<juce::Component*> { &inputGainSlider, &labelInputGain, &labelInputGainValue })
        c->setVisible (inputs);

    for (auto* c : std::initializer_list<juce::Component*> { &outputGainSlider, &labelOutputGain, &labelOutputGainValue })
        c->setVisible (outputs);

    // A double click, or a single click with alt held, returns the knob to unity.
    for (auto* knob : { &inputGainSlider, &outputGainSlider })
        knob->setDoubleClickReturnValue (true, 1.0, juce::ModifierKeys::altModifier);
}

void ProcessorAudioRoutingEditor::showNoProcessor()
{
    inputGainSlider.setValue (1.0, juce::sendNotificationAsync);
    outputGainSlider.setValue (1.0, juce::sendNotificationAsync);
    patchedProcessor = nullptr;
    patchComponent.setProcessor (nullptr, nullptr);
    setEnabled (false);
}

// Follows gain changes made elsewhere. Only the knobs are reloaded, from the selected processor
// and not from the argument; the patch is left alone.
void ProcessorAudioRoutingEditor::processorChanged (VnProcessorBase*)
{
    if (auto* shown = processor.get())
    {
        inputGainSlider.setValue (shown->getInputGain(), juce::sendNotificationAsync);
        outputGainSlider.setValue (shown->getOutputGain(), juce::sendNotificationAsync);
    }
}

// A new layout can change the channels and which knobs apply, so the whole panel is loaded again.
void ProcessorAudioRoutingEditor::processorLayoutChanged (VnProcessorBase*)
{
    if (processor != nullptr)
        showProcessor();
}

//==============================================================================
void ProcessorAudioRoutingEditor::sliderValueChanged (juce::Slider* knob)
{
    const auto isInputKnob = knob == &inputGainSlider;
    // Narrowed to float before the comparison below, so the value compared is the very one that
    // would be stored.
    const auto value = (float) knob->getValue();

    // A knob that only follows the processor writes nothing back.
    if (auto* shown = processor.get())
    {
        if (isInputKnob && shown->getInputGain() != value)
            shown->setInputGain (value, true);
        else if (! isInputKnob && shown->getOutputGain() != value)
            shown->setOutputGain (value, true);
    }

    (isInputKnob ? labelInputGainValue : labelOutputGainValue).setText (gainToDecibelText (value, true), juce::dontSendNotification);
}

void ProcessorAudioRoutingEditor::labelTextChanged (juce::Label* label)
{
    // Typing "20" asks for a gain of 10, which is clamped to 4.0: the label then reads "12.04dB"
    // and the knob goes to its end.
    auto& knob = label == &labelInputGainValue ? inputGainSlider : outputGainSlider;
    const auto gain = decibelTextToGain (label->getText());

    // A text without a number changes nothing: the label shows the knob's value again.
    const auto shownGain = gain.has_value() ? juce::jlimit (0.0, 4.0, *gain) : knob.getValue();
    // Written here and not left to sliderValueChanged, because a knob that already has this value
    // sends no notification. Typing "0" at unity gain still has to become "0.00dB".
    label->setText (gainToDecibelText (shownGain, true), juce::dontSendNotification);

    if (gain.has_value())
        knob.setValue (shownGain, juce::sendNotificationAsync);
}

void ProcessorAudioRoutingEditor::buttonClicked (juce::Button*)
{
    auto* shownPlugin = plugin.get();

    if (shownPlugin == nullptr || shownPlugin->isPartOfChain())
        return;

    if (windowManager != nullptr)
        windowManager->hideWindow (shownPlugin->getProcessorId());

    if (auto* ui = dataModule != nullptr ? dataModule->getUiComponent() : nullptr)
        ui->showIOConfigurationWindow (*shownPlugin);
}

void ProcessorAudioRoutingEditor::resized()
{
    // The top 56 pixels hold the knobs and labels at fixed positions; the viewport takes the rest.
    // It is sized first because the patch takes its width from it, while the patch keeps its own
    // height. At 233 by 250 the viewport is 233 by 194.
    viewport.setBounds (0, 56, getWidth(), getHeight() - 56);
    busConfigButton.setBounds (getWidth() - 28, 13, 23, 23);
    patchComponent.setSize (viewport.getWidth(), patchComponent.getHeight());
}
