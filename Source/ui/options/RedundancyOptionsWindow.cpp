#include "ui/options/RedundancyOptionsWindow.h"

#include "storage/OwnerOnlyFile.h"
#include "project/RedundancyKey.h"

namespace
{
    const juce::Colour redundancyGreen (0xff99eb3f), redundancyPink (0xffff097a), redundancyGrey (0xffb2b2b2),
                       redundancyOrange (0xfffca525), redundancyBlue (0xff379bc0);

    juce::Colour stateColour (int state)
    {
        switch (state)
        {
            case RedundancyModule::primary:
            case RedundancyModule::backupSyncing:   return redundancyGreen;
            case RedundancyModule::idleBackup:      return redundancyOrange;
            case RedundancyModule::backupTakeOver:  return redundancyPink;
            default:                                return redundancyGrey;
        }
    }
}

RedundancyOptionsWindow::RedundancyOptionsWindow (RedundancyModule& m, const juce::File& file)
    : module (m), keyFile (file),
      moduleEvents (m, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    enableButton.setComponentID ("redEnable");
    roleBox.setComponentID ("redRole");
    statusLabel.setComponentID ("redStatus");
    deviceList.setComponentID ("redDevices");
    selectBackupButton.setComponentID ("redSelectBackup");
    forgetButton.setComponentID ("redForget");
    resyncButton.setComponentID ("redResync");
    forceResyncButton.setComponentID ("redForceResync");
    keyEditor.setComponentID ("redKey");
    saveKeyButton.setComponentID ("redSaveKey");
    newKeyButton.setComponentID ("redNewKey");
    keyStatusLabel.setComponentID ("redKeyStatus");
    diagnostics.setComponentID ("redDiagnostics");

    roleBox.addItemList ({ "Standalone", "Primary", "Backup" }, 1);

    enableButton.onClick = [this] { module.setEnabled (enableButton.getToggleState()); };
    roleBox.onChange = [this]
    {
        const auto role = roleBox.getSelectedId() - 1;

        if (role >= 0 && role != module.getRole())
            module.setRole (role);
    };

    selectBackupButton.onClick = [this]
    {
        if (const auto* device = getSelectedDevice())
            module.selectBackupDevice (*device);
    };

    forgetButton.onClick = [this]
    {
        if (const auto* device = getSelectedDevice())
            module.forgetDevice (device->id);
    };

    resyncButton.onClick = [this] { module.requestResync(); };
    forceResyncButton.onClick = [this] { module.forceResync(); };

    keyEditor.setPasswordCharacter ((juce::juce_wchar) 0x2022);
    keyEditor.setTextToShowWhenEmpty ("enter the pair's key (at least 16 characters)", redundancyGrey);
    saveKeyButton.onClick = [this] { saveKey(); };
    newKeyButton.onClick = [this] { createKey(); };

    diagnostics.setMultiLine (true);
    diagnostics.setReadOnly (true);
    diagnostics.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));

    deviceList.setRowHeight (24);
    deviceList.setColour (juce::ListBox::backgroundColourId, juce::Colour (0xff151515));

    for (auto* c : std::initializer_list<juce::Component*> { &enableButton, &roleLabel, &roleBox, &statusLabel, &devicesLabel,
                                                            &deviceList, &selectBackupButton, &forgetButton, &resyncButton,
                                                            &forceResyncButton, &keyLabel, &keyEditor, &saveKeyButton,
                                                            &newKeyButton, &keyStatusLabel, &diagnostics })
        addAndMakeVisible (c);

    refresh();
    startTimer (1000);
    setSize (640, 560);
}

RedundancyOptionsWindow::~RedundancyOptionsWindow() = default;

void RedundancyOptionsWindow::refresh()
{
    const auto selectedId = getSelectedDevice() != nullptr ? getSelectedDevice()->id : juce::String();

    devices = module.getDiscovery().getDevices();
    deviceList.updateContent();

    for (int i = 0; i < (int) devices.size(); ++i)
        if (devices[(size_t) i].id == selectedId)
            deviceList.selectRow (i, true, true);

    if (getSelectedDevice() == nullptr)
        deviceList.deselectAllRows();

    deviceList.repaint();

    enableButton.setToggleState (module.isEnabled(), juce::dontSendNotification);
    roleBox.setSelectedId (module.getRole() + 1, juce::dontSendNotification);

    statusLabel.setText (module.getStatusText (true), juce::dontSendNotification);
    auto colour = stateColour (module.getState());

    if (module.getState() == RedundancyModule::primary && module.getBondedPeer().id.isNotEmpty() && ! module.isPeerConnected())
        colour = module.hasBackupTakenOver() ? redundancyPink : redundancyOrange;

    statusLabel.setColour (juce::Label::textColourId, colour);

    const auto enabled = module.isEnabled();
    const auto isPrimary = module.getRole() == 1;
    selectBackupButton.setEnabled (enabled && isPrimary && getSelectedDevice() != nullptr);
    forgetButton.setEnabled (getSelectedDevice() != nullptr);
    resyncButton.setEnabled (enabled && (isPrimary || (module.getRole() == 2 && module.getBondedPeer().id.isNotEmpty())));
    forceResyncButton.setEnabled (enabled && isPrimary && module.getBondedPeer().id.isNotEmpty());

    const auto keyProblem = module.getDiscovery().getKeyProblem();

    if (keyStatusLabel.getProperties()["own"].isVoid())
        keyStatusLabel.setText (keyProblem.isEmpty() ? "The pair's key is in place." : keyProblem, juce::dontSendNotification);

    keyStatusLabel.setColour (juce::Label::textColourId, keyProblem.isEmpty() ? redundancyGreen : redundancyOrange);

    diagnostics.setText (module.getDiagnosticsReport().replace ("\r\n", "\n"), false);
}

