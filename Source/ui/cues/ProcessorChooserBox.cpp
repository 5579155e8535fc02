/*
 * Replaces the stock popup so that a pick of the item already shown is reported too. showPopup
 * works on a copy of the root menu, ticks the current item and opens the menu asynchronously. When
 * the menu closes, its callback passes the result to chooseItem, which selects silently and then
 * calls onChoice.
 */
#include "ui/cues/ProcessorChooserBox.h"

ProcessorChooserBox::ProcessorChooserBox (const juce::String& boxName)
    : juce::ComboBox (boxName)
{
    setEditableText (false);
    setJustificationType (juce::Justification::centredLeft);
    setTextWhenNothingSelected ({});
    setTextWhenNoChoicesAvailable (juce::translate ("(no choices)"));
}

void ProcessorChooserBox::chooseItem (int itemId)
{
    if (itemId == 0)
        return;

    setSelectedId (itemId, juce::dontSendNotification);

    if (onChoice != nullptr)
        onChoice (itemId);
}

void ProcessorChooserBox::showPopup()
{
    // A copy, so the placeholder row and the ticks stay out of the box's own menu.
    auto menu = *getRootMenu();

    if (menu.getNumItems() == 0)
        menu.addItem (1, getTextWhenNoChoicesAvailable(), false, false);

    const auto selected = getSelectedId();

    // The shown processor carries the tick, as in every combo box of the program.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
    {
        auto& item = items.getItem();
        item.isTicked = item.itemID != 0 && item.itemID == selected;
    }

    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this)
                                                  .withItemThatMustBeVisible (selected)
                                                  .withInitiallySelectedItem (selected)
                                                  .withMinimumWidth (getWidth())
                                                  .withMaximumNumColumns (1)
                                                  .withStandardItemHeight (getHeight()),
                        [safeThis = juce::Component::SafePointer<ProcessorChooserBox> (this)] (int result)
                        {
                            // The menu can outlive the box; the safe pointer is null by then.
                            if (safeThis == nullptr)
                                return;

                            // Clears the box's menu-active state, without which the next click
                            // would not open the menu.
                            safeThis->hidePopup();

                            // An empty box showed only the disabled placeholder, so there is
                            // nothing to choose.
                            if (safeThis->getNumItems() > 0)
                                safeThis->chooseItem (result);
                        });
}
