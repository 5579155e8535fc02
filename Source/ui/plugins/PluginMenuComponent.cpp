/*
 * Builds and shows the shared plug-in chooser and takes it down again. getInstance binds a
 * catalogue and a settings store on every call; bind builds the children for a new catalogue and
 * otherwise keeps them. showMenu puts the chooser into a fresh call-out box and hands the callback
 * to the list, which the search field, the selectors and the recent panel all feed. Selector
 * changes come back through comboBoxChanged, which updates the list and stores the index. The
 * children go in releaseContent, reached from a rebind, from teardown or from JUCE's shutdown, and
 * they have to be unhooked before they are deleted.
 */
#include "ui/plugins/PluginMenuComponent.h"

#include "services/ModalPrompts.h"
#include "services/SettingsKeys.h"
#include "model/PluginTypeManager.h"
#include "ui/plugins/PluginListTree.h"
#include "ui/plugins/RecentPluginsComp.h"

/** Releases the chooser's children when JUCE shuts down, before the windowing system goes
    (the chooser itself is a static that lives on until the process exits). */
class PluginMenuComponent::ShutdownRelease final : public juce::DeletedAtShutdown
{
public:
    explicit ShutdownRelease (PluginMenuComponent& c) : chooser (c) {}

    // Runs in two situations. When JUCE deletes the helper at shutdown, the chooser still points
    // to it, so the pointer is cleared first and teardown finds nothing left to delete. When the
    // chooser deletes it, the pointer was already nulled by std::exchange, the test fails and
    // teardown is not entered a second time.
    ~ShutdownRelease() override
    {
        if (chooser.shutdownRelease == this)
        {
            chooser.shutdownRelease = nullptr;
            chooser.teardown();
        }
    }

private:
    PluginMenuComponent& chooser;
};

namespace PluginMenuLook
{
    // Takes the untranslated text and translates it here.
    static void setUpLabel (juce::Label& label, const juce::String& name, const juce::String& text)
    {
        label.setName (name);
        label.setText (juce::translate (text), juce::dontSendNotification);
        label.setFont (juce::Font (15.0f, juce::Font::plain).withTypefaceStyle ("Regular"));
        label.setJustificationType (juce::Justification::centredRight);
        label.setEditable (false, false, false);
        label.setColour (juce::Label::textColourId, juce::Colour (0xffe1e1e1));
        label.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }

    static void setUpSelector (juce::ComboBox& box, const juce::String& tooltip, int focusOrder, const juce::StringArray& items)
    {
        box.setName ("sortCombo");
        box.setTooltip (juce::translate (tooltip));
        box.setExplicitFocusOrder (focusOrder);
        box.setEditableText (false);
        box.setJustificationType (juce::Justification::centredLeft);
        box.setTextWhenNothingSelected ({});
        box.setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));

        // Item IDs start at 1 because a ComboBox uses ID 0 for "nothing selected". The rest of the
        // code works with the zero-based index, so "Folder" has ID 1 and index 0.
        for (int i = 0; i < items.size(); ++i)
            box.addItem (juce::translate (items[i]), i + 1);
    }
}

//==============================================================================
PluginMenuComponent& PluginMenuComponent::getInstance (PluginTypeManager* catalogue, juce::PropertiesFile& settings)
{
    static PluginMenuComponent instance;
    instance.bind (catalogue, settings);
    return instance;
}

PluginMenuComponent::PluginMenuComponent() = default;

PluginMenuComponent::~PluginMenuComponent()
{
    // At process exit: JUCE has released the children at its shutdown already.
    delete std::exchange (shutdownRelease, nullptr);
}

void PluginMenuComponent::bind (PluginTypeManager* newCatalogue, juce::PropertiesFile& newSettings)
{
    // Taken before the early return, so that a call with the same catalogue can still switch the
    // store.
    settings = &newSettings;

    // If the bound catalogue has been deleted, the weak reference reads null and the test fails,
    // so the content is rebuilt even for a new catalogue at the same address.
    if (newCatalogue != nullptr && newCatalogue == catalogue.get() && listTree != nullptr)
        return;

    releaseContent();
    catalogue = newCatalogue;

    if (newCatalogue != nullptr)
        buildContent (*newCatalogue);
}

