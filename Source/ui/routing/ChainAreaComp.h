#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "ui/routing/ChainPlugBox.h"
#include "ui/routing/ChainUiCompBase.h"

class DataModule;
class MeterUpdater;
class PluginWindowManager;

/** The plug-in half of a chain row: the chain's plug-ins left to right as plug-in boxes, with an
    add button before the first, between every two and after the last. Add button i opens the
    plug-in chooser and inserts the chosen plug-in at index i.

    Every change notification of the chain synchronises the row: boxes are added or (the first
    ones) deleted to match the plug-in count and then bound again by index.

    Message thread only.
*/
class ChainAreaComp final : public juce::Component,
                            public ChainUiCompBase,
                            public juce::Button::Listener
{
public:
    ChainAreaComp (DataModule& dataModule, PluginWindowManager& windowManager, MeterUpdater& meterUpdater);
    ~ChainAreaComp() override;

    static constexpr int boxWidth = 188;
    static constexpr int addButtonSize = 25;
    static constexpr int boxPitch = boxWidth + addButtonSize + 4;

    void chainDetached (std::shared_ptr<ProcessorChain>) override {}
    void updateLayout() override;
    void updateState() override   { updateLayout(); }

    void buttonClicked (juce::Button*) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    int getNumBoxes() const noexcept                  { return boxes.size(); }
    ChainPlugBox* getBox (int index) const noexcept   { return boxes[index]; }
    int getNumAddButtons() const noexcept             { return addButtons.size(); }
    IconButton* getAddButton (int index) const noexcept { return addButtons[index]; }

private:
    void addAddButton();

    DataModule& dataModule;
    PluginWindowManager& windowManager;
    MeterUpdater& meterUpdater;
    juce::OwnedArray<ChainPlugBox> boxes;
    juce::OwnedArray<IconButton> addButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainAreaComp)
};
