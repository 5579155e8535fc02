/*
 * Shows the state of a RedundancyModule and passes the user's choices on to it. A click calls the
 * module, and refresh() copies the module's state back into the buttons and the box with
 * notifications off, so that showing a state is not taken for a choice. The table reads `devices`,
 * the list fetched by the last refresh, while the backup box is matched against its own copy,
 * `backupChoices`. A timer running twice a second updates the diagnostics and makes up for a box
 * refill that had to wait. The key buttons work on the key file instead of the module.
 */
#include "ui/options/RedundancyOptionsWindow.h"

#include "project/RedundancyKey.h"

namespace
{
    const juce::Colour redundancyGreen (0xff99eb3f), redundancyPink (0xffff097a), redundancyGrey (0xffb2b2b2),
                       redundancyOrange (0xfffca525);

    // Gives the colour of the status text by state, with grey for any state not named here.
    // refresh() replaces the result for a primary that has lost its backup.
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

    // Depends on the numeric order of the status codes: everything from idleBackup to
    // backupTakeOver, both ends included, is offered. A code added between them would appear in
    // the backup box as well.
    bool canBeChosenAsBackup (const RedundancyModule::NetworkDevice& device)
    {
        return device.statusCode >= RedundancyModule::idleBackup && device.statusCode <= RedundancyModule::backupTakeOver;
    }

    /** A column item of the given height alone: that minimum and maximum, grow factor 1. */
    juce::FlexItem redundancyFixedHeight (juce::Component& c, float height)
    {
        return juce::FlexItem (c).withMinHeight (height).withMaxHeight (height).withFlex (1.0f);
    }

