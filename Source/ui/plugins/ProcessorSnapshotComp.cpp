/*
 * Lists the snapshots of the selected processor and lets the user create, update, recall, rename,
 * delete, save and load them. The panel keeps no copy of the list: rows, buttons and menus each
 * ask getShownList again, so they follow the processor of the moment. Commands go to the snapshot
 * list, whose change messages come back through changeListenerCallback and redraw the panel. An
 * update is the exception and refreshes the panel itself. Menus and prompts can outlast the
 * processor or the panel, so code that runs after them checks again before going on.
 */
#include "ui/plugins/ProcessorSnapshotComp.h"

#include "services/ModalPrompts.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "model/ProcessorWithSnapshot.h"
#include "model/VnProcessorBase.h"

//==============================================================================
ProcessorSnapshotComp::SnapshotListItem::SnapshotListItem (juce::ListBox& owner)
    : DraggableListBoxItem (owner)
{
}

ProcessorSnapshotComp::SnapshotListItem::~SnapshotListItem() = default;

void ProcessorSnapshotComp::SnapshotListItem::setSnapshot (SnapshotBase* snapshotToShow, int owningProcessorId)
{
    snapshot = snapshotToShow;
    processorId = owningProcessorId;
}

// The name is read from the snapshot on each call, so a renamed one needs only a repaint. The
// suffix depends on the flag that refreshComponentForRow sets from isValid.
juce::String ProcessorSnapshotComp::SnapshotListItem::getText()
{
    auto* s = snapshot.get();

    if (s == nullptr)
        return "Null";

    return incompatible ? s->getName() + " " + juce::translate ("(incompatible)") : s->getName();
}

juce::var ProcessorSnapshotComp::SnapshotListItem::getDragDescription()
{
    return "PluginSnapshotListItem";
}

//==============================================================================
ProcessorSnapshotComp::ProcessorSnapshotComp (PluginWindowManager* windows, DataModule* root, juce::ApplicationCommandManager& commandManager)
    : PluginEditorBase (windows, root),
      createButton ("createbutton", juce::translate ("Create a new plugin snapshot")),
      updateButton ("updateButton", juce::translate ("Update the selected snapshot with the current plugin settings")),
      recallButton ("recallButton", juce::translate ("Recall the selected snapshot")),
      renameButton ("renameButton", juce::translate ("Rename the selected snapshot")),
      deleteButton ("deleteButton", juce::translate ("Delete selected snapshots"))
{
    setComponentID ("plugin-snapshots-panel");
    showsAnyProcessor = true;

    listBox.setName ("listBox");
    listBox.setModel (this);
    listBox.setRowHeight (22);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    // Also listens to the components nested in the list box, so mouseUp hears clicks on its empty
    // surface. Clicks on rows arrive there too and have to be filtered out.
    listBox.addMouseListener (this, true);
    addAndMakeVisible (listBox);

    labelActive.setName ("labelActive");
    labelActive.setComponentID ("plugin-snapshot-panel-active");
    labelActive.setText (juce::translate ("Active: No Snapshot"), juce::dontSendNotification);
    labelActive.setTooltip (juce::translate ("The snapshot that was last recalled or updated"));
    labelActive.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
    labelActive.setJustificationType (juce::Justification::centredLeft);
    labelActive.setEditable (false, false, false);
    labelActive.setColour (juce::Label::textColourId, juce::Colour (0xffe9e9e9));
    addAndMakeVisible (labelActive);

    buttonBar.setName ("buttonBar");
    addAndMakeVisible (buttonBar);

    // Pairs each button with its id and image, so the loop below can set them all up alike.
    struct Kind
    {
        IconButton& button;
        const char* componentId;
        const char* image;
    };

    const Kind kinds[] = {
        { createButton, "plugin-snapshot-panel-create-button", "PlusSymbolGreen_svg" },
        { updateButton, "plugin-snapshot-panel-update-button", "UpdateIcon_svg" },
        { recallButton, "plugin-snapshot-panel-recall-button", "RecallIcon_svg" },
        { renameButton, "", "RenameIcon_svg" },
        { deleteButton, "plugin-snapshot-panel-delete-button", "DeleteIcon_svg" }
    };

    for (const auto& kind : kinds)
    {
        kind.button.setComponentID (kind.componentId);

        // The image is tinted with the button's text colour. Without a drawable the button simply
        // gets no image and still works.
        if (auto image = createEmbeddedDrawable (kind.image, kind.button.getTextColour()))
            kind.button.setImages (image.get(), nullptr, nullptr);

        kind.button.addListener (this);
        buttonBar.addAndMakeVisible (kind.button);
    }

    shortcuts = std::make_unique<ShortcutKeyListener> (*commandManager.getKeyMappings());
    addKeyListener (shortcuts.get());

    setSize (233, 184);
    // Needs the model set above, since refreshing the rows asks getNumRows. The empty state comes
    // first, then the current selection may replace it.
    showNoProcessor();
    followCurrentSelection();
}

