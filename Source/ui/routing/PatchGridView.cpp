/*
 * Shows the matrix and its two label strips in three linked viewports, with five buttons that show
 * or hide groups of nodes. The constructor links the scrolling, subscribes to processor and chain
 * events, fills the strips from the audio core and applies the stored visibility. Processors that
 * come or go later reach both strips through the add and remove callbacks. A button click flips a
 * stored setting through a setter that also updates the strip and the button's state. The matrix's
 * horizontal scroll bar is watched as well, because its appearance changes the height left for the
 * row labels.
 */
#include "ui/routing/PatchGridView.h"

#include "services/SettingsKeys.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "app/widgets/IconButton.h"
#include "control/LTCreader.h"
#include "engine/AudioCore.h"
#include "engine/AudioCueEngine.h"
#include "engine/ChainManager.h"
#include "engine/ListenProcessor.h"
#include "engine/ProcessorChain.h"
#include "engine/Router.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"
#include "ui/routing/LinkedViewport.h"
#include "ui/routing/PatchGridLabelArea.h"
#include "ui/routing/PatchGridXpointArea.h"

PatchGridView::PatchGridView (DataModule* root)
    : dataModule (root)
{
    setComponentID ("patch-grid");

    sourceViewport = std::make_unique<LinkedViewport>();
    destinationViewport = std::make_unique<LinkedViewport>();
    gridViewport = std::make_unique<LinkedViewport>();
    addAndMakeVisible (*sourceViewport);
    addAndMakeVisible (*destinationViewport);
    addAndMakeVisible (*gridViewport);

    // The strips come before the matrix, which is given references to both.
    sourceStrip = std::make_unique<PatchGridLabelArea> (1, dataModule);
    destinationStrip = std::make_unique<PatchGridLabelArea> (0, dataModule);
    matrix = std::make_unique<PatchGridXpointArea> (dataModule, *sourceStrip, *destinationStrip);
    // The false flag leaves ownership with the view's unique pointers; the viewports must not
    // delete the components they show.
    sourceViewport->setViewedComponent (sourceStrip.get(), false);
    destinationViewport->setViewedComponent (destinationStrip.get(), false);
    gridViewport->setViewedComponent (matrix.get(), false);

    // The rows follow the matrix up and down, the columns follow it sideways, and the matrix
    // follows both.
    gridViewport->addLinkedViewport (*sourceViewport);
    sourceViewport->setVerticalPartner (gridViewport.get());
    gridViewport->addLinkedViewport (*destinationViewport);
    destinationViewport->setHorizontalPartner (gridViewport.get());
    sourceViewport->addLinkedViewport (*gridViewport);
    gridViewport->setVerticalPartner (sourceViewport.get());
    destinationViewport->addLinkedViewport (*gridViewport);
    gridViewport->setHorizontalPartner (destinationViewport.get());

    // The arguments are the vertical bar, the horizontal bar, then vertical and horizontal
    // scrolling without a bar. The row strip thus carries the vertical bar and the matrix the
    // horizontal one. The matrix still scrolls vertically without a bar of its own, and the column
    // strip scrolls sideways with none.
    sourceViewport->setScrollBarsShown (true, false, true, false);
    destinationViewport->setScrollBarsShown (false, false, false, true);
    gridViewport->setScrollBarsShown (false, true, true, true);

    if (auto* processors = dataModule != nullptr ? dataModule->getProcessorManager() : nullptr)
    {
        // The view listens to the processor manager and the chain manager through the same
        // callbacks. A processor announced by both gets one node per strip, because the strips
        // ignore an id they already hold.
        processorEvents.emplace (*processors, static_cast<ProcessorAddRemoveListener&> (*this),
                                 &ProcessorManager::addProcessorListener, &ProcessorManager::removeProcessorListener);

        if (auto* chains = processors->getChainManager())
            chainEvents.emplace (*chains, static_cast<ProcessorAddRemoveListener&> (*this),
                                 &ChainManager::addListener, &ChainManager::removeListener);
    }

    buildNodes();

    // Both strips hear of hover changes in the matrix and highlight the row or column concerned.
    matrix->addChangeListener (destinationStrip.get());
    matrix->addChangeListener (sourceStrip.get());

    showHwInputsButton        = makeButton ("showHwInputsButton",        "Show the hardware inputs",         "InputSymbol_svg");
    showHwOutputsButton       = makeButton ("showHwOutputsButton",       "Show the hardware outputs",        "OutputSymbol_svg");
    showChainInputsButton     = makeButton ("showChainInputsButton",     "Show the inputs of chains",        "ChainInput_svg");
    showChainOutputsButton    = makeButton ("showChainOutputsButton",    "Show the outputs of chains",       "ChainOutput_svg");
    showAudiocueOutputsButton = makeButton ("showAudiocueOutputsButton", "Show the outputs from audio cues", "CueAudioCue_svg");

    // Subscribed only after the buttons exist: a visibility change of the bar calls resized(),
    // which dereferences all five of them.
    gridScrollBarEvents.emplace (gridViewport->getHorizontalScrollBar(), static_cast<juce::ComponentListener&> (*this),
                                 &juce::Component::addComponentListener, &juce::Component::removeComponentListener);

    resized();
    // Needs the strips filled and the buttons made, since each setter touches both.
    applyStoredVisibility();
}