    // TextEditor does not give access to its viewport, so it is found by type among the direct
    // children. The result may be null, which updateDiagnostics() allows for.
    juce::Viewport* findEditorViewport (juce::TextEditor& editor)
    {
        for (auto* child : editor.getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                return viewport;

        return nullptr;
    }
}

RedundancyOptionsWindow::RedundancyOptionsWindow (RedundancyModule& m, const juce::File& file)
    : module (m), keyFile (file),
      moduleEvents (m, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    introLabel.setText (TRANS ("The redundancy mode let you define a backup computer that mirrors the primary computers project.\n"
                               "This feature is in preview - your feedback is most welcome."), juce::dontSendNotification);
    roleLabel.setText (TRANS ("Select the role of this system"), juce::dontSendNotification);
    enableButton.setButtonText (TRANS ("Enable redundancy mode"));
    standaloneButton.setButtonText (TRANS ("Standalone"));
    primaryButton.setButtonText (TRANS ("Run as Primary"));
    backupButton.setButtonText (TRANS ("Run as Backup"));
    resyncButton.setButtonText (TRANS ("Refresh Project"));
    statusLabel.setText (TRANS ("System is running as standalone"), juce::dontSendNotification);
    backupLabel.setText (TRANS ("Selected backup system:"), juce::dontSendNotification);
    forgetButton.setButtonText (TRANS ("Forget"));
    keyLabel.setText (TRANS ("Pair key"), juce::dontSendNotification);
    saveKeyButton.setButtonText (TRANS ("Save Key"));
    newKeyButton.setButtonText (TRANS ("New Key"));
    diagnosticsLabel.setText (TRANS ("Connection diagnostics:"), juce::dontSendNotification);

    enableButton.setComponentID ("redEnable");
    standaloneButton.setComponentID ("redStandalone");
    primaryButton.setComponentID ("redPrimary");
    backupButton.setComponentID ("redBackup");
    resyncButton.setComponentID ("redResync");
    statusLabel.setComponentID ("redStatus");
    systemsTable.setComponentID ("redSystems");
    forgetButton.setComponentID ("redForget");
    backupLabel.setComponentID ("redBackupLabel");
    backupBox.setComponentID ("redBackupBox");
    keyEditor.setComponentID ("redKey");
    saveKeyButton.setComponentID ("redSaveKey");
    newKeyButton.setComponentID ("redNewKey");
    keyStatusLabel.setComponentID ("redKeyStatus");
    diagnostics.setComponentID ("redDiagnostics");

    for (auto* label : { &introLabel, &roleLabel, &backupLabel, &keyLabel, &keyStatusLabel, &diagnosticsLabel })
    {
        label->setFont (juce::Font (15.0f));
        label->setJustificationType (juce::Justification::centredLeft);
    }

    statusLabel.setFont (juce::Font (16.0f, juce::Font::bold));

    standaloneButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff00ff00));
    primaryButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff99eb3f));
    backupButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff99eb3f));

    for (auto* roleButton : { &standaloneButton, &primaryButton, &backupButton })
        roleButton->setColour (juce::TextButton::textColourOnId, juce::Colours::black);

    // The button has flipped before onClick runs, so its toggle state is what the user is asking
    // for.
    enableButton.onClick = [this] { module.setEnabled (enableButton.getToggleState()); };
    // The role buttons light up once the module has taken the role and broadcast. The role in
    // place chosen again starts it afresh: a primary keeps its backup and links to it anew.
    standaloneButton.onClick = [this] { module.setRole (0); };
    primaryButton.onClick = [this] { module.setRole (1); };
    backupButton.onClick = [this] { module.setRole (2); };
    resyncButton.onClick = [this] { resync(); };
    backupBox.onChange = [this] { backupChosen(); };

    forgetButton.onClick = [this]
    {
        if (const auto* device = getSelectedDevice())
        {
            // The pointer leads into `devices`, which refresh() replaces. With a copy of the id
            // the call does not depend on that list staying as it is.
            const auto id = device->id;
            module.forgetDevice (id);
        }
    };

    // The typed key is drawn as bullets (U+2022); getText() still returns the real characters.
    keyEditor.setPasswordCharacter ((juce::juce_wchar) 0x2022);
    // The 16 is part of the text, while saveKey() prints RedundancyKey::minCharacters, so the two
    // have to be kept in step by hand.
    keyEditor.setTextToShowWhenEmpty (TRANS ("enter the pair's key (at least 16 characters)"), redundancyGrey);
    saveKeyButton.onClick = [this] { saveKey(); };
    newKeyButton.onClick = [this] { createKey(); };

    diagnostics.setMultiLine (true, true);
    diagnostics.setReadOnly (true);
    diagnostics.setCaretVisible (false);
    diagnostics.setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));

    // paintCell() is given these column ids, not positions, so a user can drag the columns into
    // another order without mixing up their contents.
    auto& header = systemsTable.getHeader();
    header.addColumn (TRANS ("System"), systemColumn, 183, 30, -1, juce::TableHeaderComponent::defaultFlags);
    header.addColumn (TRANS ("IP"), addressColumn, 160, 30, -1, juce::TableHeaderComponent::defaultFlags);
    header.addColumn (TRANS ("ID"), idColumn, 183, 30, -1, juce::TableHeaderComponent::defaultFlags);
    header.addColumn (TRANS ("Status"), statusColumn, 120, 30, -1, juce::TableHeaderComponent::defaultFlags);
    systemsTable.setModel (this);

    for (auto* c : std::initializer_list<juce::Component*> { &introLabel, &roleLabel, &enableButton, &standaloneButton, &primaryButton,
                                                            &backupButton, &resyncButton, &statusLabel, &systemsTable, &forgetButton,
                                                            &backupLabel, &backupBox, &keyLabel, &keyEditor, &saveKeyButton,
                                                            &newKeyButton, &keyStatusLabel, &diagnosticsLabel, &diagnostics })
        addAndMakeVisible (c);

    setSize (700, 700);
    // Comes after the table has its model and the controls are set up, because refresh() writes to
    // most of them.
    refresh();
    startTimerHz (2);
}

RedundancyOptionsWindow::~RedundancyOptionsWindow()
{
    stopTimer();
    // Detaches the table before the members are destroyed, so that it cannot ask this window for
    // rows while being torn down.
    systemsTable.setModel (nullptr);
}