// The list comes first because the search field and the recent panel are wired to it below. bind
// has set the settings pointer by now, and the stored selections need it.
void PluginMenuComponent::buildContent (PluginTypeManager& c)
{
    listTree = std::make_unique<PluginListTree> (c);
    addAndMakeVisible (*listTree);
    listTree->setName ("pluginList");
    // The action may have been set before there was a list, so the kept copy is passed on here.
    listTree->setPluginManagerAction (pluginManagerAction);

    searchField = std::make_unique<juce::TextEditor> ("searchField");
    searchField->setComponentID ("plugin-chooser-search");
    addAndMakeVisible (*searchField);
    searchField->setMultiLine (false, false);
    searchField->setReturnKeyStartsNewLine (false);
    searchField->setReadOnly (false);
    searchField->setScrollbarsShown (true);
    searchField->setCaretVisible (true);
    searchField->setPopupMenuEnabled (true);
    searchField->setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    searchField->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff636363));
    searchField->setColour (juce::TextEditor::highlightColourId, juce::Colour (0x409d9dc6));
    searchField->setColour (juce::CaretComponent::caretColourId, juce::Colour (0xffd5d5d5));
    searchField->setText ({}, false);
    // The field's only placement: resized leaves it alone, as it does not depend on the chooser's
    // width.
    searchField->setBounds (1, 2, 150, 20);

    sortLabel = std::make_unique<juce::Label>();
    PluginMenuLook::setUpLabel (*sortLabel, "sortLabel", "Sort by:");
    addAndMakeVisible (*sortLabel);

    recentPanel = std::make_unique<RecentPluginsComp> (c);
    addAndMakeVisible (*recentPanel);
    recentPanel->setSelectionListener (listTree.get());

    sortSelector = std::make_unique<juce::ComboBox>();
    // The order of the items must match treeSortTypes in comboBoxChanged, and the stored setting
    // is an index into it.
    PluginMenuLook::setUpSelector (*sortSelector, "Sort plugins", 2, { "Folder", "Name", "Category", "Vendor" });
    addAndMakeVisible (*sortSelector);
    sortSelector->addListener (this);

    showLabel = std::make_unique<juce::Label>();
    PluginMenuLook::setUpLabel (*showLabel, "showLabel", "Show as:");
    addAndMakeVisible (*showLabel);

    viewSelector = std::make_unique<juce::ComboBox>();
    PluginMenuLook::setUpSelector (*viewSelector, "How to display the list of plugins", 1, { "Text", "Thumbnails" });
    addAndMakeVisible (*viewSelector);
    viewSelector->addListener (this);

    searchField->setTextToShowWhenEmpty (juce::translate ("Search"), juce::Colour (0xffb2b2b2));
    searchField->setSelectAllWhenFocused (true);
    // Escape and Return are then passed on by the field, so Escape can reach the call-out box,
    // which closes on it.
    searchField->setEscapeAndReturnKeysConsumed (false);
    searchField->addListener (listTree.get());
    searchField->addKeyListener (this);
    listTree->addKeyListener (this);
    searchField->setExplicitFocusOrder (1);

    setSize (600, 600);
    // setSize calls resized only when the size changes. On a rebuild the chooser is already 600 x
    // 600, and without this call the new children would keep empty bounds.
    resized();

    // The stored view and sort reach the list once the message loop runs; an index outside
    // the items selects nothing and sends nothing.
    viewSelector->setSelectedItemIndex (settings->getIntValue (SettingsKeys::pluginMenuViewType, 1), juce::sendNotificationAsync);
    // A new box has nothing selected, so even the default counts as a change and is sent. With 3,
    // comboBoxChanged looks up treeSortTypes[3] and the list sorts by manufacturer.
    sortSelector->setSelectedItemIndex (settings->getIntValue (SettingsKeys::pluginMenuSortType, 3), juce::sendNotificationAsync);

    if (shutdownRelease == nullptr)
        shutdownRelease = new ShutdownRelease (*this);
}

void PluginMenuComponent::releaseContent()
{
    // Has to happen while the chooser still has its parent, since the box is found by walking up
    // from it.
    closeIfShowing();

    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);

    // The listeners are removed while both ends exist. The children are then deleted in reverse
    // order of creation, so the list goes last, after the field and the panel that point to it.
    if (searchField != nullptr && listTree != nullptr)
        searchField->removeListener (listTree.get());

    if (searchField != nullptr)
        searchField->removeKeyListener (this);

    if (listTree != nullptr)
        listTree->removeKeyListener (this);

    removeAllChildren();
    viewSelector.reset();
    showLabel.reset();
    sortSelector.reset();
    recentPanel.reset();
    sortLabel.reset();
    searchField.reset();
    listTree.reset();

    // The pointer is nulled before the delete, which keeps the helper's destructor from calling
    // teardown and coming back here.
    delete std::exchange (shutdownRelease, nullptr);
}

// Unlike a rebind, this drops the plug-in manager action too, so it has to be set again before a
// later chooser can offer it.
void PluginMenuComponent::teardown()
{
    releaseContent();
    catalogue = nullptr;
    settings = nullptr;
    pluginManagerAction = nullptr;
}

void PluginMenuComponent::setPluginManagerAction (std::function<void()> action)
{
    pluginManagerAction = std::move (action);

    if (listTree != nullptr)
        listTree->setPluginManagerAction (pluginManagerAction);
}

juce::CallOutBox* PluginMenuComponent::findBox() const
{
    return findParentComponentOfClass<juce::CallOutBox>();
}

bool PluginMenuComponent::isShowing() const
{
    return findBox() != nullptr;
}

