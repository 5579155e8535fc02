/*
 * Builds the page from two channel tables and a row of buttons described by a table of constants.
 * A click is told apart by the button's component name in buttonClicked(), which passes it to one
 * of the two lists, to the audio core, or to the file methods here. The page holds no channel
 * state of its own; the lists read it from the core whenever they are refreshed or painted. Labels
 * and tables are laid out in resized(), whereas the buttons keep the bounds they get in the
 * constructor.
 */
#include "ui/options/AudioChannelOptionsComp.h"

#include "services/ModalPrompts.h"
#include "engine/AudioCore.h"

namespace
{
    // One button of the page. The name is the key that buttonClicked() and findButton() compare;
    // text and tooltip are the English strings looked up for translation. The height is not
    // stored, as every button is 24 high.
    struct AudioChannelOptionsButtonKind
    {
        const char* name;
        const char* text;
        const char* tooltip;
        int x, y, width;
    };

    // Each name here needs its branch in buttonClicked(): a click on a button whose name has none
    // falls through the chain and does nothing. The coordinates are relative to the page.
    const AudioChannelOptionsButtonKind audioChannelOptionsButtons[] {
        { "btnEnableAllInputs",        "Enable All",          "Enable all available inputs", 8, 272, 110 },
        { "btnEnableSelected",         "Enable Selected",     "Enable all selected inputs", 123, 272, 110 },
        { "btnDisableSelected",        "Disable Selected",    "Disable all selected inputs", 238, 272, 115 },
        { "btnAddVirtualInput",        "Add Virtual",         "Add virtual input. Virtual inputs can be used if you later plan to connect to an audio device with more I/O", 360, 272, 92 },
        { "btnRemoveVirtualIn",        "Remove Virtual",      "Remove last virtual input\n", 456, 272, 112 },
        { "btnClearVirtualIn",         "Clear Virtual",       "Remove all virtual inputs", 572, 272, 92 },
        { "btnEnableAllOutputs",       "Enable All",          "Enable all available outputs", 7, 529, 110 },
        { "btnEnableSelectedOutputs",  "Enable Selected",     "Enable all selected outputs", 122, 529, 110 },
        { "btnDisableSelectedOutputs", "Disable Selected",    "Disable all selected outputs", 237, 529, 115 },
        { "btnAddVirtualOut",          "Add Virtual",         "Add virtual output. Virtual outputs can be used if you later plan to connect to an audio device with more I/O", 360, 529, 92 },
        { "btnRemoveVirtualOut",       "Remove Virtual",      "Remove last virtual output\n", 456, 529, 112 },
        { "btnClearVirtualOut",        "Clear Virtual",       "Remove all virtual outputs", 572, 529, 92 },
        { "SaveDefaultButton",         "Save Default Labels", "Sets the current user labels as the default channel names for new projects", 8, 594, 130 },
        { "RestoreDefaultButton",      "Load Default Labels", "Loads the user labels previously saved using the Use As Default button", 142, 594, 120 },
        { "saveChannelsButton",        "Save setup to file",  "Save the audio channel setup to a file", 279, 594, 120 },
        { "loadChannelsButton",        "Load setup from file", "Load the channels setup from a file", 403, 594, 120 },
    };

    // The text passed in is the English key, line breaks included, so changing a character of it
    // also loses its translation. Font and colour can be changed after the call, but not before:
    // the font is set here.
    void audioChannelOptionsStyleLabel (juce::Label& label, const juce::String& name, const juce::String& text)
    {
        label.setName (name);
        label.setText (TRANS (text), juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain));
        label.setJustificationType (juce::Justification::centredLeft);
        label.setEditable (false, false, false);
    }
}

AudioChannelOptionsComp::AudioChannelOptionsComp (AudioCore& core)
    : audioCore (core),
      inputList (core, 0),
      outputList (core, 1)
{
    setName ("AudioChannelOptionsComp");

    audioChannelOptionsStyleLabel (warningLabel, "warningLabel",
                                   "Warning!\nEnabling or disabling inputs/outputs might change/shuffle the current audio routing in the project");
    // Has to follow the styling call, which sets the 15 point font that this smaller one replaces.
    warningLabel.setFont (juce::Font (12.0f, juce::Font::plain));
    warningLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffb9cf));
    audioChannelOptionsStyleLabel (audioInputsLabel, "audioInputsLabel", "Audio Inputs");
    audioChannelOptionsStyleLabel (audioOutputsLabel, "audioOutputsLabel", "Audio Outputs");
    audioChannelOptionsStyleLabel (defaultLabel, "defaultLabel", "User Labels:");
    audioChannelOptionsStyleLabel (activeChannelsLabel, "ActiveChannels", "Active Channels:");

    for (auto* label : { &warningLabel, &audioInputsLabel, &audioOutputsLabel, &defaultLabel, &activeChannelsLabel })
        addAndMakeVisible (label);

    inputList.setName ("inputPatchList");
    outputList.setName ("OutputPatchList");
    addAndMakeVisible (inputList);
    addAndMakeVisible (outputList);

    for (auto& kind : audioChannelOptionsButtons)
    {
        // The constructor's first argument becomes the visible text as well as the name. setName()
        // then replaces only the component name, so the button goes on showing its translated
        // text. The array owns the button; the page merely shows it as a child.
        auto* button = buttons.add (new juce::TextButton (TRANS (kind.text), TRANS (kind.tooltip)));
        button->setName (kind.name);
        button->setComponentID (kind.name);
        button->setBounds (kind.x, kind.y, kind.width, 24);
        button->addListener (this);
        addAndMakeVisible (button);
    }

    // Giving the page a size calls resized(), which places the labels and tables, so they must
    // have been added and named by now.
    setSize (600, 400);
}

