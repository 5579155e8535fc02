/*
 * Edits a plug-in's buses by changing the model first and then rebuilding the view from it. A menu
 * choice runs applyLayout in one bus panel, which broadcasts a change; the window answers with
 * update, as it does after its own buttons and after the plug-in's removal. update matches the
 * number of panels to the buses, refills each through setBus and lays the window out again. All of
 * them reach the plug-in through weak references and test it for null before use.
 */
#include "ui/plugins/IOConfigurationWindow.h"

#include "services/ModalPrompts.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

namespace
{
    const juce::Colour ioWindowBackground { 0xff3b3b3b };
    constexpr int ioBusPanelHeight = 90;
}

//==============================================================================
IOConfigurationWindow::BusConfigComp::BusConfigComp()
{
    busLabel.setText ("Bus", juce::dontSendNotification);
    busLabel.setFont (busLabel.getFont().boldened());

    channelsLabel.setText (juce::translate ("Number of channels"), juce::dontSendNotification);
    channelsLabel.setFont (channelsLabel.getFont().withHeight (channelsLabel.getFont().getHeight() * 0.9f));

    channelCombo.setName ("channelCombo");

    addAndMakeVisible (busLabel);
    addAndMakeVisible (channelsLabel);
    addAndMakeVisible (channelCombo);
}

IOConfigurationWindow::BusConfigComp::~BusConfigComp() = default;

void IOConfigurationWindow::BusConfigComp::setBus (PluginContainer& plugin, int index, bool input)
{
    container = &plugin;
    busIndex = index;
    isInput = input;

    auto* instance = plugin.getPlugin();
    auto* bus = instance != nullptr ? instance->getBus (isInput, busIndex) : nullptr;

    if (bus == nullptr)
        return;

    busLabel.setText (bus->getName(), juce::dontSendNotification);
    channelCombo.clear (juce::dontSendNotification);

    auto* root = channelCombo.getRootMenu();
    juce::PopupMenu ambisonic, discrete;
    const auto current = bus->getCurrentLayout();
    // Item ids start at 1 because a ComboBox reserves 0 for no selection. The -1 matches no item,
    // so nothing is shown as selected if the loop never meets the current layout, for instance one
    // with 64 or more channels.
    int itemId = 1, idToSelect = -1;

    for (int numChannels = 1; numChannels < 64; ++numChannels)
    {
        for (const auto& layout : juce::AudioChannelSet::channelSetsWithNumberOfChannels (numChannels))
        {
            if (bus->isLayoutSupported (layout))
            {
                const auto description = layout.getDescription();
                juce::PopupMenu::Item item (description);
                item.itemID = itemId;
                // The layout is captured by value since the loop variable is gone when the menu is
                // used. The SafePointer covers a panel that updateColumn deletes before the action
                // runs.
                item.action = [safe = juce::Component::SafePointer<BusConfigComp> (this), layout]
                {
                    if (safe != nullptr)
                        safe->applyLayout (layout);
                };

                // The group is chosen by a case-sensitive search in the layout's description, so
                // these words must match the text JUCE returns.
                if (description.contains ("Ambisonics"))
                    ambisonic.addItem (std::move (item));
                else if (description.contains ("Discrete"))
                    discrete.addItem (std::move (item));
                else
                    root->addItem (std::move (item));
            }

            if (layout == current)
                idToSelect = itemId;

            // Counts refused layouts too, so an id depends on a layout's position and not on what
            // the bus accepts. If the first layout is refused and the second accepted, the second
            // has id 2 and id 1 stays unused.
            ++itemId;
        }
    }

    if (ambisonic.getNumItems() > 0)
        root->addSubMenu ("Ambisonic", ambisonic, true);

    if (discrete.getNumItems() > 0)
        root->addSubMenu ("Discreet channels", discrete, true);

    // Selecting by id does not run the item's action, so refilling the menu does not apply the
    // layout again. Otherwise setBus, applyLayout and update would keep triggering one another.
    channelCombo.setSelectedId (idToSelect, juce::sendNotificationAsync);
}

