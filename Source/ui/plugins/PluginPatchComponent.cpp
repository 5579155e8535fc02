/*
 * Shows one side of a processor's channels as a column of label rows and lets a press on a row
 * change that channel's connections. setProcessor takes the bus layout and rebuilds the rows,
 * which createChannelLabels lays out and fills with text. A press reaches mouseDown, which reads
 * the channel from the row's component ID and passes it to showChannelMenu. From there the choice
 * goes to the router's menu handlers or, with a stored patch, to applyStoredChoice. Router change
 * messages refresh the texts.
 */
#include "ui/plugins/PluginPatchComponent.h"

#include "services/ModalPrompts.h"
#include "engine/AudioCore.h"
#include "engine/PatchContainer.h"
#include "engine/Router.h"
#include "engine/RoutingMenus.h"
#include "model/DataModule.h"
#include "model/VnProcessorBase.h"

namespace
{
    AudioEngine::Router* routerOfPatchRows (DataModule* model)
    {
        auto* core = model != nullptr ? model->getAudioCore() : nullptr;
        return core != nullptr ? &core->getRouter() : nullptr;
    }

    constexpr int patchRowHeight = 12;
    constexpr int patchBusGap = 14;
}

PluginPatchComponent::PluginPatchComponent (bool isInputSide, DataModule* root)
    : isInput (isInputSide), dataModule (root)
{
    if (auto* router = routerOfPatchRows (dataModule))
        routerEvents.emplace (*router, static_cast<juce::ChangeListener&> (*this),
                              &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener);
}

PluginPatchComponent::~PluginPatchComponent()
{
    // Router messages stop first, so that no callback can reach rows that are being deleted.
    routerEvents.reset();
    busLabels.clear();
    channelLabels.clear();
}

const juce::Array<juce::AudioChannelSet>& PluginPatchComponent::busesOfThisSide() const noexcept
{
    return isInput ? busesLayout.inputBuses : busesLayout.outputBuses;
}

void PluginPatchComponent::setProcessor (VnProcessorBase* newProcessor, PatchContainer* storedPatch)
{
    processor = newProcessor;
    connectionList = storedPatch;
    // The flag is kept beside the weak reference because that reads null both when no patch was
    // given and when a given one has been deleted.
    editsStoredPatch = storedPatch != nullptr;

    if (newProcessor == nullptr)
    {
        busesLayout = {};
        createChannelLabels (0);
        return;
    }

    // The layout has to be in place before the rows are created, because createChannelLabels calls
    // resized, which walks these buses.
    busesLayout = newProcessor->getBusesLayout();

    if (! isInput)
    {
        createChannelLabels (newProcessor->getTotalNumOutputChannels());
        return;
    }

    createChannelLabels (newProcessor->getTotalNumInputChannels());

    // Bus names are added after createChannelLabels, which clears them too. Bus 1 gets label 0, as
    // the first bus has none, and the closing resized places them because the earlier pass ran
    // without them.
    for (int bus = 1; bus < newProcessor->getBusCount (true); ++bus)
    {
        auto* label = busLabels.add (new juce::Label());
        label->setFont (label->getFont().withHeight (11.0f));

        if (auto* b = newProcessor->getBus (true, bus))
            label->setText (b->getName(), juce::dontSendNotification);

        addAndMakeVisible (label);
    }

    resized();
}

void PluginPatchComponent::createChannelLabels (int numChannels)
{
    busLabels.clear();
    channelLabels.clear();

    for (int i = 0; i < numChannels; ++i)
    {
        auto* row = channelLabels.add (new juce::Label ("input" + juce::String (i)));
        row->setComponentID (juce::String (i));
        row->setFont (juce::Font (15.0f, juce::Font::plain));
        row->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        row->setEditable (false, false, false);
        addAndMakeVisible (row);
        row->addMouseListener (this, false);
    }

    setSize (getWidth(), numChannels > 0 ? numChannels * patchRowHeight : 10);
    // setSize calls resized only when the size changes, so new rows need this call to get their
    // bounds when it stays the same.
    resized();
    updateChannelTexts();

    if (auto* parent = getParentComponent())
        parent->resized();
}

void PluginPatchComponent::updateChannelTexts()
{
    auto* router = routerOfPatchRows (dataModule);
    auto* shown = processor.get();

    for (int i = 0; i < channelLabels.size(); ++i)
    {
        auto text = i < 9 ? "0" + juce::String (i + 1) : juce::String (i + 1);

        if (shown != nullptr && router != nullptr && ! lostStoredPatch())
            text << " - " << AudioEngine::RoutingMenus (*router).getInputConnectionText (shown->getProcessorId(), i, isInput, connectionList.get());

        channelLabels.getUnchecked (i)->setText (text, juce::dontSendNotification);
    }
}

