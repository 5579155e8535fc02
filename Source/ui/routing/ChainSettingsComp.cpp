/*
 * Edits a copy of a chain's settings and passes it on when the user presses OK. Name, colour and
 * mute flag are written straight into the copy. Bus layouts go through two working arrays, main
 * bus at index 0 and side chain at input index 1, which are copied over after each edit. Setting a
 * main layout refills its box, whose delayed notification returns here and is ignored if that
 * layout is already set. The multiple-chains choice is merged in before the callback runs.
 */
#include "ui/routing/ChainSettingsComp.h"

#include "app/widgets/DialogLaunch.h"
#include "engine/ChainManager.h"
#include "ui/routing/ColourPalettePicker.h"

namespace
{
    /** Every layout the layout boxes offer; item id n is element n - 1. */
    const juce::Array<juce::AudioChannelSet>& chainSettingsLayoutChoices()
    {
        // Built on the first call and unchanged afterwards, so an id given out by fillLayoutCombo
        // finds the same layout in comboBoxChanged.
        static const auto choices = []
        {
            juce::Array<juce::AudioChannelSet> sets;

            for (int n = 1; n <= 63; ++n)
                sets.addArray (juce::AudioChannelSet::channelSetsWithNumberOfChannels (n));

            return sets;
        }();

        return choices;
    }
}

// Every child is built before setSize, because that runs resized, which dereferences the name
// editor, the button row and the selector.
ChainSettingsComp::ChainSettingsComp (const ChainSettings& initial, DataModule* dataModule, bool showMultipleChains, Callback onOk)
    : settings (initial),
      inputLayouts (initial.busesLayout.inputBuses),
      outputLayouts (initial.busesLayout.outputBuses),
      callback (std::move (onOk))
{
    const auto makeLabel = [this] (const char* name, const char* text, float height, bool bold, juce::Rectangle<int> bounds)
    {
        auto label = std::make_unique<juce::Label> (name, text);
        label->setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
        label->setJustificationType (juce::Justification::centredLeft);
        label->setEditable (false, false, false);
        label->setBounds (bounds);
        addAndMakeVisible (*label);
        return label;
    };

    labelName = makeLabel ("labelName", "Chain Name:", 15.0f, true, { 0, 3, 150, 20 });

    nameEditor = std::make_unique<juce::TextEditor> ("nameEditor");
    nameEditor->setComponentID ("chain-name-editor");
    nameEditor->setTooltip ("The name of this chain (e.g. \"Drums\")");
    nameEditor->setMultiLine (false);
    nameEditor->setReadOnly (false);
    nameEditor->addListener (this);
    addAndMakeVisible (*nameEditor);

    labelColor = makeLabel ("labelColor", "Chain Color:", 15.0f, true, { 205, 3, 150, 20 });

    colorArea = std::make_unique<juce::Component> ("colorArea");
    colorArea->setBounds (210, 24, 162, 24);
    // The area paints nothing itself: paint draws a colour block 100 pixels wide beneath it, while
    // clicks count over the area's full width of 162 and arrive in mouseDown.
    colorArea->addMouseListener (this, false);
    addAndMakeVisible (*colorArea);

    labelCfg = makeLabel ("labelCfg", "I/O Configuration:", 15.0f, true, { 2, 59, 150, 20 });
    lblMainBus = makeLabel ("lblMainBus", "Main Bus", 15.0f, true, { 1, 79, 150, 24 });
    lblInputs = makeLabel ("lblInputs", "Inputs:", 13.0f, false, { 1, 101, 167, 18 });
    lblOutputs = makeLabel ("lblInputs", "Outputs:", 13.0f, false, { 215, 101, 167, 18 });

    const auto makeCombo = [this] (const char* name, const char* tooltip, juce::Rectangle<int> bounds)
    {
        auto combo = std::make_unique<juce::ComboBox> (name);
        combo->setTooltip (tooltip);
        combo->setEditableText (false);
        combo->setJustificationType (juce::Justification::centredLeft);
        combo->setTextWhenNothingSelected ("Mono");
        combo->addListener (this);
        combo->setBounds (bounds);
        addAndMakeVisible (*combo);
        return combo;
    };

    comboMainInput = makeCombo ("comboMainInput", "Set the input configuration for this chain", { 4, 119, 141, 24 });
    comboMainInput->setComponentID ("chain-input-layout");

    mainBusLink = std::make_unique<juce::ToggleButton> ("Link");
    mainBusLink->setName ("mainBusLink");
    // The link is not part of the settings and starts switched on even if the two layouts differ;
    // nothing is aligned until an input layout is set.
    mainBusLink->setToggleState (true, juce::dontSendNotification);
    mainBusLink->addListener (this);
    mainBusLink->setBounds (158, 121, 52, 24);
    addAndMakeVisible (*mainBusLink);

    comboMainOutput = makeCombo ("comboMainOutput", "Set the number of inputs and outputs for this chain", { 219, 119, 142, 24 });
    comboMainOutput->setTextWhenNoChoicesAvailable ("(no choices)");
    comboMainOutput->setComponentID ("chain-output-layout");

    lblSideChain = makeLabel ("lblSideChain", "Side-Chain Input Channels:", 15.0f, true, { 1, 163, 170, 24 });

    sideChainSilder = std::make_unique<juce::Slider> ("sideChainSilder");
    sideChainSilder->setTooltip ("Number of channels in the side chain bus. 0 = no side chain");
    sideChainSilder->setRange (0.0, 32.0, 1.0);
    sideChainSilder->setSliderStyle (juce::Slider::IncDecButtons);
    sideChainSilder->setTextBoxStyle (juce::Slider::TextBoxLeft, false, 50, 20);
    sideChainSilder->addListener (this);
    sideChainSilder->setBounds (4, 184, 163, 24);
    addAndMakeVisible (*sideChainSilder);

    preMuteBtn = std::make_unique<juce::ToggleButton> ("Audio mute affects input");
    preMuteBtn->setName ("preMuteBtn");
    preMuteBtn->setTooltip ("When enabled, the mute button affects the input signal. To keep reverb tails.");
    preMuteBtn->addListener (this);
    preMuteBtn->setBounds (4, 229, 193, 24);
    addAndMakeVisible (*preMuteBtn);

    // Built even when it stays hidden, since resized positions it in both modes; installOn passes
    // a null dataModule when an existing chain is edited.
    multiChainSelector = std::make_unique<MultipleChainsSelector> (dataModule);
    multiChainSelector->setName ("multiChainSelector");
    addChildComponent (*multiChainSelector);
    multiChainSelector->setVisible (showMultipleChains);

    okCancelButtons = std::make_unique<OkCancelButtons> ([this]
    {
        applyMultipleChains();

        if (callback)
            callback (settings);
    });
    okCancelButtons->setName ("okCancelButtons");
    okCancelButtons->addChangeListener (this);
    addAndMakeVisible (*okCancelButtons);

    sectionOutline.startNewSubPath (2.0f, 82.0f);
    sectionOutline.lineTo (131.0f, 82.0f);
    sectionOutline.quadraticTo (135.0f, 95.0f, 151.0f, 98.0f);
    sectionOutline.lineTo (399.0f, 97.0f);
    sectionOutline.lineTo (399.0f, 148.0f);
    sectionOutline.lineTo (2.0f, 148.0f);
    sectionOutline.closeSubPath();

    setComponentID ("ChainSettingsComp");
    refreshFromSettings();
    setSize (400, 430);
    fillLayoutCombo (true);
    fillLayoutCombo (false);
}

