/*
 * Follows the snapshot list's events and turns them into a name, a flash and the id of the active
 * snapshot. A recall sets name and id together; clearing the list, or removing the active
 * snapshot, resets both, with 0 standing for none. The id decides whether a later rename or
 * removal concerns the label. The two buttons do not call the list: they trigger application
 * commands, and the result comes back as an event.
 */
#include "ui/panels/GlobalSnapshotBarComp.h"

#include "app/CommandTable.h"
#include "cues/GlobalSnapshot.h"
#include "cues/GlobalSnapshotList.h"
#include "ui/panels/AppBarIcons.h"

GlobalSnapshotBarComp::GlobalSnapshotBarComp (GlobalSnapshotList& snapshots, juce::ApplicationCommandManager& commandManager)
    : snapshotEvents (snapshots, *this, &GlobalSnapshotList::addListener, &GlobalSnapshotList::removeListener)
{
    setComponentID ("global-snapshot-bar");

    // The section spans the whole bar and would otherwise take the mouse clicks itself.
    section.setInterceptsMouseClicks (false, false);
    flasher.setFlashColour (juce::Colour (0xff379bc0));
    flasher.setBaseColour (juce::Colours::transparentBlack);
    nameLabel.setComponentID ("active-snapshot-label");
    nameLabel.setFont (juce::Font (18.0f));
    nameLabel.setMinimumHorizontalScale (0.5f);   // "Chorus" in a bar 90 pixels wide

    makeButton.setComponentID ("make-snapshot-button");
    makeButton.setImages (AppBarIcons::plus (juce::Colour (0xff48e87d)).get(), nullptr, nullptr);
    updateButton.setComponentID ("update-snapshot-button");
    updateButton.setImages (AppBarIcons::circularArrows (juce::Colour (0xff41aaf7)).get(), nullptr, nullptr);

    // The last argument lets JUCE build the tooltip from the command, which is why the buttons are
    // created with an empty one.
    makeButton.setCommandToTrigger (&commandManager, CommandIDs::addGlobalSnapshot, true);
    updateButton.setCommandToTrigger (&commandManager, CommandIDs::updateGlobalSnapshot, true);

    // Children added later lie in front, so the flash shows above the section but behind the name
    // and the buttons.
    addAndMakeVisible (section);
    addAndMakeVisible (flasher);
    addAndMakeVisible (nameLabel);
    addAndMakeVisible (makeButton);
    addAndMakeVisible (updateButton);
}

GlobalSnapshotBarComp::~GlobalSnapshotBarComp() = default;

void GlobalSnapshotBarComp::snapshotAdded (GlobalSnapshot* snapshot)
{
    if (snapshot != nullptr)
        nameLabel.setText (snapshot->getName(), juce::dontSendNotification);
}

void GlobalSnapshotBarComp::snapshotRemoved (GlobalSnapshot* snapshot)
{
    // The list renames the freed place after a removal; a deleted snapshot is no longer the
    // active one, so that rename leaves the label empty.
    if (snapshot != nullptr && (int) snapshot->getId() == activeSnapshotId)
    {
        nameLabel.setText ({}, juce::dontSendNotification);
        activeSnapshotId = 0;
    }
}

void GlobalSnapshotBarComp::snapshotsCleared()
{
    nameLabel.setText ({}, juce::dontSendNotification);
    activeSnapshotId = 0;
}

void GlobalSnapshotBarComp::snapshotRecalled (GlobalSnapshot* snapshot, int)
{
    if (snapshot == nullptr)
        return;

    nameLabel.setText (snapshot->getName(), juce::dontSendNotification);
    activeSnapshotId = (int) snapshot->getId();
    flasher.flash();
}

void GlobalSnapshotBarComp::snapshotRenamed (int snapshotId, int, juce::String name)
{
    // Renames of other snapshots are ignored, as the label shows just one name.
    if (snapshotId == activeSnapshotId)
        nameLabel.setText (name, juce::dontSendNotification);
}

void GlobalSnapshotBarComp::snapshotUpdated (int)
{
    // The id is not compared: an update of any snapshot flashes, and the name stays as it is.
    flasher.flash();
}

void GlobalSnapshotBarComp::resized()
{
    section.setBounds (getLocalBounds());
    const auto c = section.getContentBounds();
    // The content height is the side of both square buttons. In a bar 150 wide with 30 of content
    // height, make starts at 120, update at 90, and the name gives up the 60 pixels at its right.
    const auto a = c.getHeight();

    flasher.setBounds (c);
    nameLabel.setBounds (c.withTrimmedRight (2 * a));   // beside the buttons, not under them
    makeButton.setBounds (getWidth() - a, c.getY(), a, a);
    updateButton.setBounds (getWidth() - 2 * a, c.getY(), a, a);
}