const RedundancyModule::NetworkDevice* RedundancyOptionsWindow::getSelectedDevice() const
{
    const auto row = deviceList.getSelectedRow();
    return juce::isPositiveAndBelow (row, (int) devices.size()) ? &devices[(size_t) row] : nullptr;
}

int RedundancyOptionsWindow::getNumRows()
{
    return (int) devices.size();
}

void RedundancyOptionsWindow::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) devices.size()))
        return;

    const auto& device = devices[(size_t) row];

    if (selected)
        g.fillAll (redundancyBlue.withAlpha (0.5f));

    const auto bonded = device.id.isNotEmpty() && device.id == module.getBondedPeer().id;
    g.setColour (device.online ? (device.statusCode == RedundancyModule::backupTakeOver ? redundancyPink : redundancyGreen) : redundancyGrey);
    g.fillEllipse (6.0f, (float) height * 0.5f - 5.0f, 10.0f, 10.0f);

    g.setColour (juce::Colours::white);
    g.setFont ((float) height * 0.6f);
    g.drawText (device.name + (bonded ? "  (paired)" : ""), 24, 0, width / 2 - 24, height, juce::Justification::centredLeft, true);
    g.setColour (redundancyGrey);
    g.drawText (device.address.toString() + "   " + (device.online ? device.status : juce::String ("offline")),
                width / 2, 0, width / 2 - 6, height, juce::Justification::centredLeft, true);
}

void RedundancyOptionsWindow::selectedRowsChanged (int)
{
    const auto isPrimary = module.getRole() == 1;
    selectBackupButton.setEnabled (module.isEnabled() && isPrimary && getSelectedDevice() != nullptr);
    forgetButton.setEnabled (getSelectedDevice() != nullptr);
}

void RedundancyOptionsWindow::saveKey()
{
    const auto text = keyEditor.getText().trim();
    keyEditor.clear();
    keyStatusLabel.getProperties().set ("own", true);

    if (text.length() < RedundancyKey::minCharacters)
    {
        keyStatusLabel.setText ("The key needs at least " + juce::String (RedundancyKey::minCharacters) + " characters; nothing was saved.",
                                juce::dontSendNotification);
        return;
    }

    if (! OwnerOnlyFile::write (keyFile, text))
    {
        keyStatusLabel.setText ("The key file cannot be written: " + keyFile.getFullPathName(), juce::dontSendNotification);
        return;
    }

    keyStatusLabel.setText ("Key saved; it is used from the next start of the program.", juce::dontSendNotification);
}

void RedundancyOptionsWindow::createKey()
{
    juce::String problem;
    keyStatusLabel.getProperties().set ("own", true);

    if (RedundancyKey::createNew (keyFile, problem))
        keyStatusLabel.setText ("A new key was written to " + keyFile.getFullPathName()
                                + "; copy that file to the other machine and restart both.", juce::dontSendNotification);
    else
        keyStatusLabel.setText (problem, juce::dontSendNotification);
}

void RedundancyOptionsWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void RedundancyOptionsWindow::resized()
{
    auto area = getLocalBounds().reduced (10);

    auto row = area.removeFromTop (26);
    enableButton.setBounds (row.removeFromLeft (180));
    roleLabel.setBounds (row.removeFromLeft (50));
    roleBox.setBounds (row.removeFromLeft (150));
    area.removeFromTop (4);
    statusLabel.setBounds (area.removeFromTop (24));

    devicesLabel.setBounds (area.removeFromTop (22));
    deviceList.setBounds (area.removeFromTop (120));
    area.removeFromTop (4);

    row = area.removeFromTop (26);

    for (auto* b : { &selectBackupButton, &forgetButton, &resyncButton, &forceResyncButton })
    {
        b->setBounds (row.removeFromLeft (140));
        row.removeFromLeft (8);
    }

    area.removeFromTop (8);
    row = area.removeFromTop (26);
    keyLabel.setBounds (row.removeFromLeft (70));
    newKeyButton.setBounds (row.removeFromRight (90));
    row.removeFromRight (6);
    saveKeyButton.setBounds (row.removeFromRight (90));
    row.removeFromRight (6);
    keyEditor.setBounds (row);
    keyStatusLabel.setBounds (area.removeFromTop (24));
    area.removeFromTop (4);
    diagnostics.setBounds (area);
}
