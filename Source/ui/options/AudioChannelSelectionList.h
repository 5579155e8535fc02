#pragma once

#include "services/ScopedListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

class AudioCore;

/** One side (inputs or outputs) of the audio core's channels, as a table: "Use" (a tick while
    the channel is active), "User Label" (edited on a double click) and "Device Label" (the
    device's name of the channel, or "Virtual n" past the device's channels). A row per channel:
    the device's channels, then the virtual ones.

    A click in the "Use" cell of a selected row switches every selected row to the opposite of
    that row's state in one step; in any other row it switches that channel alone. Neither
    changes the selection. The table follows every change message of the audio core, once at
    once and once more after the message has reached every listener (the audio core itself
    refits its channels to a new device in its own callback). Message thread only.
*/
class AudioChannelSelectionList final : public juce::TableListBox,
                                        private juce::ChangeListener,
                                        private juce::AsyncUpdater
{
public:
    enum ColumnIds
    {
        useColumn = 1,
        userLabelColumn = 2,
        deviceLabelColumn = 3
    };

    /** The table's model. */
    class ChannelListModel final : public juce::TableListBoxModel,
                                   public juce::Label::Listener
    {
    public:
        ChannelListModel (AudioCore& audioCore, bool isInput, juce::TableListBox& table);

        /** Applies the state to every selected row's channel at once. */
        void setSelectedRowsActive (bool shouldBeActive);

        /** The text of the "Device Label" cell of a row. */
        juce::String getDeviceLabelText (int row) const;

        int getNumRows() override;
        void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
        void paintCell (juce::Graphics&, int row, int column, int width, int height, bool selected) override;
        juce::Component* refreshComponentForCell (int row, int column, bool selected, juce::Component* existing) override;
        void cellClicked (int row, int column, const juce::MouseEvent&) override;
        void labelTextChanged (juce::Label*) override;

    private:
        class UseCell;

        bool isActive (int row) const;

        AudioCore& audioCore;
        const bool isInput;
        juce::TableListBox& table;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelListModel)
    };

    /** side: 0 inputs, 1 outputs. */
    AudioChannelSelectionList (AudioCore& audioCore, int side);
    ~AudioChannelSelectionList() override;

    bool isInputSide() const noexcept                { return isInput; }
    ChannelListModel& getChannelModel() noexcept     { return model; }

    /** Switches on every device channel of this side. */
    void activateAll();

    void setSelectedChannelsActive (bool shouldBeActive)   { model.setSelectedRowsActive (shouldBeActive); }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void handleAsyncUpdate() override;

    AudioCore& audioCore;
    const bool isInput;
    ChannelListModel model;

    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> coreEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioChannelSelectionList)
};
