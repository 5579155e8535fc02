/*
 * Offers one button for each way of adding a controller and turns a click into a call on the
 * controller manager. The constructor sets the buttons up from a table and registers the panel as
 * their listener; the destructor takes that registration back. On a click the surrounding call-out
 * box is put away before the manager is called, and the panel keeps no record of what was chosen.
 */
#include "ui/controllers/NewControllerMenu.h"

#include "BinaryData.h"
#include "control/ControllerManager.h"

NewControllerMenu::NewControllerMenu (ControllerManager& manager, DataModule&)
    : controllerManager (manager)
{
    // A null image marks a button that shows text only: "Load From File" skips the indent, text
    // placement and picture steps in the loop below.
    const struct { IconButton* button; const char* text; const char* tooltip; const char* image; int size; } kinds[] = {
        { &midiButton,      "MIDI",           "Create a new MIDI Controller", BinaryData::MidiSymbolBlue_svg, BinaryData::MidiSymbolBlue_svgSize },
        { &loadButton,      "Load From File", "Load a controller from file",  nullptr, 0 },
        { &oscButton,       "OSC",            "Create a new OSC controller",  BinaryData::EthernetSymbol_svg, BinaryData::EthernetSymbol_svgSize },
        { &companionButton, "Companion",      "Create new controller for use with Companion & Stream Deck", BinaryData::Companion_svg, BinaryData::Companion_svgSize },
        { &mackieButton,    "MCU",            "Create new Midi controller for use with Mackie MCU protocol", BinaryData::MCUicon_svg, BinaryData::MCUicon_svgSize }
    };

    for (const auto& kind : kinds)
    {
        kind.button->setComponentID (kind.button->getName());
        kind.button->setTooltip (juce::translate (kind.tooltip));
        kind.button->setButtonText (juce::translate (kind.text));
        kind.button->addListener (this);

        if (kind.image != nullptr)
        {
            kind.button->setEdgeIndent (7.0f);
            kind.button->setTextBelowImage (true);

            // Data that cannot be read as an image gives null, and the button then keeps its text
            // without a picture. The Drawable belongs to this statement and is deleted when it
            // ends; the button is handed a plain pointer.
            if (auto image = juce::Drawable::createFromImageData (kind.image, (size_t) kind.size))
                kind.button->setImages (image.get(), nullptr, nullptr);
        }

        addAndMakeVisible (kind.button);
    }

    midiButton.setBounds (5, 22, 80, 58);

    headLabel.setText (juce::translate ("Add new controller:"), juce::dontSendNotification);
    headLabel.setFont (juce::Font (15.0f, juce::Font::plain));
    headLabel.setJustificationType (juce::Justification::centredLeft);
    headLabel.setEditable (false, false, false);
    addAndMakeVisible (headLabel);
    headLabel.setBounds (1, -1, 150, 24);

    // Changing the size calls resized() at once, which places the four buttons that have no bounds
    // yet.
    setSize (490, 90);
}

NewControllerMenu::~NewControllerMenu()
{
    for (auto* button : { &midiButton, &loadButton, &oscButton, &companionButton, &mackieButton })
        button->removeListener (this);
}

// The match is on the exact component name, not the translated caption. The const_cast is needed
// because the members are const inside this const method while callers get a button they can
// change.
juce::Button* NewControllerMenu::findButton (const juce::String& name) const
{
    for (auto* button : { &midiButton, &loadButton, &oscButton, &companionButton, &mackieButton })
        if (button->getName() == name)
            return const_cast<IconButton*> (button);

    return nullptr;
}

void NewControllerMenu::buttonClicked (juce::Button* button)
{
    // The call-out box goes first (it deletes this panel once it is dismissed), so that no
    // dialog or file chooser opens under it.
    auto& manager = controllerManager;

    // Hiding the parent takes it off the screen immediately, whereas dismiss() only posts a
    // message that closes the box later. A parent of another type is hidden but not dismissed.
    if (auto* parent = getParentComponent())
    {
        parent->setVisible (false);

        if (auto* box = dynamic_cast<juce::CallOutBox*> (parent))
            box->dismiss();
    }

    if (button == &midiButton)           manager.showNewMidiControllerDialog();
    else if (button == &oscButton)       manager.showNewOscControllerDialog();
    else if (button == &companionButton) manager.addCompanionController();
    else if (button == &mackieButton)    manager.addMackieController();
    else if (button == &loadButton)      manager.loadControllerFromFile();
}

void NewControllerMenu::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff808080));
}

void NewControllerMenu::resized()
{
    const auto w = getWidth();
    // The load button keeps to the right edge: at width 490 it spans 405 to 485. The others stand
    // 85 pixels apart from the left, 80 for the button and 5 for the gap.
    loadButton.setBounds (w - 85, 22, 80, 58);
    oscButton.setBounds (90, 23, 80, 58);
    companionButton.setBounds (175, 23, 80, 58);
    mackieButton.setBounds (260, 23, 80, 58);
}