bool IOConfigurationWindow::BusConfigComp::applyLayout (const juce::AudioChannelSet& layout)
{
    auto* plugin = container.get();
    auto* instance = plugin != nullptr ? plugin->getPlugin() : nullptr;
    auto* ownBus = plugin != nullptr ? plugin->getBus (isInput, busIndex) : nullptr;
    auto* instanceBus = instance != nullptr ? instance->getBus (isInput, busIndex) : nullptr;

    // With the plug-in gone or the bus missing on either side there is nothing to apply, and the
    // method returns without a report or a change message.
    if (ownBus == nullptr || instanceBus == nullptr)
        return false;

    // Read before the first change, as it is what the hosted bus goes back to if the container's
    // bus refuses.
    const auto previous = instanceBus->getCurrentLayout();

    // The plug-in first: the container only ever takes a layout the plug-in has.
    if (! instanceBus->setCurrentLayoutWithoutEnabling (layout))
    {
        reportRefusal (layout);
        // Sent after a refusal as well, because the menu already shows the refused item; the
        // window's update selects the real layout again. The message is delivered asynchronously,
        // so no panel is rebuilt while this method is still running.
        sendChangeMessage();
        return false;
    }

    if (! ownBus->setCurrentLayoutWithoutEnabling (layout))
    {
        // The hosted bus has already switched at this point, so it is put back to keep both buses
        // on the same layout.
        instanceBus->setCurrentLayoutWithoutEnabling (previous);
        reportRefusal (layout);
        sendChangeMessage();
        return false;
    }

    // Comes after both buses have changed, so the channels are refreshed from the final layout.
    plugin->refreshChannels();
    sendChangeMessage();
    return true;
}

void IOConfigurationWindow::BusConfigComp::reportRefusal (const juce::AudioChannelSet& layout) const
{
    ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, juce::translate ("I/O configuration"),
                                    juce::translate ("The plug-in does not accept the layout") + " \"" + layout.getDescription() + "\" "
                                        + juce::translate ("on the bus") + " \"" + busLabel.getText() + "\".");
}

void IOConfigurationWindow::BusConfigComp::paint (juce::Graphics& g)
{
    g.fillAll (ioWindowBackground.darker (0.4f));
}

// The three rows with their margins need 22 + 26 + 26 = 74 pixels, which fits in the 90 of
// ioBusPanelHeight. Keep the two in step when a row is added.
void IOConfigurationWindow::BusConfigComp::resized()
{
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::column;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    // No fixed width: the items stretch across the panel (a width of 14 would cut them to that).
    box.items.add (juce::FlexItem (busLabel).withHeight (14.0f).withMargin (4.0f));
    box.items.add (juce::FlexItem (channelsLabel).withHeight (14.0f).withMargin ({ 8.0f, 4.0f, 4.0f, 4.0f }));
    box.items.add (juce::FlexItem (channelCombo).withHeight (18.0f).withMargin ({ 4.0f, 4.0f, 4.0f, 6.0f }));
    box.performLayout (getLocalBounds());
}

//==============================================================================
IOConfigurationWindow::IOConfigurationWindow (PluginContainer& plugin)
    : processor (&plugin)
{
    setComponentID ("io-configuration-window");
    plugin.setSuspended (true);

    // The window registers for removals only when the plug-in has a data module with a processor
    // manager; otherwise the optional stays empty.
    if (auto* model = plugin.getDataModule())
        if (auto* manager = model->getProcessorManager())
            removals.emplace (*manager, static_cast<ProcessorAddRemoveListener&> (*this),
                              &ProcessorManager::addProcessorListener, &ProcessorManager::removeProcessorListener);

    for (auto* viewport : { &inputViewport, &outputViewport })
    {
        viewport->setSize (100, 100);
        viewport->setScrollBarsShown (true, false);
    }

    inputContent.setSize (100, 100);
    outputContent.setSize (100, 100);
    // The false leaves ownership with the window, whose members the contents are; a viewport that
    // owned them would delete them a second time.
    inputViewport.setViewedComponent (&inputContent, false);
    outputViewport.setViewedComponent (&outputContent, false);

    busConfigurationLabel.setText (juce::translate ("Bus configuration:"), juce::dontSendNotification);
    busConfigurationLabel.setFont (busConfigurationLabel.getFont().boldened().withHeight (18.0f));
    inputBusesLabel.setText (juce::translate ("Input Buses:"), juce::dontSendNotification);
    outputBusesLabel.setText (juce::translate ("Output Buses:"), juce::dontSendNotification);

    for (auto* label : { &inputBusesLabel, &outputBusesLabel })
        label->setFont (label->getFont().boldened().withHeight (16.0f));

    const auto plus = createEmbeddedDrawable ("PlusSymbolBlack_svg");
    const auto remove = createEmbeddedDrawable ("DeleteIcon_svg");

    for (auto* button : { &addInputBusButton, &addOutputBusButton })
        button->setImages (plus.get(), nullptr, nullptr);

    for (auto* button : { &removeInputBusButton, &removeOutputBusButton })
        button->setImages (remove.get(), nullptr, nullptr);

    for (auto* button : { &addInputBusButton, &removeInputBusButton, &addOutputBusButton, &removeOutputBusButton })
    {
        button->setAlwaysTransparent (true);
        button->addListener (this);
    }

    inputContent.addAndMakeVisible (addInputBusButton);
    inputContent.addAndMakeVisible (removeInputBusButton);
    outputContent.addAndMakeVisible (addOutputBusButton);
    outputContent.addAndMakeVisible (removeOutputBusButton);

    infoLabel.setName ("infoLabel");
    infoLabel.setText (juce::translate ("Audio processing is disabled while changing I/O-configuration"), juce::dontSendNotification);

    for (auto* child : std::initializer_list<juce::Component*> { &inputViewport, &outputViewport, &busConfigurationLabel,
                                                                 &inputBusesLabel, &outputBusesLabel, &infoLabel })
        addAndMakeVisible (child);

    // Runs last because it fills the contents, gives the window its first size and lays out the
    // children added above.
    update();
}

