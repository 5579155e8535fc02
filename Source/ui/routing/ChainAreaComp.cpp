/*
 * Keeps a row of plug-in boxes in step with the plug-ins of one chain. Layout and state notices
 * both end in updateLayout(), which evens out the box count, binds box i to plug-in i and places
 * everything. Once the row is built there is one more add button than there are boxes, and a
 * button's position in its array is the insert index that a click passes to the chain.
 */
#include "ui/routing/ChainAreaComp.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "engine/ProcessorChain.h"
#include "model/PluginContainer.h"

ChainAreaComp::ChainAreaComp (DataModule& root, PluginWindowManager& windows, MeterUpdater& meters)
    : dataModule (root), windowManager (windows), meterUpdater (meters)
{
    addAddButton();
}

ChainAreaComp::~ChainAreaComp() = default;

void ChainAreaComp::addAddButton()
{
    auto* button = addButtons.add (new IconButton ("add" + juce::String (boxes.size()), "Click to add a new plugin here"));
    auto plus = createEmbeddedDrawable ("PlusSymbolBlack_svg");
    button->setImages (plus.get(), nullptr, nullptr);
    button->setSize (addButtonSize, addButtonSize);
    button->setAlwaysTransparent (true);
    button->addListener (this);
    addAndMakeVisible (button);
}

void ChainAreaComp::updateLayout()
{
    auto chain = getChainPtr();
    const auto n = chain != nullptr ? chain->getNumPlugins() : 0;

    if (boxes.size() != n)
    {
        // Box and button go in pairs, so one add button is left even at zero plug-ins. Which boxes
        // go does not matter, as the survivors are bound again below: with A, B, C and then C
        // gone, the boxes that showed B and C take A and B.
        while (n < boxes.size())
        {
            boxes.remove (0);
            addButtons.remove (0);
        }

        while (boxes.size() < n)
        {
            addAndMakeVisible (boxes.add (new ChainPlugBox (windowManager, meterUpdater)));
            addAddButton();
        }

        setSize (boxes.size() * boxPitch + addButtonSize + 4, getHeight());
    }

    for (int i = 0; i < boxes.size(); ++i)
        boxes.getUnchecked (i)->setPlugin (chain != nullptr ? chain->getPlugin (i) : nullptr);

    if (chain != nullptr)
    {
        for (int i = 0; i < addButtons.size(); ++i)
            addButtons.getUnchecked (i)->setComponentID ("add-plugin-button-" + chain->getName() + "-" + juce::String (i + 1));

        for (int i = 0; i < boxes.size(); ++i)
            boxes.getUnchecked (i)->setComponentID ("chain-plugin-box-" + chain->getName() + "-" + juce::String (i + 1));
    }

    resized();
}

void ChainAreaComp::buttonClicked (juce::Button* button)
{
    auto* iconButton = dynamic_cast<IconButton*> (button);
    auto chain = getChainPtr();

    if (iconButton == nullptr || chain == nullptr)
        return;

    chain->showAddPluginMenu (addButtons.indexOf (iconButton), iconButton);
}

void ChainAreaComp::resized()
{
    const auto buttonY = (getHeight() - addButtonSize) / 2;

    if (auto* first = addButtons.getFirst())
        first->setTopLeftPosition (2, buttonY);

    for (int i = 0; i < boxes.size(); ++i)
    {
        // The pitch is 188 + 25 + 4 = 217: box 0 spans 29 to 217, the button after it 219 to 244,
        // and box 1 starts at 246.
        const auto x = 29 + boxPitch * i;
        boxes.getUnchecked (i)->setBounds (x, 0, boxWidth, getHeight());

        if (auto* after = addButtons[i + 1])
            after->setTopLeftPosition (x + boxWidth + 2, buttonY);
    }
}