ProcessorSnapshotComp::~ProcessorSnapshotComp()
{
    // The listener is removed while it still exists, because the component keeps only a plain
    // pointer to it.
    if (shortcuts != nullptr)
        removeKeyListener (shortcuts.get());

    listBox.removeMouseListener (this);
    // Ends the subscription to the snapshot list before this listener is destroyed. The list box
    // then loses its model, so it cannot call back into a panel that is going away.
    listEvents.reset();
    listBox.setModel (nullptr);
}

// Null covers several cases: no processor, one whose class has no snapshots, or one that returns
// no list. Callers have to test the result, and should not keep it across a menu or prompt.
SnapshotListBase* ProcessorSnapshotComp::getShownList() const
{
    if (auto* owner = dynamic_cast<ProcessorWithSnapshot*> (processor.get()))
        return owner->getSnapshotList();

    return nullptr;
}

//==============================================================================
void ProcessorSnapshotComp::processorAssigned()
{
    setEnabled (getShownList() != nullptr);
}

void ProcessorSnapshotComp::attachToProcessor()
{
    // The add and remove functions are handed over together, so that detachFromProcessor can end
    // the subscription with a plain reset.
    if (auto* list = getShownList())
        listEvents.emplace (*list, static_cast<juce::ChangeListener&> (*this),
                            &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
}

void ProcessorSnapshotComp::detachFromProcessor()
{
    listEvents.reset();
}

void ProcessorSnapshotComp::showProcessor()
{
    auto* list = getShownList();

    // A processor without a snapshot list (a built-in node) shows the empty state.
    if (list == nullptr)
    {
        showNoProcessor();
        return;
    }

    setEnabled (true);
    refreshRows();

    auto* active = list->getActiveSnapshot();
    labelActive.setText (active != nullptr ? juce::translate ("Active: ") + active->getName()
                                           : juce::translate ("Active: No Snapshot"),
                         juce::dontSendNotification);
}

// Clears no rows by itself: the list box empties because getNumRows returns 0 without a snapshot
// list. showProcessor also comes here for a processor that has none.
void ProcessorSnapshotComp::showNoProcessor()
{
    refreshRows();
    setEnabled (false);
    labelActive.setText (juce::translate ("Active: No Snapshot"), juce::dontSendNotification);
}

void ProcessorSnapshotComp::refreshRows()
{
    // Makes the list box ask for the row count again, which also drops selected rows beyond the
    // new end. The repaint covers changes that leave the count as it was.
    listBox.updateContent();
    listBox.repaint();
}

void ProcessorSnapshotComp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The base class handles the message first; the list is looked up only afterwards, so the
    // panel shows the processor that is current by then.
    PluginEditorBase::changeListenerCallback (source);

    if (getShownList() != nullptr)
        showProcessor();
    else
        refreshRows();
}

//==============================================================================
int ProcessorSnapshotComp::getNumRows()
{
    auto* list = getShownList();
    return list != nullptr ? list->getNumSnapshots() : 0;
}

juce::Component* ProcessorSnapshotComp::refreshComponentForRow (int row, bool selected, juce::Component* existing)
{
    auto* list = getShownList();

    // The list box may ask for rows past the end. With three snapshots, row 3 gets no component.
    // Ownership of the existing component passes to this method, which must delete it or return
    // it.
    if (list == nullptr || ! juce::isPositiveAndBelow (row, list->getNumSnapshots()))
    {
        delete existing;
        return nullptr;
    }

    // A component of the right type is reused. Otherwise the old one is deleted, which does
    // nothing for null, and a new row takes its place.
    auto* item = dynamic_cast<SnapshotListItem*> (existing);

    if (item == nullptr)
    {
        delete existing;
        item = new SnapshotListItem (listBox);
    }

    // A reused row may have shown another snapshot, so its whole state is set again, including the
    // flags that are now false.
    item->setComponentID ("plugin-snapshot-row-" + juce::String (row));
    auto* snapshot = list->getSnapshot (row);
    item->setSnapshot (snapshot, processor != nullptr ? processor->getProcessorId() : 0);
    item->setSelected (selected);
    item->setRow (row);
    // Without the null test, a missing snapshot would count as active whenever no snapshot is
    // active, as both pointers would be null.
    item->setActive (snapshot != nullptr && snapshot == list->getActiveSnapshot());
    item->markIncompatible (snapshot != nullptr && ! snapshot->isValid());
    item->repaint();
    return item;
}

void ProcessorSnapshotComp::listBoxItemClicked (int, const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu() && getShownList() != nullptr)
        showRowMenu();
}

