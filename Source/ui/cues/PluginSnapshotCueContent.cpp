/*
 * Lets the user choose a plug-in, one of its snapshots, the chunk option and a fade time for a
 * snapshot cue, and writes each choice to the cue. refresh goes from the cue to the controls in a
 * fixed order: the plug-in chooser is filled first, since the snapshot chooser and the watched
 * list both depend on its selection. The callbacks go the other way. One scoped listener ties the
 * page to the chosen plug-in's snapshot list and is replaced when another plug-in is chosen.
 */
#include "ui/cues/PluginSnapshotCueContent.h"

#include "cues/PluginSnapshotCue.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

PluginSnapshotCueContent::PluginSnapshotCueContent (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    addChooser (comboPlugin, { 2, 25, 238, 24 }, *this).setTooltip (juce::translate ("Select Plugin To Recall"));
    addCaption (chunkLabel, juce::translate ("Recall options:"), { 248, 2, 150, 22 });

    chunkModeNoChunk.setName ("chunkModeNoChunk");
    chunkModeNoChunk.setButtonText (juce::translate ("Don't Load Chunks"));
    chunkModeNoChunk.setTooltip (juce::translate ("\"Chunks\" Are plugin data that can not be faded. With this button you can choose to not recall this data"));
    chunkModeNoChunk.setRadioGroupId (1);
    // A click does not flip the button by itself: buttonClicked changes the cue and then sets the
    // state from it, so the button shows what the cue holds.
    chunkModeNoChunk.setClickingTogglesState (false);
    chunkModeNoChunk.setBounds (248, 26, 150, 24);
    chunkModeNoChunk.addListener (this);
    addAndMakeVisible (chunkModeNoChunk);

    // The fade time commits itself, only when its text changed.
    editFadeTime.setReturnKeyStartsNewLine (false);
    editFadeTime.setScrollbarsShown (true);
    editFadeTime.setCaretVisible (true);
    editFadeTime.setPopupMenuEnabled (true);
    editFadeTime.setBounds (255, 74, 115, 24);
    editFadeTime.onTimeCommitted = [this] (juce::int64 milliseconds)
    {
        // The cue is looked up when the time is committed, as it may be gone by then. A negative
        // time is raised to 0.
        if (auto* snapshotCue = getSnapshotCue())
            snapshotCue->setFadeTime (juce::jmax ((juce::int64) 0, milliseconds));
    };
    addAndMakeVisible (editFadeTime);

    addCaption (labelFadeTime, juce::translate ("Fade Time:"), { 247, 50, 150, 24 });
    addChooser (comboSnapshot, { 2, 74, 238, 24 }, *this).setTooltip (juce::translate ("Select Snapshot To Recall"));
    addCaption (pluginCaption, juce::translate ("Plugin:"), { 0, 0, 150, 24 });
    addCaption (snapshotCaption, juce::translate ("Snapshot"), { 0, 49, 150, 24 });

    setSize (600, 400);
    refresh();
}

PluginSnapshotCueContent::~PluginSnapshotCueContent()
{
    // Ends the subscription while the page is still whole, so no change message reaches a page
    // being destroyed.
    snapshotListEvents.reset();
}

PluginSnapshotCue* PluginSnapshotCueContent::getSnapshotCue() const
{
    return dynamic_cast<PluginSnapshotCue*> (getCue());
}

std::shared_ptr<PluginContainer> PluginSnapshotCueContent::getSelectedPlugin() const
{
    auto* manager = dataModule.getProcessorManager();
    const auto id = comboPlugin.getSelectedId();

    // Id 0 is the combo box's value for no selection, so it is never looked up. The shared pointer
    // keeps the plug-in alive while the caller works with it.
    return manager != nullptr && id != 0 ? manager->getPluginById (id) : nullptr;
}

SnapshotListBase* PluginSnapshotCueContent::getWatchedSnapshotList() const
{
    return snapshotListEvents.has_value() ? snapshotListEvents->getBroadcaster() : nullptr;
}