// The palette belongs to its call-out box and may outlive the dialog, so it must stop notifying
// it. If the palette went first, openPalette is null and nothing is removed.
ChainSettingsComp::~ChainSettingsComp()
{
    if (auto* picker = dynamic_cast<ColourPalettePicker*> (openPalette.getComponent()))
        picker->removeChangeListener (this);

    colorArea->removeMouseListener (this);
}

void ChainSettingsComp::launch (const ChainSettings& initial, DataModule* dataModule, bool showMultipleChains, Callback onOk)
{
    auto content = std::make_unique<ChainSettingsComp> (initial, dataModule, showMultipleChains, std::move (onOk));
    // Taken before the move: only ownership passes on, so the reference still names the same
    // editor afterwards.
    auto& name = *content->nameEditor;

    if (auto* window = launchDialogWindow ("Chain Settings", std::move (content), nullptr, DialogTitleBar::drawn, DialogSizing::fixed))
        giveDialogKeyboardTo (*window, name);
}

void ChainSettingsComp::closeOpenDialogs()
{
    auto& desktop = juce::Desktop::getInstance();

    // Walking from the last index down keeps the remaining indices right if a window leaves the
    // desktop during the loop.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dynamic_cast<ChainSettingsComp*> (window->getContentComponent()) != nullptr && window->isCurrentlyModal())
                window->exitModalState (0);
}