IOConfigurationWindow::~IOConfigurationWindow()
{
    // Listening ends first, so no removal can call update on a window that is being taken down.
    removals.reset();

    if (auto* plugin = processor.get())
        plugin->setSuspended (false);

    // The viewports let go of the contents before the members are destroyed.
    inputViewport.setViewedComponent (nullptr, false);
    outputViewport.setViewedComponent (nullptr, false);
}

PluginContainer* IOConfigurationWindow::getPlugin() const noexcept
{
    return processor.get();
}

void IOConfigurationWindow::processorRemoved (VnProcessorBase* removed)
{
    auto* plugin = processor.get();

    // Removals of other processors arrive here too. The addresses are compared as base pointers,
    // and the removed object itself is not accessed.
    if (plugin == nullptr || static_cast<VnProcessorBase*> (plugin) != removed)
        return;

    // A removed plug-in is neither edited nor resumed any more.
    processor = nullptr;
    // With the reference cleared, this empties both columns and disables the four buttons, so
    // nothing can be edited while the call-out box closes.
    update();

    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

// Works from the plug-in's present state and keeps none of its own, so it can be called after any
// change and also with no plug-in.
void IOConfigurationWindow::update()
{
    auto* plugin = processor.get();

    addInputBusButton.setEnabled (plugin != nullptr && plugin->canAddBus (true));
    removeInputBusButton.setEnabled (plugin != nullptr && plugin->canRemoveBus (true));
    addOutputBusButton.setEnabled (plugin != nullptr && plugin->canAddBus (false));
    removeOutputBusButton.setEnabled (plugin != nullptr && plugin->canRemoveBus (false));

    updateColumn (inputBusComps, inputContent, true);
    updateColumn (outputBusComps, outputContent, false);

    // The height is 90 pixels per bus plus 100 for the buttons, so two buses give 280. The width
    // is provisional, as resized replaces it.
    inputContent.setSize ((int) (inputViewport.getWidth() * 0.9), ioBusPanelHeight * inputBusComps.size() + 100);
    outputContent.setSize ((int) (outputViewport.getWidth() * 0.9), ioBusPanelHeight * outputBusComps.size() + 100);

    // The longer column decides the height, with two extra rows for the labels and buttons. One
    // input and three outputs give 5 * 90 = 450; six buses would give 720 and are capped at 650,
    // where the viewports scroll.
    const auto rows = juce::jmax (inputBusComps.size(), outputBusComps.size()) + 2;
    setSize (450, juce::jmin (650, rows * ioBusPanelHeight));
    // setSize skips the layout when the size is unchanged, yet panels may have been added or
    // replaced, so it is run explicitly.
    resized();
}

void IOConfigurationWindow::updateColumn (juce::OwnedArray<BusConfigComp>& comps, juce::Component& content, bool isInput)
{
    auto* plugin = processor.get();
    const auto wanted = plugin != nullptr ? plugin->getBusCount (isInput) : 0;

    // Removing from the front is harmless because the loop at the end gives each remaining panel
    // its new index. The OwnedArray deletes the panel, which also takes it out of the content.
    while (comps.size() > wanted)
        comps.remove (0);

    while (comps.size() < wanted)
    {
        auto* comp = comps.add (new BusConfigComp());
        comp->addChangeListener (this);
        content.addAndMakeVisible (comp);
    }

    // Existing panels are refilled along with new ones, since their index, name or accepted
    // layouts may have changed.
    if (plugin != nullptr)
        for (int i = 0; i < comps.size(); ++i)
            comps.getUnchecked (i)->setBus (*plugin, i, isInput);
}

void IOConfigurationWindow::buttonClicked (juce::Button* button)
{
    auto* plugin = processor.get();

    if (plugin == nullptr)
        return;

    // Two flags describe the four buttons: the remove button of the outputs yields false for both
    // and so calls removeBus (false).
    const auto isInput = button == &addInputBusButton || button == &removeInputBusButton;
    const auto adding = button == &addInputBusButton || button == &addOutputBusButton;
    const auto changed = adding ? plugin->addBus (isInput) : plugin->removeBus (isInput);

    if (changed)
        plugin->refreshChannels();

    // Runs even when the plug-in refused, so that the buttons and panels match what it has now.
    update();
}

// The sender is ignored and every panel is refilled, because a new layout on one bus can change
// what a plug-in accepts on the others.
void IOConfigurationWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    update();
}