int PluginPatchComponent::getPreferredHeight() const
{
    // Gaps lie only between buses, so one is taken off: a stereo and a mono bus need 3 * 12 + 2 *
    // 14 - 14 = 50. With no buses the sum is -14 and the minimum of 10 applies.
    return juce::jmax (10, channelLabels.size() * patchRowHeight + busesOfThisSide().size() * patchBusGap - patchBusGap);
}

void PluginPatchComponent::resized()
{
    const auto width = getWidth();
    const auto& buses = busesOfThisSide();
    int y = 0, row = 0;

    // The row index runs on across the buses while c starts again in each. With a stereo and a
    // mono input bus the rows sit at 0, 12 and 38, and the second bus's name at 26, inside the
    // gap.
    for (int bus = 0; bus < buses.size(); ++bus)
    {
        if (isInput && bus > 0)
            if (auto* label = busLabels[bus - 1])
                label->setBounds (3, y - patchRowHeight, width - 3, patchRowHeight);

        for (int c = 0; c < buses[bus].size(); ++c, ++row)
        {
            if (auto* label = channelLabels[row])
            {
                label->setBounds (3, y, width - 3, patchRowHeight);
                y += patchRowHeight;
            }
        }

        y += patchBusGap;
    }
}

void PluginPatchComponent::mouseDown (const juce::MouseEvent& e)
{
    if (e.eventComponent == this || e.eventComponent == nullptr)
        return;

    if (channelLabels.contains (dynamic_cast<juce::Label*> (e.eventComponent)))
        showChannelMenu (e.eventComponent->getComponentID().getIntValue());
}

void PluginPatchComponent::showChannelMenu (int channel)
{
    auto* shown = processor.get();
    auto* router = routerOfPatchRows (dataModule);
    auto* row = channelLabels[channel];

    if (shown == nullptr || router == nullptr || row == nullptr || lostStoredPatch())
        return;

    const auto processorId = shown->getProcessorId();
    AudioEngine::RoutingMenus menus (*router);

    juce::PopupMenu menu;
    menus.addInputSourceMenuItems (menu, processorId, channel, isInput, connectionList.get(), false);

    const auto itemId = ModalPrompts::showPopupMenu ({ this, processor }, menu, juce::PopupMenu::Options().withTargetComponent (row));

    // The stored patch the rows edit may have gone while the menu was open.
    if (itemId == 0 || lostStoredPatch())
        return;

    if (! editsStoredPatch)
    {
        if (isInput)
            menus.handleInputMenuResult (processorId, channel, itemId, true);
        else
            menus.handleOutputMenuResult (processorId, channel, itemId, true);

        return;
    }

    applyStoredChoice (processorId, channel, itemId);
}

// Negative ids clear the pin, positive ones name another processor and channel. Decoding needs the
// router, so it must exist; showChannelMenu checks that before it opens the menu.
void PluginPatchComponent::applyStoredChoice (int processorId, int channel, int itemId)
{
    auto* stored = connectionList.get();

    if (stored == nullptr)
        return;

    auto& patch = *stored;

    // Clears the whole pin, as "Not Connected" and a replacing choice do on the live router.
    const auto clearPin = [&]
    {
        // Each loop is bounded by a count taken before the first removal, so it ends even if a
        // removal changes nothing. The output loop counts the points of the whole patch and stops
        // early once this channel has none.
        if (isInput)
        {
            for (auto left = patch.getNumSources (processorId, channel); left > 0; --left)
                patch.removeInputConnection (processorId, channel, false);
        }
        else
        {
            for (auto left = patch.getNumOutputPoints(); left > 0 && patch.findOutputPoint (processorId, channel) != nullptr; --left)
                patch.removeOutputPoint (processorId, channel, false);
        }
    };

    if (itemId == 0)
        return;

    if (itemId < 0)
    {
        clearPin();
        patch.sendChangeMessage();
        return;
    }

    int otherId = 0, otherChannel = 0;
    AudioEngine::RoutingMenus (*routerOfPatchRows (dataModule)).decodeMenuId (otherId, otherChannel, itemId);

    // An id that decodes to no processor is dropped before clearPin runs, so the existing
    // connections survive it.
    if (otherId == 0)
        return;

    const auto modifiers = juce::ModifierKeys::currentModifiers;

    if (! (modifiers.isShiftDown() || modifiers.isCtrlDown()))
        clearPin();

    // The signal runs from the other pin to this one on the input side and the opposite way on the
    // output side, hence the swapped argument pairs.
    if (isInput)
        patch.connectReplacingInput (otherId, otherChannel, processorId, channel, false, true);
    else
        patch.connectReplacingOutput (processorId, channel, otherId, otherChannel, false, true);
}

void PluginPatchComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateChannelTexts();

    if (auto* shown = processor.get())
    {
        const auto current = shown->getBusesLayout();

        if (current.inputBuses != busesLayout.inputBuses || current.outputBuses != busesLayout.outputBuses)
            busesLayout = current;
    }
}
