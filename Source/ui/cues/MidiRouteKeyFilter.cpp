/*
 * Lets the user edit the key zone and the filter that a MIDI route cue stores, and choose whether
 * the cue recalls them. refresh() points both tabs at the cue's own settings block, listens to
 * that block and copies the two recall flags into the switches; a click on a switch writes its
 * flag straight back to the cue. Without a route cue, refreshes and clicks do nothing.
 */
#include "ui/cues/MidiRouteKeyFilter.h"

#include "cues/MidiRouteCue.h"

MidiRouteKeyFilter::MidiRouteKeyFilter (Cue* cueToEdit, DataModule& root)
    : CueEditorContentBase (cueToEdit, root)
{
    // The cue's settings belong to no processor: a zone limit is learned from every MIDI input.
    keyZoneTab.setLearnContext (1, &dataModule);
    addAndMakeVisible (keyZoneTab);
    addAndMakeVisible (filterTab);

    recallFilterBtn.setName ("recallFilterBtn");
    recallFilterBtn.setButtonText (juce::translate ("Filter"));
    recallFilterBtn.setTooltip (juce::translate ("When green, the filter  will be recalled in the cue"));
    recallFilterBtn.addListener (this);
    addAndMakeVisible (recallFilterBtn);

    recallZonesBtn.setName ("recallZonesBtn");
    recallZonesBtn.setButtonText (juce::translate ("Key-Zones"));
    recallZonesBtn.setTooltip (juce::translate ("When green, Key-zones will be recalled in the cue"));
    recallZonesBtn.setBounds (8, 88, 96, 24);
    recallZonesBtn.addListener (this);
    addAndMakeVisible (recallZonesBtn);

    setSize (600, 400);
    refresh();
}

MidiRouteKeyFilter::~MidiRouteKeyFilter()
{
    // From here on no change of the block can call into a page that is being torn down.
    blockEvents.reset();

    // Ends a learn in progress on the cue's key zone.
    keyZoneTab.setMidiProperties (nullptr);
}

MidiRouteCue* MidiRouteKeyFilter::getRouteCue() const
{
    return dynamic_cast<MidiRouteCue*> (getCue());
}

void MidiRouteKeyFilter::refresh()
{
    auto* routeCue = getRouteCue();

    if (routeCue == nullptr)
        return;

    auto& block = routeCue->getMidiProperties();
    filterTab.setMidiProperties (&block);
    keyZoneTab.setMidiProperties (&block);

    // refresh() runs many times, so the listener is made anew only when the block is a different
    // one; otherwise the single registration stays.
    if (! blockEvents.has_value() || blockEvents->getBroadcaster() != &block)
    {
        blockEvents.reset();
        blockEvents.emplace (block, static_cast<juce::ChangeListener&> (*this),
                             &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
    }

    // Set silently: a notification would run buttonClicked() and write the flags back to the cue
    // while they are being shown.
    recallZonesBtn.setToggleState (routeCue->getRecallZones(), juce::dontSendNotification);
    recallFilterBtn.setToggleState (routeCue->getRecallFilters(), juce::dontSendNotification);
}

void MidiRouteKeyFilter::buttonClicked (juce::Button* button)
{
    auto* routeCue = getRouteCue();

    if (routeCue == nullptr)
        return;

    if (button == &recallFilterBtn)
        routeCue->setRecallFilters (recallFilterBtn.getToggleState());
    else if (button == &recallZonesBtn)
        routeCue->setRecallZones (recallZonesBtn.getToggleState());
}

void MidiRouteKeyFilter::paint (juce::Graphics&)
{
}

void MidiRouteKeyFilter::resized()
{
    const auto w = getWidth();
    // At a width of 600 the zone tab is 294 wide and the filter tab starts at 300, which leaves a
    // gap of 6.
    keyZoneTab.setBounds (0, 2, juce::roundToInt (0.4902 * w), 88);
    filterTab.setBounds (juce::roundToInt (0.5 * w), 2, juce::roundToInt (0.4902 * w), 88);
    recallFilterBtn.setBounds (juce::roundToInt (0.5 * w), 88, 64, 24);
}