AudioChannelOptionsComp::~AudioChannelOptionsComp() = default;

// Compares the component name, not the visible text, so a lookup works in any language. The search
// is linear and returns the first match; the pointer stays owned by the page.
juce::TextButton* AudioChannelOptionsComp::findButton (const juce::String& name) const
{
    for (auto* button : buttons)
        if (button->getName() == name)
            return button;

    return nullptr;
}

//==============================================================================
void AudioChannelOptionsComp::buttonClicked (juce::Button* button)
{
    const auto name = button->getName();

    // Enabling and disabling go through the lists, because the selection is known only to them;
    // the virtual channels and default labels belong to the core. Loading the default labels also
    // refreshes the tables here, so that the new texts show at once.
    if (name == "btnEnableAllInputs")                 inputList.activateAll();
    else if (name == "btnEnableAllOutputs")           outputList.activateAll();
    else if (name == "btnEnableSelected")             inputList.setSelectedChannelsActive (true);
    else if (name == "btnEnableSelectedOutputs")      outputList.setSelectedChannelsActive (true);
    else if (name == "btnDisableSelected")            inputList.setSelectedChannelsActive (false);
    else if (name == "btnDisableSelectedOutputs")     outputList.setSelectedChannelsActive (false);
    else if (name == "btnAddVirtualInput")            audioCore.addVirtualInputChannel();
    else if (name == "btnAddVirtualOut")              audioCore.addVirtualOutputChannel();
    else if (name == "btnRemoveVirtualIn")            audioCore.removeVirtualInputChannel();
    else if (name == "btnRemoveVirtualOut")           audioCore.removeVirtualOutputChannel();
    else if (name == "btnClearVirtualIn")             audioCore.removeAllVirtualInputChannels();
    else if (name == "btnClearVirtualOut")            audioCore.removeAllVirtualOutputChannels();
    else if (name == "SaveDefaultButton")             audioCore.saveDefaultAudioLabels();
    else if (name == "RestoreDefaultButton")          { audioCore.loadDefaultAudioLabels(); refreshTables(); }
    else if (name == "saveChannelsButton")            saveSetupToFile();
    else if (name == "loadChannelsButton")            loadSetupFromFile();
}

void AudioChannelOptionsComp::saveSetupToFile()
{
    const auto chosen = ModalPrompts::chooseFileToSave ({ this }, TRANS ("Save Audio Channels Settings"),
                                                        juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.xml");

    // An empty file is the answer of a cancelled chooser, so nothing is written and no message
    // appears.
    if (chosen == juce::File())
        return;

    // The message shows the chosen path with its extension replaced by .xml: a choice of setup.txt
    // is reported as setup.xml.
    if (! audioCore.exportIODeviceProperties (chosen))
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Save Audio Channels Settings"),
                                        TRANS ("The audio channel setup could not be written to") + " "
                                            + chosen.withFileExtension ("xml").getFullPathName());
}

void AudioChannelOptionsComp::loadSetupFromFile()
{
    const auto chosen = ModalPrompts::chooseFileToOpen ({ this }, TRANS ("Load Audio Channels Settings"),
                                                        juce::File::getSpecialLocation (juce::File::userHomeDirectory), "*.xml");

    if (chosen == juce::File())
        return;

    audioCore.importIODeviceProperties (chosen);
    // Does not wait for the core's change message: the import can alter the row count, the ticks
    // and the user labels, and both tables take them over right here.
    refreshTables();
}

void AudioChannelOptionsComp::refreshTables()
{
    for (auto* list : { &inputList, &outputList })
    {
        // Both calls are needed: updateContent() asks the model for the row count again and
        // refreshes the cells' components, which hold the user label texts, while repaint()
        // redraws what is painted, such as the device labels.
        list->updateContent();
        list->repaint();
    }
}

//==============================================================================
void AudioChannelOptionsComp::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3c3c3c));
}

void AudioChannelOptionsComp::resized()
{
    // The width follows the page: at 600 it is 587.52, rounded to 588. The heights and vertical
    // positions are fixed, so a taller page does not give the tables more rows.
    warningLabel.setBounds (4, 6, juce::roundToInt (0.9792 * getWidth()), 42);
    audioInputsLabel.setBounds (4, 45, 150, 24);
    // Starts 8 pixels in and leaves 12 at the right edge: a page 600 wide gives a table of 580.
    inputList.setBounds (8, 69, getWidth() - 20, 195);
    audioOutputsLabel.setBounds (4, 305, 150, 24);
    outputList.setBounds (8, 329, getWidth() - 20, 193);
    defaultLabel.setBounds (0, 570, 150, 24);
    activeChannelsLabel.setBounds (275, 570, 150, 24);
}