void ChainSettingsComp::installOn (ChainManager& chainManager, DataModule& dataModule)
{
    auto* model = &dataModule;
    chainManager.setSettingsDialog ([model] (const ProcessorChain::ChainSettings& initial, int mode,
                                             std::function<void (ProcessorChain::ChainSettings)> onOk)
    {
        // Mode 1 stands for new chains; any other value edits an existing chain, with the selector
        // hidden and no model.
        const bool newChains = mode == 1;
        launch (initial, newChains ? model : nullptr, newChains, std::move (onOk));
    });
}

void ChainSettingsComp::removeFrom (ChainManager& chainManager)
{
    chainManager.setSettingsDialog (nullptr);
    closeOpenDialogs();
}

//==============================================================================
void ChainSettingsComp::refreshFromSettings()
{
    // Name, slider and mute button are set silently, because their listeners would write the
    // values straight back into settings.
    nameEditor->setText (settings.chainName, juce::dontSendNotification);
    fillLayoutCombo (true);
    fillLayoutCombo (false);
    // Input bus 1 is the side chain: stereo plus a mono side chain shows 1, a lone main bus shows
    // 0.
    sideChainSilder->setValue (inputLayouts.size() < 2 ? 0 : inputLayouts.getReference (1).size(), juce::dontSendNotification);
    preMuteBtn->setToggleState (settings.muteAffectsInput, juce::dontSendNotification);
    repaint();
}

// Has to follow each change of the working arrays, as the callback receives only settings.
void ChainSettingsComp::copyLayoutsToSettings()
{
    settings.busesLayout.inputBuses = inputLayouts;
    settings.busesLayout.outputBuses = outputLayouts;
}

// Replaces only bus 0, so a side chain keeps its place: for quad, [stereo, mono] becomes [mono]
// and then [quad, mono]. An empty list gains a main bus. With the link on the output follows, but
// setOutputLayout never changes the input, so the link works one way.
void ChainSettingsComp::setInputLayout (juce::AudioChannelSet set)
{
    if (! inputLayouts.isEmpty())
        inputLayouts.remove (0);

    inputLayouts.insert (0, set);
    copyLayoutsToSettings();
    fillLayoutCombo (true);

    if (mainBusLink->getToggleState())
        setOutputLayout (set);
}

// Without an output bus this does nothing, so a linked input change cannot add one.
void ChainSettingsComp::setOutputLayout (juce::AudioChannelSet set)
{
    if (outputLayouts.isEmpty())
        return;

    outputLayouts.set (0, set);
    copyLayoutsToSettings();
    fillLayoutCombo (false);
}

// Rebuilds one box's menu and selects the current main layout. Items go in through the box's root
// menu so that they can carry actions and sit in submenus, while their ids run on across all
// groups.
void ChainSettingsComp::fillLayoutCombo (bool input)
{
    auto& combo = input ? *comboMainInput : *comboMainOutput;
    const auto& layouts = input ? inputLayouts : outputLayouts;
    const auto current = layouts.isEmpty() ? juce::AudioChannelSet() : layouts.getReference (0);

    combo.clear (juce::dontSendNotification);
    auto* root = combo.getRootMenu();
    juce::PopupMenu surround, ambisonic, discrete;
    // A menu pick can arrive after the dialog has been deleted; the action then finds null and
    // does nothing.
    juce::Component::SafePointer<ChainSettingsComp> self (this);
    int id = 1, selectedId = -1;

    for (const auto& set : chainSettingsLayoutChoices())
    {
        const auto text = set.getDescription();
        juce::PopupMenu::Item item (text);
        item.itemID = id;
        item.action = [self, set, input]
        {
            if (self != nullptr)
            {
                if (input)
                    self->setInputLayout (set);
                else
                    self->setOutputLayout (set);
            }
        };

        auto* target = root;

        // The first match on the description decides the group: "LCRS" goes to surround by its
        // "RS", while "Mono" and "Stereo" match nothing and stay in the root menu.
        if (text.contains ("Ambisonics"))
            target = &ambisonic;
        else if (text.contains ("Discrete"))
            target = &discrete;
        else if (text.contains ("Surround") || text.contains ("Quad") || text.contains ("Hex") || text.contains ("Octa")
                 || text.contains ("Penta") || text.contains ("RS"))
            target = &surround;

        target->addItem (std::move (item));

        if (set == current)
            selectedId = id;

        ++id;
    }

    // Submenus are added after the loop because addSubMenu takes the menu as it is at that moment;
    // items added later would not show.
    if (surround.getNumItems() > 0)
        root->addSubMenu ("Surround", surround);

    if (ambisonic.getNumItems() > 0)
        root->addSubMenu ("Ambisonic", ambisonic);

    if (discrete.getNumItems() > 0)
        root->addSubMenu ("Discreet channels", discrete);

    // The box was cleared above, so choosing the same id again counts as a change and
    // comboBoxChanged is called later.
    combo.setSelectedId (selectedId, juce::sendNotificationAsync);
}

