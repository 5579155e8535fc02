/*
 * Fills the inherited tab bar with one page object per topic and opens on the device page. The
 * pages work directly on the audio core, MIDI handler or data model they are given, so the window
 * passes no values between them. Its one later action is to have the audio core save when it is
 * destroyed.
 */
#include "ui/options/AudioMidiOptionsWindow.h"

#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "ui/options/AudioChannelOptionsComp.h"
#include "ui/options/AudioHardwareOptionsComp.h"
#include "ui/options/MidiOptionsComponent.h"
#include "ui/options/PerformanceMonitor.h"
#include "ui/options/TimeCodeInputTab.h"

AudioMidiOptionsWindow::AudioMidiOptionsWindow (AudioCore& audioCore, MidiHandler* midiHandler, DataModule& model, juce::LookAndFeel& look)
    : OptionsDialog (look),
      dataModule (model)
{
    tabs.setTabBarDepth (180);

    const juce::Colour tabColour (0xff3b3b3b);
    // The last argument makes the tab component own and delete the page. The pages are added in
    // TabIndex order because getPage looks them up by position.
    tabs.addTab (TRANS ("Audio Device Settings"), tabColour, new AudioHardwareOptionsComp (audioCore, model), true);
    tabs.addTab (TRANS ("Audio Inputs & Outputs"), tabColour, new AudioChannelOptionsComp (audioCore), true);

    jassert (midiHandler != nullptr);

    if (midiHandler != nullptr)
        tabs.addTab (TRANS ("MIDI Devices"), tabColour, new MidiOptionsComponent (*midiHandler), true);

    tabs.addTab (TRANS ("Performance Options"), tabColour, new PerformanceMonitor (model, true), true);
    tabs.addTab (TRANS ("Timecode Options"), tabColour, new TimeCodeInputTab (model), true);

    // The tab buttons answer the test port by their place on the bar.
    for (int i = 0; i < tabs.getNumTabs(); ++i)
        if (auto* button = tabs.getTabbedButtonBar().getTabButton (i))
            button->setComponentID ("audio-midi-options-tab-" + juce::String (i));

    tabs.setCurrentTabIndex (deviceTab, true);
    setSize (860, 700);
}

// The core is fetched from the model at this point; if there is none, nothing is saved.
AudioMidiOptionsWindow::~AudioMidiOptionsWindow()
{
    // OK, the close button and Escape all end here.
    if (auto* core = dataModule.getAudioCore())
        core->saveAudioMidiSettings();
}