//==============================================================================
void RedundancyOptionsWindow::refresh()
{
    // The selection is carried over by id, since a device's row can change from one list to the
    // next. With rows A, B, C and B selected, a new list B, C moves the selection from row 1 to
    // row 0; if B is gone, nothing is selected. The id must be read and copied before `devices` is
    // replaced, because the selected row is looked up in the old list.
    const auto* selected = getSelectedDevice();
    const auto selectedId = selected != nullptr ? selected->id : juce::String();

    devices = module.getDiscovery().getDevices();
    // Makes the table read getNumRows() again. It has to come before selectRow(), which does not
    // select a row beyond the count the table knows.
    systemsTable.updateContent();

    int selectedRow = -1;

    for (int i = 0; i < (int) devices.size(); ++i)
        if (selectedId.isNotEmpty() && devices[(size_t) i].id == selectedId)
            selectedRow = i;

    // The first true stops the table from scrolling to the row, so a refresh does not move the
    // list under the reader; the second drops any other selection.
    if (selectedRow >= 0)
        systemsTable.selectRow (selectedRow, true, true);
    else
        systemsTable.deselectAllRows();

    // A device's status can change while the number of rows and the selection stay the same, so
    // the cells are redrawn in any case.
    systemsTable.repaint();

    const auto enabled = module.isEnabled();
    const auto role = module.getRole();
    enableButton.setToggleState (enabled, juce::dontSendNotification);

    // The enable button is not in this list, as it is the way back from the disabled state. The
    // key controls are left out too, so a key can be set up while redundancy is off.
    for (auto* c : std::initializer_list<juce::Component*> { &standaloneButton, &primaryButton, &backupButton, &resyncButton, &systemsTable })
        c->setEnabled (enabled);

    systemsTable.setAlpha (enabled ? 1.0f : 0.5f);
    updateForgetButton();

    standaloneButton.setToggleState (role == 0, juce::dontSendNotification);
    primaryButton.setToggleState (role == 1, juce::dontSendNotification);
    backupButton.setToggleState (role == 2, juce::dontSendNotification);

    resyncButton.setButtonText (role == 1 && module.hasBackupTakenOver() ? TRANS ("Resync Backup") : TRANS ("Refresh Project"));

    statusLabel.setText (TRANS ("System is running as ") + module.getStatusText (true), juce::dontSendNotification);
    auto colour = stateColour (module.getState());

    // A primary with a bonded peer is green only while that peer is connected: otherwise it is
    // pink if the backup has taken over and orange if not. A primary without a bonded peer keeps
    // its green.
    if (module.getState() == RedundancyModule::primary && module.getBondedPeer().id.isNotEmpty() && ! module.isPeerConnected())
        colour = module.hasBackupTakenOver() ? redundancyPink : redundancyOrange;

    statusLabel.setColour (juce::Label::textColourId, colour);

    const auto keyProblem = module.getDiscovery().getKeyProblem();

    // saveKey() and createKey() set the flag when they write their own result here; without this
    // test the next refresh would overwrite their message.
    if (! keyStatusIsOwn)
        keyStatusLabel.setText (keyProblem.isEmpty() ? TRANS ("The pair's key is in place.") : keyProblem, juce::dontSendNotification);

    keyStatusLabel.setColour (juce::Label::textColourId, keyProblem.isEmpty() ? redundancyGreen : redundancyOrange);

    updateDiagnostics();

    backupLabel.setVisible (role == 1);
    backupBox.setVisible (role == 1);
    // Needs the new `devices`, from which the box is filled.
    refillBackupBox();
}

void RedundancyOptionsWindow::updateDiagnostics()
{
    const auto report = module.getDiagnosticsReport().replace ("\r\n", "\n");

    // Leaving an unchanged report alone keeps the text the reader may have selected, which the
    // timer would otherwise clear twice a second.
    if (report == shownReport)
        return;

    shownReport = report;

    // The text is replaced whole; the reader stays where they had scrolled to.
    auto* viewport = findEditorViewport (diagnostics);
    // Has to be read before setText(), which rebuilds the content and can move the view.
    const auto position = viewport != nullptr ? viewport->getViewPosition() : juce::Point<int>();
    diagnostics.setText (report, false);

    if (viewport != nullptr)
        viewport->setViewPosition (position);
}

void RedundancyOptionsWindow::timerCallback()
{
    updateDiagnostics();

    // The closing of the menu is not reported to this class, so a refill put off by an open menu
    // is made up for here, about half a second after closing at the latest. If the menu is still
    // open, refillBackupBox() leaves the flag set for the next tick.
    if (backupBoxStale)
        refillBackupBox();
}

//==============================================================================

void RedundancyOptionsWindow::resync()
{
    // The same test picks the button's text in refresh(), "Resync Backup" or "Refresh Project".
    // Change both together, or the button will announce one action and do the other.
    if (module.getRole() == 1 && module.hasBackupTakenOver())
        module.forceResync();
    else
        module.requestResync();
}

