#pragma once

#include "model/ScopedListener.h"
#include "project/RedundancyModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the "Redundancy Options" dialog: what a sound engineer needs to pair two
    machines and watch the pair.

    - "Enable redundancy" and the role (Standalone, Primary, Backup);
    - the devices the discovery hears, with their status; on a primary "Select as backup" bonds
      the selected one, "Forget" removes one;
    - "Resync" (a whole project now, or asked of the primary on a backup) and "Force Resync"
      (a primary takes back a backup that has taken over);
    - the pair's key file: a masked entry that writes it (the key itself is never shown), or a
      new random key;
    - the status line and the diagnostics report.

    It refreshes on the module's change messages and once a second. Message thread only.
*/
class RedundancyOptionsWindow final : public juce::Component,
                                      private juce::ChangeListener,
                                      private juce::ListBoxModel,
                                      private juce::Timer
{
public:
    /** keyFile: where the pair's key is kept (the application-data "RedundancyKey"). */
    RedundancyOptionsWindow (RedundancyModule& module, const juce::File& keyFile);
    ~RedundancyOptionsWindow() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** Re-reads the module and the device list. */
    void refresh();

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override   { refresh(); }
    void timerCallback() override                                     { refresh(); }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged (int) override;

    void saveKey();
    void createKey();
    const RedundancyModule::NetworkDevice* getSelectedDevice() const;

    RedundancyModule& module;
    const juce::File keyFile;
    std::vector<RedundancyModule::NetworkDevice> devices;

    juce::ToggleButton enableButton { "Enable redundancy" };
    juce::Label roleLabel { {}, "Role" };
    juce::ComboBox roleBox;
    juce::Label statusLabel;
    juce::Label devicesLabel { {}, "Devices on the network" };
    juce::ListBox deviceList { "devices", this };
    juce::TextButton selectBackupButton { "Select as backup" };
    juce::TextButton forgetButton { "Forget" };
    juce::TextButton resyncButton { "Resync" };
    juce::TextButton forceResyncButton { "Force Resync" };
    juce::Label keyLabel { {}, "Pair key" };
    juce::TextEditor keyEditor;
    juce::TextButton saveKeyButton { "Save Key" };
    juce::TextButton newKeyButton { "New Key" };
    juce::Label keyStatusLabel;
    juce::TextEditor diagnostics;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> moduleEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RedundancyOptionsWindow)
};
