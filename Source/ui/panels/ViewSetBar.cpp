/*
 * Keeps a row of buttons in step with the view sets of the window manager. A button's place in the
 * array is the index of its view set, and recalls and the context menu rely on that match. Change
 * messages add or remove buttons when the count differs, then refresh names and the lit button.
 * The menu actions change the view sets first and then refresh the bar themselves.
 */
#include "ui/panels/ViewSetBar.h"

#include "services/ModalPrompts.h"
#include "ui/panels/AppBarIcons.h"
#include "ui/panels/ViewSetGrid.h"
#include "ui/plugins/PluginWindowManager.h"

ViewSetBar::ViewSetBar (PluginWindowManager& manager, juce::ApplicationCommandManager& commandManager)
    : windows (manager),
      windowEvents (manager, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener)
{
    setComponentID ("view-set-bar");

    toggleWindowsButton.setComponentID ("viewToggleButton");
    toggleWindowsButton.setName ("viewToggleButton");
    toggleWindowsButton.setImages (AppBarIcons::eye (juce::Colour (0xff48e87d)).get(),
                                   AppBarIcons::eye (juce::Colours::black).get(),
                                   AppBarIcons::eye (juce::Colours::black).get());
    toggleWindowsButton.setBackgroundOnColour (juce::Colour (0xffff097a));

    addViewSetButton.setComponentID ("addViewSetButton");
    addViewSetButton.setName ("addViewSetButton");
    addViewSetButton.setImages (AppBarIcons::plus (juce::Colours::black).get(), nullptr, nullptr);
    addViewSetButton.setColour (IconButton::backgroundColourId, juce::Colour (0xff99eb3f));
    addViewSetButton.setEdgeIndent (5.0f);

    dropDownButton.setComponentID ("dropDownButton");
    dropDownButton.setName ("dropDownButton");
    dropDownButton.setImages (AppBarIcons::doubleChevronDown (juce::Colour (0xffdddddd)).get(), nullptr, nullptr);
    // Only this button of the three reports to buttonClicked(); the other two run commands.
    dropDownButton.addListener (this);

    toggleWindowsButton.setCommandToTrigger (&commandManager, PluginWindowManager::toggleWindowsCommand, true);
    addViewSetButton.setCommandToTrigger (&commandManager, PluginWindowManager::addViewSetCommand, true);

    addAndMakeVisible (toggleWindowsButton);
    addAndMakeVisible (addViewSetButton);
    addAndMakeVisible (dropDownButton);

    rebuildButtons();
    updateButtons();
    setSize (600, 400);
}

ViewSetBar::~ViewSetBar() = default;

void ViewSetBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // A rename or a new current set keeps the count, so updateButtons() is enough for those.
    if (viewSetButtons.size() != windows.getNumViewSets())
        rebuildButtons();

    updateButtons();
}

// Existing buttons are kept and given new texts; only the difference in number is created or
// deleted, at the end of the row. With 5 buttons and 3 sets, removeRange (3, 2) deletes the last
// two.
void ViewSetBar::rebuildButtons()
{
    const auto n = windows.getNumViewSets();

    if (viewSetButtons.size() > n)
        viewSetButtons.removeRange (n, viewSetButtons.size() - n);

    while (viewSetButtons.size() < n)
    {
        auto* button = viewSetButtons.add (new FlatButton ("button", {}, "Recall View Set, right click for options"));
        addAndMakeVisible (button);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff379bc0));
        button->addListener (this);
        // Lets mouseUp() of the bar see right clicks on the button, with the button as the event's
        // component.
        button->addMouseListener (this, false);
    }

    for (int i = 0; i < n; ++i)
    {
        auto* button = viewSetButtons[i];
        button->setComponentID ("view-set-button-" + juce::String (i));

        if (auto* set = windows.getViewSet (i))
            button->setButtonText (set->getName());

        button->setCornerText (juce::String (i + 1));
    }

    // The bar's own size has not changed, so the layout has to be run by hand to place new
    // buttons.
    resized();
    // New buttons are added on top. These two go back in front, so that a long row passes beneath
    // them: at a width of 600 the sixth button spans 492 to 582, while the drop-down button starts
    // at 516.
    toggleWindowsButton.toFront (false);
    dropDownButton.toFront (false);
}

