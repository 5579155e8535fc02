/*
 * Shows one side of the core's channels as table rows, where the row number is the channel index
 * used in every call to the core. The model keeps no copy of the channel states or names: painting
 * and cell refreshes read them from the core, and clicks and edited labels write them there. The
 * "Use" and "User Label" columns consist of components that the table reuses, and only "Device
 * Label" is painted as text. The core's change messages bring the table up to date.
 */
#include "ui/options/AudioChannelSelectionList.h"

#include "services/ListRowPainting.h"
#include "services/tableEditLabel.h"
#include "engine/AudioCore.h"

/** The "Use" cell: takes the click itself, so that the row's selection stays as it was and a
    click on one of several selected rows reaches the model with all of them still selected. */
class AudioChannelSelectionList::ChannelListModel::UseCell final : public juce::Component
{
public:
    explicit UseCell (ChannelListModel& owner) : model (owner)
    {
        setName ("UseCell");
    }

    void mouseDown (const juce::MouseEvent& event) override
    {
        // A component in a cell keeps the click from the table, so the model's handler is called
        // by hand. Popup clicks do not switch the channel.
        if (! event.mods.isPopupMenu())
            model.cellClicked (row, useColumn, event);
    }

    // The table paints no cell that has a component: the tick is drawn here.
    void paint (juce::Graphics& g) override
    {
        if (model.isActive (row))
        {
            g.setColour (selected ? juce::Colour (listRowSelectedText) : juce::Colours::white);
            drawTableCheckMark (g, 6, 5);
        }
    }

    // This and the row are set by refreshComponentForCell() each time, since the table may hand
    // the same cell to another row.
    bool selected = false;

    int row = 0;

private:
    ChannelListModel& model;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UseCell)
};

//==============================================================================
AudioChannelSelectionList::ChannelListModel::ChannelListModel (AudioCore& core, bool input, juce::TableListBox& tableToServe)
    : audioCore (core), isInput (input), table (tableToServe)
{
}

bool AudioChannelSelectionList::ChannelListModel::isActive (int row) const
{
    return isInput ? audioCore.isInputChannelActive (row) : audioCore.isOutputChannelActive (row);
}

void AudioChannelSelectionList::ChannelListModel::setSelectedRowsActive (bool shouldBeActive)
{
    // Begins with the core's current set and changes only the selected bits, so other channels
    // keep their state. With 0 and 1 active, switching on rows 1 and 2 gives 0, 1 and 2, passed to
    // the core in a single call.
    const auto selected = table.getSelectedRows();
    auto channels = isInput ? audioCore.getActiveInputChannels() : audioCore.getActiveOutputChannels();

    for (int i = 0; i < selected.size(); ++i)
        channels.setBit (selected[i], shouldBeActive);

    if (isInput)
        audioCore.setActiveInputChannels (channels);
    else
        audioCore.setActiveOutputChannels (channels);

    table.repaint();
}

juce::String AudioChannelSelectionList::ChannelListModel::getDeviceLabelText (int row) const
{
    if (auto* device = audioCore.getCurrentAudioDevice())
    {
        const auto names = isInput ? device->getInputChannelNames() : device->getOutputChannelNames();

        // Rows past the device's names, or all rows when no device is open, fall through to the
        // numbered text. With two device channels, row 2 becomes "Virtual 3": the number counts
        // from the first channel, not from the first virtual one.
        if (juce::isPositiveAndBelow (row, names.size()))
            return names[row];
    }

    return "Virtual " + juce::String (row + 1);
}

int AudioChannelSelectionList::ChannelListModel::getNumRows()
{
    return isInput ? audioCore.getNumInputChannels() : audioCore.getNumOutputChannels();
}

void AudioChannelSelectionList::ChannelListModel::paintRowBackground (juce::Graphics& g, int row, int width, int height, bool selected)
{
    paintListRowBackground (g, row, width, height, selected);
}

