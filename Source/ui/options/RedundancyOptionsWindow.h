#pragma once

#include "services/ScopedListener.h"
#include "project/RedundancyModule.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The content of the "Redundancy Options" dialog: what a sound engineer needs to pair two
    machines and watch the pair. Every action is a call on the RedundancyModule, which stores
    the settings; the window keeps none of its own.

    - "Enable redundancy mode"; while it is off, the role buttons, the resync button, the table
      of systems and "Forget" are greyed out (the key entry stays usable);
    - the role: "Standalone", "Run as Primary", "Run as Backup", lit for the role in place; the
      role in place clicked again starts it afresh (a primary keeps its backup and links anew);
    - "Refresh Project" (a primary resends its project, a backup asks its primary for it), which
      reads "Resync Backup" on a primary whose backup has taken over and then takes the backup
      back (RedundancyModule::forceResync);
    - the status line and, on a primary only, the box of the machines that can be its backup
      (discovery status codes 2 to 4). Its items are the offered machines by position, and a
      choice is matched by the machine's whole id, so exactly the machine chosen is bonded and
      shown as chosen; the box is not refilled while its menu is open;
    - the systems the discovery hears (name, address, id, status; "Offline" in dark red for a
      silent one), and "Forget" for the selected one;
    - the pair's key file: a masked entry that writes it (the key itself is never shown), or a
      new random key;
    - the diagnostics report, replaced only when it changed (and then at the same scroll
      position), so that it can be scrolled and selected while the pair is watched.

    It refreshes on the module's change messages; a 2 Hz timer refreshes the diagnostics.
    Message thread only.
*/
class RedundancyOptionsWindow final : public juce::Component,
                                      private juce::ChangeListener,
                                      private juce::TableListBoxModel,
                                      private juce::Timer
{
public:
    /** keyFile: where the pair's key is kept (the application-data "RedundancyKey"). */
    RedundancyOptionsWindow (RedundancyModule& module, const juce::File& keyFile);
    ~RedundancyOptionsWindow() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    /** Re-reads the module and the device list: the whole view. */
    void refresh();

    /** Shows the module's diagnostics report when it differs from the one shown. */
    void updateDiagnostics();

    /** The status colour of a silent machine's "Offline". */
    static constexpr juce::uint32 offlineColour = 0xff8b0000;

private:
    enum Column
    {
        systemColumn = 1,
        addressColumn,
        idColumn,
        statusColumn
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override   { refresh(); }
    void timerCallback() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void selectedRowsChanged (int) override;

    void resync();
    void refillBackupBox();
    void backupChosen();
    void updateForgetButton();
    void saveKey();
    void createKey();
    const RedundancyModule::NetworkDevice* getSelectedDevice() const;

    RedundancyModule& module;
    const juce::File keyFile;
    std::vector<RedundancyModule::NetworkDevice> devices;
    std::vector<RedundancyModule::NetworkDevice> backupChoices;   // the backup box's items, item id = index + 1
    bool backupBoxStale = false;
    juce::String shownReport;
    bool keyStatusIsOwn = false;

    juce::Label introLabel, roleLabel;
    juce::ToggleButton enableButton;
    juce::TextButton standaloneButton, primaryButton, backupButton, resyncButton;
    juce::Label statusLabel;
    juce::TableListBox systemsTable;
    juce::TextButton forgetButton;
    juce::Label backupLabel;
    juce::ComboBox backupBox;
    juce::Label keyLabel;
    juce::TextEditor keyEditor;
    juce::TextButton saveKeyButton, newKeyButton;
    juce::Label keyStatusLabel;
    juce::Label diagnosticsLabel;
    juce::TextEditor diagnostics;
    ScopedListener<juce::ChangeBroadcaster, juce::ChangeListener> moduleEvents;   // last: goes first

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RedundancyOptionsWindow)
};
