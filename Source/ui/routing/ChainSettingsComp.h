#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/OkCancelButtons.h"
#include "engine/ChainSettings.h"
#include "ui/routing/MultipleChainsSelector.h"

#include <functional>
#include <memory>

class ChainManager;
class DataModule;

/** The content of the "Chain Settings" dialog: edits a copy of a chain's settings record (name,
    colour, main input and output layouts with an optional link, side-chain channels, whether
    the mute acts on the input) and, for new chains, the MultipleChainsSelector. OK hands the
    edited record to the opener's callback; Cancel applies nothing.

    Message thread only.
*/
class ChainSettingsComp final : public juce::Component,
                                public juce::ChangeListener,
                                public juce::TextEditor::Listener,
                                public juce::ComboBox::Listener,
                                public juce::Button::Listener,
                                public juce::Slider::Listener
{
public:
    using Callback = std::function<void (ChainSettings)>;

    ChainSettingsComp (const ChainSettings& settings, DataModule* dataModule, bool showMultipleChains, Callback onOk);
    ~ChainSettingsComp() override;

    /** Opens the dialog, titled "Chain Settings", and returns at once; the callback runs on OK. */
    static void launch (const ChainSettings& settings, DataModule* dataModule, bool showMultipleChains, Callback onOk);

    /** Closes every open "Chain Settings" dialog as cancelled. */
    static void closeOpenDialogs();

    /** Makes this dialog the settings dialog of the chain manager: its edit mode edits a chain,
        its new-chains mode also shows the MultipleChainsSelector, which reads the model. Both
        must outlive the installation; removeFrom ends it. */
    static void installOn (ChainManager& chainManager, DataModule& dataModule);

    /** Takes the dialog off the chain manager and closes the open dialogs as cancelled (their
        OK would reach a chain manager that may go next). */
    static void removeFrom (ChainManager& chainManager);

    void refreshFromSettings();
    void setInputLayout (juce::AudioChannelSet set);
    void setOutputLayout (juce::AudioChannelSet set);
    void fillLayoutCombo (bool input);
    void applyMultipleChains();

    const ChainSettings& getSettings() const noexcept   { return settings; }

    void textEditorTextChanged (juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;
    /** A layout chosen in a box without its menu (the arrow keys on the focused box) is set as
        a pick in the menu sets it. */
    void comboBoxChanged (juce::ComboBox*) override;
    void sliderValueChanged (juce::Slider*) override;
    void mouseDown (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void copyLayoutsToSettings();

    ChainSettings settings;
    juce::Array<juce::AudioChannelSet> inputLayouts, outputLayouts;
    Callback callback;
    juce::Path sectionOutline;
    juce::Component::SafePointer<juce::Component> openPalette;   // owned by its call-out box

    std::unique_ptr<juce::Label> labelName, labelColor, labelCfg, lblMainBus, lblInputs, lblOutputs, lblSideChain;
    std::unique_ptr<juce::TextEditor> nameEditor;
    std::unique_ptr<juce::Component> colorArea;
    std::unique_ptr<juce::ComboBox> comboMainInput, comboMainOutput;
    std::unique_ptr<juce::ToggleButton> mainBusLink, preMuteBtn;
    std::unique_ptr<juce::Slider> sideChainSilder;
    std::unique_ptr<MultipleChainsSelector> multiChainSelector;
    std::unique_ptr<OkCancelButtons> okCancelButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainSettingsComp)
};