PatchGridView::~PatchGridView()
{
    // Goes first because taking the content out of the viewports below can hide the scroll bar,
    // and that would call resized() in the middle of the teardown.
    gridScrollBarEvents.reset();

    // The viewports listen to each other and show the strips: unlink them before any goes.
    matrix->removeAllChangeListeners();

    for (auto* viewport : { sourceViewport.get(), destinationViewport.get(), gridViewport.get() })
    {
        viewport->removeAllChangeListeners();
        viewport->setViewedComponent (nullptr, false);
    }
}

std::unique_ptr<IconButton> PatchGridView::makeButton (const juce::String& name, const juce::String& tooltip, const char* icon)
{
    auto button = std::make_unique<IconButton> (name, tooltip);
    button->setName (name);
    button->setComponentID (name);

    // Without a drawable under that name the button simply has no icon; it is still added and
    // still reports clicks.
    if (auto image = createEmbeddedDrawable (icon))
        button->setImages (image.get(), nullptr, nullptr);

    button->setBackgroundOnColour (juce::Colour (0xff3b3b3b));
    addAndMakeVisible (*button);
    // The caller must keep the returned pointer, as the view holds the button only as a child
    // component and does not own it that way.
    button->addListener (this);
    return button;
}

void PatchGridView::buildNodes()
{
    // The hardware nodes are added even when there is no audio core; everything below needs one.
    sourceStrip->addHardwareNode();
    destinationStrip->addHardwareNode();

    auto* audioCore = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;

    if (audioCore == nullptr)
        return;

    // The timecode reader is listed by its inputs only, so it goes on the destination strip alone.
    // The cue player and the listen bus go on the source strip alone.
    if (auto ltc = audioCore->getLtcProcessor())
        destinationStrip->addProcessorNode (ltc.get());

    // A non-null audio core implies a non-null dataModule, so it is not tested again. The strip
    // itself ignores a null processor.
    sourceStrip->addProcessorNode (dataModule->getAudioCueEngine());

    if (auto listen = audioCore->getListenProcessor())
        sourceStrip->addProcessorNode (listen.get());

    // Chains and stand-alone plug-ins already in the router (a view made on a loaded model).
    for (const auto& node : audioCore->getRouter().getNodes())
    {
        auto* processor = node->getProcessor();

        if (dynamic_cast<ProcessorChain*> (processor) != nullptr || dynamic_cast<PluginContainer*> (processor) != nullptr)
        {
            // The order of the router's nodes decides only the order among plug-ins, since each
            // add sorts the strip and puts chains in chain order.
            sourceStrip->addProcessorNode (static_cast<VnProcessorBase*> (processor));
            destinationStrip->addProcessorNode (static_cast<VnProcessorBase*> (processor));
        }
    }
}