void ProcessorSnapshotComp::listBoxItemDoubleClicked (int, const juce::MouseEvent&)
{
    // Acts on the selected row and ignores the row argument.
    if (auto* list = getShownList())
        list->recallSnapshot (listBox.getSelectedRow(), true);
}

juce::var ProcessorSnapshotComp::getDragSourceDescription (const juce::SparseSet<int>&)
{
    return "PluginSnapshotDrag";
}

//==============================================================================
void ProcessorSnapshotComp::showRowMenu()
{
    if (getShownList() == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (updateItem, juce::translate ("Update"));
    menu.addItem (renameItem, juce::translate ("Rename"));
    menu.addItem (deleteItem, juce::translate ("Delete"));
    menu.addItem (saveItem, juce::translate ("Save To File"));
    menu.addItem (loadItem, juce::translate ("Load From File"));

    // An answer of 0 means that nothing was chosen, so the menu item ids must not be 0.
    if (const auto item = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withMousePosition()); item != 0)
        runMenuItem (item);
}

// Opened away from the rows, so it offers only the command that needs no snapshot.
void ProcessorSnapshotComp::showPanelMenu()
{
    if (getShownList() == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (loadItem, juce::translate ("Load From File"));

    if (const auto item = ModalPrompts::showPopupMenu ({ this }, menu, juce::PopupMenu::Options().withMousePosition()); item != 0)
        runMenuItem (item);
}

void ProcessorSnapshotComp::runMenuItem (int item)
{
    // The panel is still here (a menu answers nothing once it went); the processor may have gone.
    auto* list = getShownList();

    if (list == nullptr)
        return;

    // With nothing selected the row is -1, which fails the range test, so rename, delete and save
    // do nothing. Loading needs no row, and updateSelected makes its own test.
    const auto row = listBox.getSelectedRow();
    const auto rowIsValid = juce::isPositiveAndBelow (row, list->getNumSnapshots());

    switch (item)
    {
        case renameItem: if (rowIsValid) list->renameSnapshot (row);   break;
        case deleteItem: if (rowIsValid) list->deleteSnapshot (row);   break;
        case updateItem: updateSelected();                              break;
        case saveItem:   if (rowIsValid) list->saveSnapshotToFile (row); break;
        case loadItem:   list->loadSnapshotFromFile();                  break;
        default: break;
    }
}

// After the update, isGone has to be asked before any member is touched. The list is then looked
// up again instead of reusing the pointer, since the processor may have changed during a prompt.
void ProcessorSnapshotComp::updateSelected()
{
    auto* list = getShownList();
    const auto row = listBox.getSelectedRow();

    if (list == nullptr || ! juce::isPositiveAndBelow (row, list->getNumSnapshots()))
        return;

    // The update may ask first, and the panel may go while it asks.
    const ModalPrompts::Watched panel (this);
    list->updateSnapshot (row, true);

    // The list broadcasts nothing for an update: show the new active row now.
    if (! panel.isGone() && getShownList() != nullptr)
        showProcessor();
}

void ProcessorSnapshotComp::mouseUp (const juce::MouseEvent& e)
{
    // Rows handle their own clicks; this is the panel and the list's empty surface.
    if (! e.mods.isPopupMenu() || getShownList() == nullptr)
        return;

    // Climbs from the clicked component to this panel. A row or scroll bar on the way means the
    // click is not on empty surface, so no panel menu opens. For a click on the panel itself the
    // loop ends at once.
    for (auto* c = e.eventComponent; c != nullptr && c != this; c = c->getParentComponent())
        if (dynamic_cast<SnapshotListItem*> (c) != nullptr || dynamic_cast<juce::ScrollBar*> (c) != nullptr)
            return;

    showPanelMenu();
}

void ProcessorSnapshotComp::buttonClicked (juce::Button* button)
{
    auto* list = getShownList();

    if (list == nullptr)
        return;

    // Creating needs no selection; renaming and deleting are skipped without a valid row.
    const auto row = listBox.getSelectedRow();
    const auto rowIsValid = juce::isPositiveAndBelow (row, list->getNumSnapshots());

    if (button == &createButton)
        list->addNewSnapshot ({});
    else if (button == &updateButton)
        updateSelected();
    else if (button == &recallButton)
        list->recallSnapshot (row, true);
    else if (button == &renameButton && rowIsValid)
        list->renameSnapshot (row);
    else if (button == &deleteButton && rowIsValid)
        list->deleteSnapshot (row);
}

void ProcessorSnapshotComp::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Stacks the list, the label and the button bar, with the spare height going to the list. At a
    // height of 184 the list spans 3 to 136, the label 136 to 151 and the bar 153 to 182.
    listBox.setBounds (3, 3, w - 6, h - 51);
    labelActive.setBounds (0, h - 48, w - 6, 15);
    buttonBar.setBounds (2, h - 31, w - 4, 29);
}