void ChainSettingsComp::applyMultipleChains()
{
    if (multiChainSelector != nullptr && multiChainSelector->isVisible())
        multiChainSelector->applyTo (settings);
}

//==============================================================================
void ChainSettingsComp::comboBoxChanged (juce::ComboBox* combo)
{
    const auto input = combo == comboMainInput.get();

    if (! input && combo != comboMainOutput.get())
        return;

    const auto& choices = chainSettingsLayoutChoices();
    const auto id = combo->getSelectedId();

    if (! juce::isPositiveAndNotGreaterThan (id, choices.size()))
        return;

    // Refilling a box selects its current layout again: only a different one is set.
    const auto& set = choices.getReference (id - 1);
    const auto& layouts = input ? inputLayouts : outputLayouts;

    // Keeps a refill from acting as a choice. With mono in and stereo out, the input box's first
    // notification would otherwise set mono again and, through the link, turn the output mono too;
    // each refill would also trigger the next.
    if (! layouts.isEmpty() && layouts.getReference (0) == set)
        return;

    if (input)
        setInputLayout (set);
    else
        setOutputLayout (set);
}

void ChainSettingsComp::textEditorTextChanged (juce::TextEditor& editor)
{
    if (&editor == nameEditor.get())
        settings.chainName = editor.getText();
}

// The link button reports here too but is ignored: its state is read when an input layout is set,
// so switching it on does not align the output by itself.
void ChainSettingsComp::buttonClicked (juce::Button* button)
{
    if (button == preMuteBtn.get())
        settings.muteAffectsInput = preMuteBtn->getToggleState();
}

void ChainSettingsComp::sliderValueChanged (juce::Slider* slider)
{
    if (slider != sideChainSilder.get())
        return;

    const auto channels = juce::roundToInt (slider->getValue());

    if (channels != 0)
    {
        // The count picks a standard layout: 1 gives mono, 2 stereo. It is appended behind a lone
        // main bus or replaces the side chain already there, so [stereo] with 2 becomes [stereo,
        // stereo].
        const auto set = juce::AudioChannelSet::canonicalChannelSet (channels);

        if (inputLayouts.size() <= 1)
            inputLayouts.add (set);
        else
            inputLayouts.set (1, set);
    }
    else if (inputLayouts.size() > 1)
    {
        inputLayouts.remove (1);
    }

    copyLayoutsToSettings();
}

void ChainSettingsComp::mouseDown (const juce::MouseEvent& e)
{
    // Presses on the dialog's own background arrive here as well and must not open the palette.
    if (e.eventComponent != colorArea.get())
        return;

    auto picker = std::make_unique<ColourPalettePicker> (4, 4);
    picker->setSize (300, 300);
    picker->addChangeListener (this);
    // Noted before ownership moves to the call-out box, so the destructor can find the palette.
    // With no parent given, the box takes its target area in screen coordinates.
    openPalette = picker.get();
    juce::CallOutBox::launchAsynchronously (std::move (picker), colorArea->getScreenBounds(), nullptr);
}

void ChainSettingsComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == okCancelButtons.get())
    {
        applyMultipleChains();
    }
    else if (auto* picker = dynamic_cast<ColourPalettePicker*> (source))
    {
        // Applied at each change of the palette, but only to the copy, so Cancel drops it.
        settings.chainColour = picker->getSelectedColour();
        repaint();
    }
}

//==============================================================================
void ChainSettingsComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
    g.setColour (juce::Colour (0xff585c68));
    // The band ends at y 226, just above the mute button at 229. It is filled before the
    // translucent outline, which would otherwise be covered.
    g.fillRect (2, 55, getWidth() - 4, 171);
    g.setColour (juce::Colour (0x29000000));
    g.fillPath (sectionOutline);
    g.setColour (settings.chainColour);
    g.fillRect (labelColor->getX() + 5, 24, 100, 24);
}

void ChainSettingsComp::resized()
{
    nameEditor->setBounds (3, 24, proportionOfWidth (0.4925f), 24);
    okCancelButtons->setBounds (getWidth() - 214, getHeight() - 30, 210, 24);
    multiChainSelector->setBounds (1, getHeight() - 164, getWidth() - 2, 128);
}
