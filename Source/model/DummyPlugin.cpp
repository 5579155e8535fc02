/*
 * Stands in for a plug-in that could not be created, carrying its description and state so that
 * neither is lost. The state goes in through setStateInformation() and comes out of
 * getStateInformation() byte for byte, without being interpreted. The nested editor builds its
 * texts once from the owner's name and paints them as three centred rows.
 */
#include "model/DummyPlugin.h"

DummyPlugin::DummyPlugin (const juce::PluginDescription& missingPlugin)
    : description (missingPlugin)
{
}

DummyPlugin::~DummyPlugin() = default;

const juce::String DummyPlugin::getName() const
{
    return description.descriptiveName + " (" + description.pluginFormatName + ")";
}

juce::AudioProcessorEditor* DummyPlugin::createEditor()
{
    // The caller takes ownership, as JUCE expects from createEditor().
    return new DummyPluginUi (*this);
}

void DummyPlugin::getStateInformation (juce::MemoryBlock& destData)
{
    destData = state;
}

void DummyPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    if (data != nullptr && sizeInBytes > 0)
        state.replaceAll (data, (size_t) sizeInBytes);
    else
        state.reset();
}

void DummyPlugin::fillInPluginDescription (juce::PluginDescription& d) const
{
    d = description;
}

//==============================================================================
DummyPlugin::DummyPluginUi::DummyPluginUi (DummyPlugin& owner)
    : juce::AudioProcessorEditor (owner),
      message (juce::translate ("The plugin ") + owner.getName()
                 + juce::translate (" could not be loaded, \nand this placeholder has been added in it's place")),
      advice (juce::translate ("Please ensure that the plugin is installed, activated, and visible in the Plugin Manager window. \n"
                               "If you have updated the plugin, you may need to replace the old instance with a new one. \n"
                               "To replace the plugin, navigate to the menu Plugins > Missing Plugins and select the new plugin type"))
{
    setSize (400, 300);
}

DummyPlugin::DummyPluginUi::~DummyPluginUi()
{
    // Lets the processor forget its active editor; without this it would keep a pointer to a
    // deleted component.
    processor.editorBeingDeleted (this);
}

void DummyPlugin::DummyPluginUi::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
    g.setColour (juce::Colours::white);

    // At 400 × 300 a row is 100 high and 360 wide. The text boxes are 80 high and start at 0, 50
    // and 130, so the lower two sit closer to the title than even thirds would put them.
    const auto rowHeight = getHeight() / 3;
    // Stops the width from going negative when the editor is narrower than its two 20-pixel
    // margins.
    const auto rowWidth = juce::jmax (0, getWidth() - 40);

    const auto drawRow = [&] (const juce::String& text, int y, float fontHeight)
    {
        g.setFont (fontHeight);
        g.drawFittedText (text, 20, y, rowWidth, rowHeight - 20, juce::Justification::centred, 0, 0.0f);
    };

    drawRow (juce::translate ("Plugin is missing!"), 0, 30.0f);
    drawRow (message, rowHeight - 50, 15.0f);
    drawRow (advice, 2 * rowHeight - 70, 15.0f);
}