void IOConfigurationWindow::paint (juce::Graphics& g)
{
    g.fillAll (ioWindowBackground);
}

// Stacks the panels and then the button row in coordinates of the content. The height is the one
// update gave the content, so that must be set first.
void IOConfigurationWindow::layOutColumn (juce::Component& content, juce::OwnedArray<BusConfigComp>& comps,
                                          juce::Button& add, juce::Button& remove, int width)
{
    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;

    for (auto* comp : comps)
        column.items.add (juce::FlexItem (*comp).withFlex (1.0f).withMaxHeight ((float) ioBusPanelHeight)
                                                .withMargin ({ 0.0f, 10.0f, 10.0f, 4.0f }));

    juce::FlexBox buttons;
    buttons.flexDirection = juce::FlexBox::Direction::row;

    for (auto* button : { &add, &remove })
        buttons.items.add (juce::FlexItem (*button).withFlex (0.5f).withMargin (4.0f).withMaxWidth (32.0f).withMaxHeight (32.0f));

    column.items.add (juce::FlexItem (buttons).withFlex (1.0f));
    column.performLayout (juce::Rectangle<int> (0, 0, width, content.getHeight()));
}

void IOConfigurationWindow::resized()
{
    const auto w = getWidth(), h = getHeight(), half = w / 2;

    busConfigurationLabel.setBounds (0, 5, w - 20, 18);
    inputBusesLabel.setBounds (0, busConfigurationLabel.getBottom(), half, 14);
    outputBusesLabel.setBounds (half, busConfigurationLabel.getBottom(), half, 14);
    // The columns end above the line at the bottom, so that their last bus and their buttons
    // can always be scrolled into view.
    const auto columnsTop = inputBusesLabel.getBottom() + 10;
    // Leaves the bottom 32 pixels to the info label and a gap of 4. At a height of 270 the columns
    // start at 47 and get 187 pixels; jmax keeps a very low window from producing a negative
    // height.
    const auto columnsHeight = juce::jmax (0, h - 32 - 4 - columnsTop);
    inputViewport.setBounds (0, columnsTop, half, columnsHeight);
    outputViewport.setBounds (half, columnsTop, half, columnsHeight);

    // Only the width changes here. At a window width of 450 each half is 225, the content 215 and
    // the column laid out in it 195.
    inputContent.setSize (half - 10, inputContent.getHeight());
    outputContent.setSize (half - 10, outputContent.getHeight());

    layOutColumn (inputContent, inputBusComps, addInputBusButton, removeInputBusButton, half - 30);
    layOutColumn (outputContent, outputBusComps, addOutputBusButton, removeOutputBusButton, half - 30);

    infoLabel.setBounds (0, h - 32, w, 17);
}