void RedundancyOptionsWindow::refillBackupBox()
{
    // The open menu holds the items as they were when it opened; a choice from it is matched
    // against those, and the box is refilled once it has closed.
    if (backupBox.isPopupActive())
    {
        backupBoxStale = true;
        return;
    }

    backupBoxStale = false;
    // The list and the box are filled in step: the item with id n stands for backupChoices[n - 1].
    // Ids start at 1 because JUCE uses 0 for no selection. If the first of three devices cannot be
    // a backup, the second gets id 1 and the third id 2.
    backupChoices.clear();
    // Silent like the selection below, since backupChosen() would take a notification for a choice
    // by the user.
    backupBox.clear (juce::dontSendNotification);

    const auto bondedId = module.getBondedPeer().id;

    for (const auto& device : devices)
    {
        if (! canBeChosenAsBackup (device))
            continue;

        backupChoices.push_back (device);
        backupBox.addItem (device.name, (int) backupChoices.size());

        // The test for an empty id keeps a device without an id from matching when no peer is
        // bonded. If the bonded peer is not among the choices, the box shows no selection.
        if (bondedId.isNotEmpty() && device.id == bondedId)
            backupBox.setSelectedId ((int) backupChoices.size(), juce::dontSendNotification);
    }
}

void RedundancyOptionsWindow::backupChosen()
{
    // Undoes the numbering of refillBackupBox(): id 2 is index 1, and id 0, no selection, becomes
    // -1 and fails the range check below.
    const auto index = backupBox.getSelectedId() - 1;

    if (module.getRole() != 1 || ! juce::isPositiveAndBelow (index, (int) backupChoices.size()))
        return;

    // A copy, because refillBackupBox() clears the list this element is in.
    const auto device = backupChoices[(size_t) index];

    // Choosing the peer that is already bonded changes nothing, so the module is not called for
    // it.
    if (device.id.isNotEmpty() && device.id != module.getBondedPeer().id)
        module.selectBackupDevice (device);
}

//==============================================================================
const RedundancyModule::NetworkDevice* RedundancyOptionsWindow::getSelectedDevice() const
{
    // The row is -1 without a selection, which the range check turns into null. The pointer
    // returned is valid only until refresh() replaces `devices`, so use it at once or copy what is
    // needed.
    const auto row = systemsTable.getSelectedRow();
    return juce::isPositiveAndBelow (row, (int) devices.size()) ? &devices[(size_t) row] : nullptr;
}

int RedundancyOptionsWindow::getNumRows()
{
    return (int) devices.size();
}

void RedundancyOptionsWindow::paintRowBackground (juce::Graphics& g, int, int, int, bool selected)
{
    // The selected row is lighter: "Forget" acts on it.
    g.fillAll (selected ? juce::Colour (0xffb4c3d2) : juce::Colour (0xff808080));
}

void RedundancyOptionsWindow::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    // JUCE may ask for a row past the end of the list, so the row is checked before it is used as
    // an index.
    if (! juce::isPositiveAndBelow (row, (int) devices.size()))
        return;

    const auto& device = devices[(size_t) row];
    auto colour = juce::Colours::black;
    juce::String text;

    switch (columnId)
    {
        case systemColumn:  text = device.name; break;
        case addressColumn: text = device.address.toString(); break;
        case idColumn:      text = device.id; break;
        case statusColumn:
            if (device.online)
            {
                text = device.status;
            }
            else
            {
                text = TRANS ("Offline");
                colour = juce::Colour (offlineColour);
            }
            break;
        default: break;
    }

    g.setColour (colour);
    g.setFont (15.0f);
    g.drawText (text, juce::Rectangle<int> (width, height).reduced (4, 0), juce::Justification::centredLeft, true);
}

void RedundancyOptionsWindow::selectedRowsChanged (int)
{
    updateForgetButton();
}

// Called on a refresh and on a change of selection, because either half of the condition can
// change without the other.
void RedundancyOptionsWindow::updateForgetButton()
{
    forgetButton.setEnabled (module.isEnabled() && getSelectedDevice() != nullptr);
}

//==============================================================================
void RedundancyOptionsWindow::saveKey()
{
    const auto result = RedundancyKey::save (keyFile, keyEditor.getText());
    // Cleared whatever the result, so the key does not remain in the window. After a failed save
    // it has to be typed again.
    keyEditor.clear();
    keyStatusIsOwn = true;

    switch (result)
    {
        case RedundancyKey::SaveResult::tooShort:
            keyStatusLabel.setText (TRANS ("The key needs at least ") + juce::String (RedundancyKey::minCharacters)
                                        + TRANS (" characters; nothing was saved."), juce::dontSendNotification);
            break;

        case RedundancyKey::SaveResult::notWritten:
            keyStatusLabel.setText (TRANS ("The key file cannot be written: ") + keyFile.getFullPathName(), juce::dontSendNotification);
            break;

        case RedundancyKey::SaveResult::saved:
            keyStatusLabel.setText (TRANS ("Key saved; it is used from the next start of the program."), juce::dontSendNotification);
            break;
    }
}