void AudioChannelSelectionList::ChannelListModel::paintCell (juce::Graphics& g, int row, int column, int width, int height, bool selected)
{
    setListRowTextStyle (g, row, column, width, height, selected);

    if (column == deviceLabelColumn)
    {
        g.drawText (getDeviceLabelText (row), 0, 0, width, height, juce::Justification::centredLeft, true);
    }
}

juce::Component* AudioChannelSelectionList::ChannelListModel::refreshComponentForCell (int row, int column, bool selected,
                                                                                     juce::Component* existing)
{
    if (column == useColumn)
    {
        auto* cell = dynamic_cast<UseCell*> (existing);

        if (cell == nullptr)
        {
            // The table hands over ownership of the old component: it must be either returned or
            // deleted. Deleting null, on the first request for a cell, does nothing.
            delete existing;
            cell = new UseCell (*this);
        }

        cell->row = row;
        cell->selected = selected;
        cell->repaint();
        return cell;
    }

    if (column != userLabelColumn)
    {
        delete existing;
        return nullptr;
    }

    auto* label = tableEditLabel::forCell (existing, *this, row, userLabelColumn, selected);
    label->setText (audioCore.getChannelDisplayName (row, isInput), juce::dontSendNotification);
    return label;
}

void AudioChannelSelectionList::ChannelListModel::cellClicked (int row, int column, const juce::MouseEvent&)
{
    // Clicks on painted cells arrive here from the table as well and are dropped by the column
    // test. The row is checked against the present count, as channels may have gone since the cell
    // was last refreshed.
    if (column != useColumn || ! juce::isPositiveAndBelow (row, getNumRows()))
        return;

    // The clicked row decides for the whole selection: with row 1 on and row 3 off, both selected,
    // a click on 1 switches both off and a click on 3 switches both on.
    if (table.isRowSelected (row))
    {
        setSelectedRowsActive (! isActive (row));
    }
    else if (isInput)
    {
        audioCore.setInputChannelActive (row, ! isActive (row));
    }
    else
    {
        audioCore.setOutputChannelActive (row, ! isActive (row));
    }

    table.repaintRow (row);
}

void AudioChannelSelectionList::ChannelListModel::labelTextChanged (juce::Label* label)
{
    // The row is read from the label itself, because the callback passes nothing but the label.
    // Any other kind of label is ignored.
    auto* cell = dynamic_cast<tableEditLabel*> (label);

    if (cell == nullptr)
        return;

    if (isInput)
        audioCore.setInputChannelName (cell->row, cell->getText());
    else
        audioCore.setOutputChannelName (cell->row, cell->getText());
}

//==============================================================================
AudioChannelSelectionList::AudioChannelSelectionList (AudioCore& core, int side)
    : audioCore (core),
      isInput (side == 0),
      model (core, side == 0, *this),
      coreEvents (core, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    setModel (&model);
    setMultipleSelectionEnabled (true);

    auto& columns = getHeader();
    // The header's menu would let the user hide columns.
    columns.setPopupMenuActive (false);

    const auto columnFlags = juce::TableHeaderComponent::visible | juce::TableHeaderComponent::resizable
                           | juce::TableHeaderComponent::draggable;
    columns.addColumn (TRANS ("Use"), useColumn, 32, 32, -1, columnFlags);
    columns.addColumn (TRANS ("User Label"), userLabelColumn, 220, 50, -1, columnFlags);
    columns.addColumn (TRANS ("Device Label"), deviceLabelColumn, 220, 50, -1, columnFlags);

    updateContent();
}

AudioChannelSelectionList::~AudioChannelSelectionList()
{
    // The cells' components refer to the model, which goes before the table's rows.
    cancelPendingUpdate();
    setModel (nullptr);
}

void AudioChannelSelectionList::activateAll()
{
    if (isInput)
        audioCore.activateAllInputChannels();
    else
        audioCore.activateAllOutputChannels();

    repaint();
}

void AudioChannelSelectionList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateContent();
    repaint();
    // Several messages arriving before the asynchronous call runs are merged into one further
    // update.
    triggerAsyncUpdate();
}

void AudioChannelSelectionList::handleAsyncUpdate()
{
    updateContent();
    repaint();
}
