#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/vnProcessorListener.h"
#include "ui/plugins/ProcessorSelectionListener.h"

/** The name of the selected plug-in, at the left of the application bar; a double click edits
    it and Return renames the plug-in. Follows at most one processor at a time, through the model
    interface. Message thread only. */
class SelectedProcessorBarComp final : public juce::Component,
                                       private juce::Label::Listener,
                                       public ProcessorSelectionListener,
                                       private vnProcessorListener
{
public:
    SelectedProcessorBarComp();
    ~SelectedProcessorBarComp() override;

    void processorSelected (unsigned int processorId) override;
    void processorDeselected (unsigned int processorId) override;

    int getSelectedProcessorId() const noexcept   { return selectedProcessorId; }
    juce::Label& getNameLabel() noexcept          { return nameLabel; }

    void resized() override;

private:
    void labelTextChanged (juce::Label*) override;
    void processorChanged (VnProcessorBase*) override {}
    void processorNameChanged (VnProcessorBase*) override   { updateLabel(); }

    void updateLabel();
    void stopListening();

    juce::Label nameLabel { "selected-processor-name" };
    int selectedProcessorId = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectedProcessorBarComp)
};