void ViewSetBar::updateButtons()
{
    for (int i = 0; i < windows.getNumViewSets() && i < viewSetButtons.size(); ++i)
    {
        viewSetButtons[i]->setButtonText (windows.getViewSet (i)->getName());
        viewSetButtons[i]->setToggleState (false, juce::dontSendNotification);
    }

    const auto current = windows.getCurrentViewSetIndex();
    // OwnedArray returns null for an index out of range, so without a valid current set no button
    // is lit.
    if (auto* button = viewSetButtons[current])
        button->setToggleState (true, juce::dontSendNotification);
}

void ViewSetBar::buttonClicked (juce::Button* button)
{
    if (button == &dropDownButton)
    {
        showViewSetGrid();
        return;
    }

    // The cast pointer is only compared, not used; a button that is not in the array gives -1 and
    // recalls nothing.
    const auto index = viewSetButtons.indexOf (static_cast<FlatButton*> (button));
    if (index >= 0)
        windows.recallViewSet (index);
}

void ViewSetBar::mouseUp (const juce::MouseEvent& e)
{
    // In a mouse-up event JUCE still reports the button that was just released, so this test works
    // here.
    if (e.mods.isRightButtonDown())
    {
        const auto index = viewSetButtons.indexOf (dynamic_cast<FlatButton*> (e.eventComponent));
        if (index >= 0)
            showButtonMenu (index);
    }

    // Any mouse button on the background opens the grid; clicks on the children carry another
    // event component.
    if (e.eventComponent == this)
        showViewSetGrid();
}

void ViewSetBar::showButtonMenu (int index)
{
    auto* viewSet = windows.getViewSet (index);
    auto* button = viewSetButtons[index];
    if (viewSet == nullptr || button == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Rename View Set");
    menu.addItem (4, "Renumber View Set");
    menu.addItem (2, "Clone View Set");
    menu.addItem (3, "Delete View Set");

    const auto choice = ModalPrompts::showPopupMenu ({ this, viewSet }, menu, juce::PopupMenu::Options().withTargetComponent (button));

    // The cases follow the item ids, not the order in the menu. Any other result changes nothing.
    switch (choice)
    {
        case 1:
        {
            auto name = viewSet->getName();
            if (ModalPrompts::runNameBox ({ this, viewSet }, "Rename View Set", "View Set Name:", name))
            {
                viewSet->setName (name);
                updateButtons();
            }
            break;
        }

        case 4:
        {
            auto number = juce::String (index + 1);
            if (ModalPrompts::runNameBox ({ this, viewSet }, "Change View Set Number", "New number:", number))
            {
                // The user sees numbers from 1, the manager counts from 0: typing 3 moves the set
                // to index 2.
                windows.moveViewSet (viewSet, number.getIntValue() - 1);
                rebuildButtons();
                updateButtons();
            }
            break;
        }

        case 2:
            windows.duplicateViewSet (viewSet);
            rebuildButtons();
            updateButtons();
            break;

        case 3:
            windows.removeViewSet (viewSet);
            rebuildButtons();
            updateButtons();
            break;

        default:
            break;
    }
}

void ViewSetBar::showViewSetGrid()
{
    auto grid = std::make_unique<ViewSetGrid> (windows);
    grid->setSize (getWidth(), 400);
    // The grid already has the bar's width when it is asked for its height; the first height of
    // 400 is only provisional. The call-out box then takes ownership. It has no parent component,
    // so its target area is given in screen coordinates.
    grid->setSize (getWidth(), grid->getRequiredHeight());
    juce::CallOutBox::launchAsynchronously (std::move (grid), getScreenBounds(), nullptr);
}

void ViewSetBar::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff323232));
}

void ViewSetBar::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    toggleWindowsButton.setBounds (w - 42, 0, 42, h);
    dropDownButton.setBounds (w - 84, 0, 42, h);
    addViewSetButton.setBounds (0, 0, 42, h);

    // View sets start right of the add button, at x = 42, 132, 222 and so on, and are not shrunk
    // to fit.
    const auto a = addViewSetButton.getWidth();
    for (int i = 0; i < viewSetButtons.size(); ++i)
        viewSetButtons[i]->setBounds (a + i * buttonWidth, 0, buttonWidth, h);
}