// Defaults to true in the same way as the strips' own lookup, so the buttons and newly added nodes
// agree on the initial state.
bool PatchGridView::readSetting (const juce::Identifier& key) const
{
    auto* settings = dataModule != nullptr ? dataModule->getSettings() : nullptr;
    return settings == nullptr || settings->getBoolValue (key, true);
}

void PatchGridView::storeSetting (const juce::Identifier& key, bool value)
{
    if (auto* settings = dataModule != nullptr ? dataModule->getSettings() : nullptr)
        settings->setValue (key.toString(), value);
}

// Each setter writes back the value just read. Stored settings stay as they are, and a missing one
// is filled in with true.
void PatchGridView::applyStoredVisibility()
{
    setShowHardwareInputs (readSetting (SettingsKeys::patchGridShowHWI));
    setShowHardwareOutputs (readSetting (SettingsKeys::patchGridShowHWO));
    setShowChainInputs (readSetting (SettingsKeys::patchGridShowChainIn));
    setShowChainOutputs (readSetting (SettingsKeys::patchGridShowChainOut));
    setShowAudioCueOutputs (readSetting (SettingsKeys::patchGridShowAudioCue));
}

void PatchGridView::setShowHardwareInputs (bool show)
{
    storeSetting (SettingsKeys::patchGridShowHWI, show);
    sourceStrip->setHardwareVisible (show);
    // The button is toggled on while the group is hidden. No notification is sent, because it
    // would come back as a click and flip the setting again.
    showHwInputsButton->setToggleState (! show, juce::dontSendNotification);
}

void PatchGridView::setShowHardwareOutputs (bool show)
{
    storeSetting (SettingsKeys::patchGridShowHWO, show);
    destinationStrip->setHardwareVisible (show);
    showHwOutputsButton->setToggleState (! show, juce::dontSendNotification);
}

void PatchGridView::setShowChainInputs (bool show)
{
    storeSetting (SettingsKeys::patchGridShowChainIn, show);
    // Chain inputs are the columns of the matrix, so this acts on the destination strip;
    // setShowChainOutputs acts on the rows.
    destinationStrip->setChainsVisible (show);
    showChainInputsButton->setToggleState (! show, juce::dontSendNotification);
}

void PatchGridView::setShowChainOutputs (bool show)
{
    storeSetting (SettingsKeys::patchGridShowChainOut, show);
    sourceStrip->setChainsVisible (show);
    showChainOutputsButton->setToggleState (! show, juce::dontSendNotification);
}

void PatchGridView::setShowAudioCueOutputs (bool show)
{
    storeSetting (SettingsKeys::patchGridShowAudioCue, show);
    // The cue player has a node on the source strip only, so there is no destination counterpart.
    sourceStrip->setAudioCueVisible (show);
    showAudiocueOutputsButton->setToggleState (! show, juce::dontSendNotification);
}

void PatchGridView::buttonClicked (juce::Button* button)
{
    // The new state is derived from the stored setting, not from the button's toggle state, which
    // has the opposite sense.
    if (button == showHwInputsButton.get())
        setShowHardwareInputs (! readSetting (SettingsKeys::patchGridShowHWI));
    else if (button == showHwOutputsButton.get())
        setShowHardwareOutputs (! readSetting (SettingsKeys::patchGridShowHWO));
    else if (button == showChainInputsButton.get())
        setShowChainInputs (! readSetting (SettingsKeys::patchGridShowChainIn));
    else if (button == showChainOutputsButton.get())
        setShowChainOutputs (! readSetting (SettingsKeys::patchGridShowChainOut));
    else if (button == showAudiocueOutputsButton.get())
        setShowAudioCueOutputs (! readSetting (SettingsKeys::patchGridShowAudioCue));
}