void RedundancyOptionsWindow::createKey()
{
    // When createNew() returns false, this holds the text shown to the user.
    juce::String problem;
    keyStatusIsOwn = true;

    if (RedundancyKey::createNew (keyFile, problem))
        keyStatusLabel.setText (TRANS ("A new key was written to ") + keyFile.getFullPathName()
                                    + TRANS ("; copy that file to the other machine and restart both."), juce::dontSendNotification);
    else
        keyStatusLabel.setText (problem, juce::dontSendNotification);
}

//==============================================================================
void RedundancyOptionsWindow::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

// Two rows, the role buttons and the key controls, are nested in one column. A FlexItem only
// refers to the FlexBox it is made from, so both rows have to stay alive until performLayout() has
// run at the end.
void RedundancyOptionsWindow::resized()
{
    juce::FlexBox buttonRow;
    buttonRow.flexDirection = juce::FlexBox::Direction::row;
    // Margins are given as top, right, bottom, left. The gap between neighbours is the sum of two
    // of them: 10 + 10 = 20 before the primary button, 10 + 20 = 30 before the backup button.
    buttonRow.items.add (juce::FlexItem (standaloneButton).withHeight (32.0f).withFlex (0.2f).withMargin ({ 0, 10, 0, 10 }));
    buttonRow.items.add (juce::FlexItem (primaryButton).withHeight (32.0f).withFlex (0.2f).withMargin ({ 0, 10, 0, 10 }));
    buttonRow.items.add (juce::FlexItem (backupButton).withHeight (32.0f).withFlex (0.2f).withMargin ({ 0, 10, 0, 20 }));
    buttonRow.items.add (juce::FlexItem (resyncButton).withHeight (32.0f).withFlex (0.2f).withMargin ({ 0, 20, 0, 10 }));

    juce::FlexBox keyRow;
    keyRow.flexDirection = juce::FlexBox::Direction::row;
    keyRow.items.add (juce::FlexItem (keyLabel).withWidth (80.0f));
    keyRow.items.add (juce::FlexItem (keyEditor).withFlex (1.0f));
    keyRow.items.add (juce::FlexItem (saveKeyButton).withWidth (90.0f).withMargin ({ 0, 0, 0, 6 }));
    keyRow.items.add (juce::FlexItem (newKeyButton).withWidth (90.0f).withMargin ({ 0, 0, 0, 6 }));

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add (redundancyFixedHeight (enableButton, 32.0f));
    column.items.add (redundancyFixedHeight (introLabel, 48.0f));
    column.items.add (redundancyFixedHeight (roleLabel, 24.0f));
    column.items.add (juce::FlexItem (buttonRow).withFlex (1.0f).withMaxHeight (48.0f));
    column.items.add (redundancyFixedHeight (statusLabel, 32.0f).withMargin ({ 1, 10, 1, 10 }));
    column.items.add (redundancyFixedHeight (backupLabel, 15.0f).withMargin ({ 0, 10, 2, 5 }));
    // The layout takes no notice of visibility, so this box and its label keep their space when
    // refresh() hides them, and the rows below do not jump when the role changes.
    column.items.add (juce::FlexItem (backupBox).withMinHeight (32.0f).withMaxHeight (32.0f).withFlex (0.3f)
                                                .withMaxWidth (300.0f).withMargin (10));
    // The only item in the column that can grow without a maximum height, so it takes up the space
    // the capped rows leave when the window gets taller.
    column.items.add (juce::FlexItem (systemsTable).withFlex (1.0f).withMargin ({ 10, 10, 4, 10 }));
    column.items.add (redundancyFixedHeight (forgetButton, 26.0f).withMaxWidth (120.0f).withMargin ({ 0, 10, 0, 10 }));
    column.items.add (juce::FlexItem (keyRow).withMinHeight (28.0f).withMaxHeight (28.0f).withFlex (1.0f).withMargin ({ 10, 10, 0, 10 }));
    column.items.add (redundancyFixedHeight (keyStatusLabel, 22.0f).withMargin ({ 0, 10, 0, 5 }));
    column.items.add (redundancyFixedHeight (diagnosticsLabel, 15.0f).withMargin ({ 6, 10, 2, 5 }));
    // Has no grow factor, so it stays at its minimum height of 110 and longer reports scroll.
    column.items.add (juce::FlexItem (diagnostics).withMinHeight (110.0f).withMargin ({ 0, 10, 10, 10 }));

    column.performLayout (getLocalBounds().reduced (10));
}