void PluginSnapshotCueContent::watchSnapshotList (SnapshotListBase* list)
{
    // A list already watched stays joined, so repeated refreshes do not leave and join it again.
    // Null passes on to the reset, which is how watching ends.
    if (list != nullptr && list == getWatchedSnapshotList())
        return;

    // Leaves the list it joined (nothing when that list is gone), never one found again by index.
    snapshotListEvents.reset();

    if (list != nullptr)
        snapshotListEvents.emplace (*list, static_cast<juce::ChangeListener&> (*this),
                                    &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
}

void PluginSnapshotCueContent::refresh()
{
    auto* snapshotCue = getSnapshotCue();

    if (snapshotCue == nullptr)
    {
        watchSnapshotList (nullptr);
        return;
    }

    editFadeTime.setTimeMs (snapshotCue->getDuration());
    fillPluginChooser();
    fillSnapshotChooser();
    // The button says the opposite of the cue's flag: it is on when chunks are not loaded.
    chunkModeNoChunk.setToggleState (! snapshotCue->getLoadChunks(), juce::dontSendNotification);

    const auto plugin = getSelectedPlugin();
    watchSnapshotList (plugin != nullptr ? plugin->getSnapshotList() : nullptr);
}

void PluginSnapshotCueContent::fillPluginChooser()
{
    comboPlugin.clear (juce::dontSendNotification);

    if (auto* manager = dataModule.getProcessorManager())
    {
        const auto plugins = manager->getPlugins();   // a copy: the walk must not see it change

        for (auto& plugin : plugins)
            if (plugin != nullptr)
                comboPlugin.addItem (plugin->getName(), plugin->getProcessorId());
    }

    // Selected without notification, as comboBoxChanged would otherwise write the plug-in back
    // into the cue on each refresh.
    if (auto* snapshotCue = getSnapshotCue())
        comboPlugin.setSelectedId (snapshotCue->getPluginId(), juce::dontSendNotification);
}

void PluginSnapshotCueContent::fillSnapshotChooser()
{
    comboSnapshot.clear (juce::dontSendNotification);

    const auto plugin = getSelectedPlugin();
    auto* list = plugin != nullptr ? plugin->getSnapshotList() : nullptr;

    // Without a plug-in or a list the chooser stays empty.
    if (list == nullptr)
        return;

    for (int i = 0; i < list->getNumSnapshots(); ++i)
        if (auto* snapshot = list->getSnapshot (i))
            comboSnapshot.addItem (snapshot->getName(), snapshot->getSnapshotId());

    // A snapshot id of 0 selects nothing, so the box stays without a choice.
    if (auto* snapshotCue = getSnapshotCue(); snapshotCue != nullptr && snapshotCue->getSnapshotId() != 0)
        comboSnapshot.setSelectedId (snapshotCue->getSnapshotId(), juce::dontSendNotification);
}

void PluginSnapshotCueContent::comboBoxChanged (juce::ComboBox* box)
{
    auto* snapshotCue = getSnapshotCue();

    if (snapshotCue == nullptr)
        return;

    if (box == &comboPlugin)
    {
        const auto plugin = getSelectedPlugin();

        if (plugin == nullptr)
            return;

        // The cue takes the plug-in before the snapshot chooser is refilled, because
        // fillSnapshotChooser reads the cue's snapshot id to select an item. The watched list then
        // moves to the new plug-in.
        snapshotCue->setPluginId (plugin->getProcessorId(), true);
        fillSnapshotChooser();
        watchSnapshotList (plugin->getSnapshotList());
    }
    else if (box == &comboSnapshot)
    {
        const auto plugin = getSelectedPlugin();
        auto* list = plugin != nullptr ? plugin->getSnapshotList() : nullptr;

        if (list == nullptr || comboSnapshot.getSelectedId() == 0)
            return;

        // The snapshot is looked up by id again, since it may have been deleted after the chooser
        // was filled; the cue then keeps what it had.
        if (auto* snapshot = list->getSnapshotById (comboSnapshot.getSelectedId()))
            snapshotCue->setSnapshot (snapshot, true);
    }
}

void PluginSnapshotCueContent::buttonClicked (juce::Button* button)
{
    if (button != &chunkModeNoChunk)
        return;

    if (auto* snapshotCue = getSnapshotCue())
    {
        snapshotCue->setLoadChunks (! snapshotCue->getLoadChunks(), true);
        // The state is read back from the cue. When loading was on, the line above asks for off,
        // and the button then shows on.
        chunkModeNoChunk.setToggleState (! snapshotCue->getLoadChunks(), juce::dontSendNotification);
    }
}

void PluginSnapshotCueContent::paint (juce::Graphics&)
{
}