// Ends the modal state with 0 and hides the box at once; JUCE deletes it later from the message
// loop.
void PluginMenuComponent::closeIfShowing()
{
    if (auto* box = findBox())
    {
        box->exitModalState (0);
        box->setVisible (false);
    }
}

void PluginMenuComponent::showMenu (juce::Rectangle<int> screenArea, std::function<void (juce::PluginDescription)> onChosen)
{
    auto* c = catalogue.get();

    if (c == nullptr || listTree == nullptr)
        return;

    juce::String identifier;
    const auto answer = ModalPrompts::answerPluginChooser (identifier);

    // An answer of 1 with an identifier the known list can resolve calls the callback right here,
    // before showMenu returns. Any other answer, or an unknown identifier, ends the call without a
    // callback.
    if (answer != ModalPrompts::showChooserToUser)
    {
        if (answer == 1 && onChosen != nullptr)
            if (auto type = c->getKnownPluginList().getTypeForIdentifierString (identifier))
                onChosen (*type);

        return;
    }

    closeIfShowing();

    // The box owns this container and deletes it on closing. The chooser is only its child, and
    // JUCE does not delete child components, so the static instance outlives each box.
    auto container = std::make_unique<juce::Component>();
    listTree->setSelectionCallback (std::move (onChosen));
    recentPanel->refresh();
    container->addAndMakeVisible (this);
    // The box fits itself around its content, so the size must be set before the launch.
    container->setSize (getWidth(), getHeight());

    juce::CallOutBox::launchAsynchronously (std::move (container), screenArea, nullptr);
    // Comes after the launch because a component can take the keyboard only while it is showing.
    searchField->grabKeyboardFocus();
}

bool PluginMenuComponent::keyPressed (const juce::KeyPress& key, juce::Component* origin)
{
    if (listTree == nullptr || searchField == nullptr)
        return false;

    if (origin == searchField.get())
    {
        if (key.isKeyCode (juce::KeyPress::returnKey))
            return listTree->pickSelected();

        if (key.isKeyCode (juce::KeyPress::downKey))
        {
            // Gives the arrow keys a row to start from, but leaves an existing selection as it is.
            if (listTree->getSelectedItem (0) == nullptr)
                listTree->selectFirstRow();

            listTree->grabKeyboardFocus();
            return true;
        }

        return false;
    }

    // Typing goes on in the search field.
    const auto mods = key.getModifiers();

    // Only characters above the space count: 'a' (97) moves to the field, while space (32) and
    // keys without a character, such as the arrows, stay with the list.
    if (origin == listTree.get() && key.getTextCharacter() > ' ' && ! mods.isCommandDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
    {
        searchField->grabKeyboardFocus();
        // Gaining focus selects the whole text, and an insertion would replace it. Moving the
        // caret drops the selection, so "re" followed by a typed "v" gives "rev" and not "v".
        searchField->moveCaretToEnd();
        searchField->insertTextAtCaret (juce::String::charToString (key.getTextCharacter()));
        return true;
    }

    return false;
}

void PluginMenuComponent::comboBoxChanged (juce::ComboBox* box)
{
    // A change delivered after the catalogue went (and with it, maybe, its settings store) is
    // dropped.
    if (listTree == nullptr || catalogue.get() == nullptr || settings == nullptr)
        return;

    if (box == sortSelector.get())
    {
        const auto index = box->getSelectedItemIndex();
        static constexpr int treeSortTypes[] = { PluginListTree::byFolder, PluginListTree::byName,
                                                 PluginListTree::byCategory, PluginListTree::byManufacturer };

        // Keeps an index of -1, meaning no selection, from reading outside the array.
        if (juce::isPositiveAndBelow (index, (int) std::size (treeSortTypes)))
            listTree->setSortType (treeSortTypes[index]);

        settings->setValue (SettingsKeys::pluginMenuSortType.toString(), index);
    }
    else if (box == viewSelector.get())
    {
        const auto index = box->getSelectedItemIndex();
        listTree->setViewType (index == 0 ? 0 : 1);
        settings->setValue (SettingsKeys::pluginMenuViewType.toString(), index);
    }
}

void PluginMenuComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff3b3b3b));
}

void PluginMenuComponent::resized()
{
    if (listTree == nullptr)
        return;

    const auto w = getWidth(), h = getHeight();
    const auto p = [w] (double f) { return juce::roundToInt (w * f); };

    // At a width of 600 the list gets round(486.72) = 487 and the panel round(113.28) = 113,
    // starting at 600 - 113 = 487, so the two meet without a gap.
    listTree->setBounds (0, 26, p (0.8112), h - 27);
    recentPanel->setBounds (w - p (0.1888), 26, p (0.1888), h - 26);
    sortLabel->setBounds (w - 190, 0, 81, 24);
    sortSelector->setBounds (w - 102, 1, 100, 22);
    showLabel->setBounds (w - 360, 1, 81, 24);
    viewSelector->setBounds (w - 272, 1, 100, 22);
}
