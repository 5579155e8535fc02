#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "model/ProcessorSelectionListener.h"

/** The processor ids selected in the user interface (0 is never a processor and means none).

    A juce::SelectedItemSet, so it sends a change message on every change of the selection; it
    also tells its ProcessorSelectionListeners of every id selected or deselected, from the last
    added listener to the first. A listener may remove itself or another listener during the
    call; one removed before its turn is not called.

    Message thread only.
*/
class ProcessorSelectionSet final : public juce::SelectedItemSet<unsigned int>
{
public:
    ProcessorSelectionSet() = default;
    ~ProcessorSelectionSet() override = default;

    /** Ignores null and a listener already present. */
    void addListener (ProcessorSelectionListener* listener);
    void removeListener (ProcessorSelectionListener* listener);
    int getNumListeners() const noexcept   { return listeners.size(); }

    /** The first selected id, 0 when nothing is selected. */
    unsigned int getFirstSelectedId() const noexcept   { return getNumSelected() > 0 ? getSelectedItem (0) : 0u; }

    void itemSelected (unsigned int processorId) override;
    void itemDeselected (unsigned int processorId) override;

private:
    juce::ListenerList<ProcessorSelectionListener> listeners;

    JUCE_LEAK_DETECTOR (ProcessorSelectionSet)
};