void PatchGridView::processorAdded (std::shared_ptr<VnProcessorBase> processor)
{
    auto* audioCore = dataModule != nullptr ? dataModule->getAudioCore() : nullptr;

    // Plug-ins inside chains are no router nodes and get no rows or columns.
    if (processor == nullptr || audioCore == nullptr || audioCore->getRouter().getNodeForId (processor->getProcessorId()) == nullptr)
        return;

    // The strips do not keep this shared pointer; the nodes they make hold the processor by weak
    // reference.
    sourceStrip->addProcessorNode (processor.get());
    destinationStrip->addProcessorNode (processor.get());
}

void PatchGridView::processorRemoved (VnProcessorBase* processor)
{
    // The strips read the id from this pointer to find the node, so the processor must still be
    // alive during the call. A strip without a node for it only sorts.
    sourceStrip->removeProcessorNode (processor);
    destinationStrip->removeProcessorNode (processor);
}

void PatchGridView::rebuildLabels()
{
    // The sort reads each chain's current order, so this brings the strips in line after chains
    // have been moved.
    destinationStrip->sortAndLayout();
    sourceStrip->sortAndLayout();
}

void PatchGridView::updateChannelNames()
{
    // Only the hardware nodes need this call. Nodes of other processors refresh themselves when
    // their processor reports a layout change.
    sourceStrip->refreshHardwareLayout();
    destinationStrip->refreshHardwareLayout();
}

void PatchGridView::componentVisibilityChanged (juce::Component&)
{
    // The matrix grew wider than its area, or fits again: the row labels' area follows.
    resized();
}

void PatchGridView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c20));
}

void PatchGridView::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Only the width of the row strip and the height of the column strip are set here. Each strip
    // derives its length from its nodes and keeps it.
    sourceStrip->setSize (labelSize, sourceStrip->getHeight());
    destinationStrip->setSize (destinationStrip->getWidth(), labelSize);

    // The width includes room for the vertical scroll bar, so the labels keep their full labelSize
    // when it shows.
    sourceViewport->setBounds (0, 0, labelSize + sourceViewport->getScrollBarThickness(), h - labelSize);
    const auto b = sourceViewport->getWidth();
    // Shares its left edge and width with the matrix viewport below, which keeps each column label
    // under its column.
    destinationViewport->setBounds (b, h - labelSize, w - b, labelSize);
    // New bounds can show or hide the matrix's scroll bar, which enters this method again through
    // componentVisibilityChanged. The code after this line therefore asks for the bar's state
    // afresh.
    gridViewport->setBounds (b, 0, w - b, h - labelSize);

    // The row labels show as much height as the matrix does above its horizontal scroll bar.
    if (gridViewport->getHorizontalScrollBar().isVisible())
        sourceViewport->setSize (sourceViewport->getWidth(), h - labelSize - gridViewport->getScrollBarThickness());

    showHwInputsButton->setBounds (0, h - labelSize + 2, 37, 37);   // under the row labels' full area
    // Each button is 37 pixels wide with a gap of 1, so the three stand at x = 0, 38 and 76.
    showChainOutputsButton->setBounds (showHwInputsButton->getRight() + 1, showHwInputsButton->getY(), 37, 37);
    showAudiocueOutputsButton->setBounds (showChainOutputsButton->getRight() + 1, showHwInputsButton->getY(), 37, 37);
    // These two are placed from the right edge of the corner area and stacked upwards from the
    // bottom: chain inputs at h - 38, hardware outputs above it at h - 76.
    showChainInputsButton->setBounds (destinationViewport->getX() - 38, h - 38, 37, 37);
    showHwOutputsButton->setBounds (showChainInputsButton->getX(), showChainInputsButton->getY() - 38, 37, 37);
}
