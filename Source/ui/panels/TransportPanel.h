#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/widgets/IconButton.h"
#include "app/widgets/LiquidButtonBar.h"
#include "services/ScopedListener.h"
#include "ui/panels/PropertiesPanelBase.h"

#include <optional>

class GraphProcessor;

/** The "Transport & Tempo" side panel: the project tempo and time signature (edited after a
    double click), the transport position, and buttons for return to zero, play/stop, tempo tap
    and MIDI clock sync.

    The labels follow the graph processor's change messages (every tempo, time-signature and
    transport change); while the transport plays, the position (and, under MIDI clock sync, the
    tempo) is read again once a second. Message thread only.
*/
class TransportPanel final : public PropertiesPanelBase,
                             private juce::ChangeListener,
                             private juce::Button::Listener,
                             private juce::Timer,
                             private juce::Label::Listener
{
public:
    TransportPanel (DataModule* dataModule, juce::ApplicationCommandManager& commandManager);
    ~TransportPanel() override;

    /** A position as "hh:mm:ss", each part at least two digits (100 hours give three). */
    static juce::String formatTime (double seconds);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label& getTempoLabel() noexcept           { return tempoLabel; }
    juce::Label& getNumeratorLabel() noexcept       { return numeratorLabel; }
    juce::Label& getDenominatorLabel() noexcept     { return denominatorLabel; }
    juce::Label& getTimeLabel() noexcept            { return timeLabel; }
    IconButton& getPlayButton() noexcept            { return playButton; }
    IconButton& getTapButton() noexcept             { return tapButton; }
    IconButton& getSyncButton() noexcept            { return syncButton; }
    bool isFollowingThePosition() const             { return isTimerRunning(); }

    /** Reads the position (and the tempo under MIDI clock sync) now, as the running clock does. */
    void timerCallback() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void buttonClicked (juce::Button*) override;
    void labelTextChanged (juce::Label*) override;

    IconButton returnToZeroButton { "returnToZeroButton", {} };
    IconButton playButton { "playButton", {} };
    IconButton syncButton { "midiSyncButton", {} };
    IconButton tapButton { "tapTempoButton", "Tap the beat to set the project tempo" };
    GraphProcessor* graph = nullptr;
    juce::Label tempoLabel, numeratorLabel, denominatorLabel;
    LiquidButtonBar buttonBar;
    juce::Label timeLabel, tempoCaption, timeCaption;

    std::optional<ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener>> tapperEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransportPanel)
};
