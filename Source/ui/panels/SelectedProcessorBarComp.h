#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "services/ScopedListener.h"
#include "model/vnProcessorListener.h"
#include "model/ProcessorSelectionListener.h"

#include <optional>

class ProcessorManager;
class ProcessorSelectionSet;
class VnProcessorBase;

/** The name of the selected plug-in, at the left of the application bar; a double click edits
    it and Return renames the plug-in. Follows at most one processor at a time, held by weak
    reference: a processor deleted while selected leaves the label empty. Message thread only. */
class SelectedProcessorBarComp final : public juce::Component,
                                       private juce::Label::Listener,
                                       public ProcessorSelectionListener,
                                       private vnProcessorListener
{
public:
    /** Follows that selection and shows the selected processor of that manager. */
    SelectedProcessorBarComp (ProcessorSelectionSet& selection, ProcessorManager& processors);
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

    using ProcessorEvents = ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>>;

    ProcessorManager& processors;
    juce::Label nameLabel { "selected-processor-name" };
    int selectedProcessorId = 0;
    juce::WeakReference<VnProcessorBase> selectedProcessor;
    std::optional<ProcessorEvents> processorEvents;
    ScopedListener<ProcessorSelectionSet, ProcessorSelectionListener> selectionEvents;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SelectedProcessorBarComp)
};
