/*
 * Shows one plug-in of a chain and turns mouse and button input into calls on it. The box holds
 * the plug-in weakly, so methods that need it lock it first and cope with its absence. setPlugin()
 * moves the listeners, meter sources and image from the old plug-in to the new one; after that,
 * processor callbacks and change messages refresh the parts they concern. Labels and switches are
 * filled silently, so a refresh does not count as user input. Dropping one box on another of the
 * same chain asks the chain to move the plug-in.
 */
#include "ui/routing/ChainPlugBox.h"

#include "services/SettingsKeys.h"
#include "app/widgets/EmbeddedDrawable.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/SnapshotBase.h"
#include "model/SnapshotListBase.h"
#include "project/ProjectManager.h"
#include "ui/plugins/PluginWindowManager.h"

ChainPlugBox::ChainPlugBox (PluginWindowManager& windows, MeterUpdater& meterUpdater)
    : windowManager (windows),
      inputMeter (true, meterUpdater), outputMeter (false, meterUpdater),
      windowEvents (windows, *this, &juce::ChangeBroadcaster::addChangeListener, &juce::ChangeBroadcaster::removeChangeListener),
      selectionEvents (windows.getSelectionSet(), *this, &juce::ChangeBroadcaster::addChangeListener,
                       &juce::ChangeBroadcaster::removeChangeListener)
{
    nameLabel.setTooltip ("Double click to change name of plugin");
    nameLabel.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 17.0f, juce::Font::plain));
    nameLabel.setJustificationType (juce::Justification::topLeft);
    nameLabel.setEditable (false, true, false);
    nameLabel.setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xffffffff));
    nameLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xc2252525));
    nameLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (0xffd7d7d7));
    nameLabel.addListener (this);
    addAndMakeVisible (nameLabel);

    typeLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    typeLabel.setJustificationType (juce::Justification::centredLeft);
    typeLabel.setEditable (false, false, false);
    typeLabel.setColour (juce::Label::textColourId, juce::Colour (0xffdfdfdf));
    typeLabel.setColour (juce::TextEditor::textColourId, juce::Colour (0xff000000));
    typeLabel.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (typeLabel);

    setUpButton (powerButton, "powerButton", "PowerSymbol_svg", nullptr, 0xff99eb3f);
    setUpButton (bypassButton, "bypassButton", "BypassOffSymbol_svg", "BypassOnSymbol_svg", 0xffff097a);
    setUpButton (audioMuteButton, "audioMuteButton", "AudioMuteOffSymbol_svg", "AudioMuteOnSymbol_svg", 0xffff097a);
    setUpButton (midiMuteButton, "midiMuteButton", "MidiSymbolBlack_svg", "MidiMuteOn_svg", 0xffff097a);
    setUpButton (optionsButton, "optionsButton", "SmallCogWheel_svg", nullptr, std::nullopt);
    setUpButton (viewButton, "viewPluginButton", "EyeOff_svg", "EyeOn_svg", std::nullopt);
    setUpButton (isolateButton, "isolateButton", "Isolate_svg", nullptr, 0xffff097a);
    setUpButton (listenButton, "listenButton", "SoloPFL_svg", nullptr, 0xffff097a);

    // Without a data module or settings the box falls back to hiding snapshot names, and no
    // settings listener is set up below.
    auto* settings = windows.getDataModule() != nullptr ? windows.getDataModule()->getSettings() : nullptr;
    showSnapshotNames = settings != nullptr && settings->getBoolValue (SettingsKeys::showSnapshotNamesInChain, false);

    snapshotLabel.setFont (juce::Font (16.0f, juce::Font::bold));
    snapshotLabel.setJustificationType (juce::Justification::centred);
    snapshotLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff000000).withAlpha (0.6f));
    // The label lies over the middle of the box, so it lets presses through; otherwise selecting,
    // dragging and double clicking would not work there.
    snapshotLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (snapshotLabel);
    snapshotLabel.setVisible (showSnapshotNames);

    addChildComponent (inputMeter);
    addChildComponent (outputMeter);

    busWarning = createEmbeddedDrawable ("BusWarning_svg");
    // This runs resized() while no plug-in is bound, so just the labels and buttons get their
    // places. The meters follow in setPlugin().
    setSize (188, 100);

    if (settings != nullptr)
        settingsEvents.emplace (*settings, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                                &juce::ChangeBroadcaster::removeChangeListener);

    nameLabel.passToParentOnly();
    typeLabel.setInterceptsMouseClicks (false, false);
}

ChainPlugBox::~ChainPlugBox()
{
    // The snapshot list is joined with a plain addChangeListener(), so it has to be left by hand.
    stopListeningToSnapshots();
}

void ChainPlugBox::setUpButton (IconButton& button, const juce::String& buttonName, const char* image, const char* onImage,
                                std::optional<juce::uint32> onColour)
{
    button.setUpIcon (buttonName, image, onImage, onColour);
    button.addListener (this);
    addAndMakeVisible (button);
}

void ChainPlugBox::stopListeningToSnapshots()
{
    // The list belongs to the plug-in: once the plug-in is gone there is nothing to leave.
    if (auto p = plugin.lock(); p != nullptr && listenedSnapshots != nullptr)
        listenedSnapshots->removeChangeListener (this);

    // Cleared in either case, because changeListenerCallback() and updateSnapshotLabel() rely on
    // this pointer.
    listenedSnapshots = nullptr;
}

//==============================================================================
void ChainPlugBox::setPlugin (std::shared_ptr<PluginContainer> newPlugin)
{
    auto held = plugin.lock();

    // The row binds its boxes again on each layout or state notice; an unchanged plug-in returns
    // here and keeps its listeners and loaded thumbnail. Two null pointers do not return early,
    // because null can also mean that the old plug-in has expired and left things to clear.
    if (held != nullptr && held == newPlugin)
        return;

    if (held != nullptr)
    {
        pluginEvents.reset();
        // Has to run before plugin is replaced: the method locks plugin to find out whether the
        // list still exists, and with null already bound it would leave this box registered.
        stopListeningToSnapshots();
        inputMeter.setSource (nullptr);
        outputMeter.setSource (nullptr);
    }

    pluginEvents.reset();
    // Still set if the old plug-in expired, as the block above was then skipped. The pointer is
    // dropped without being used.
    listenedSnapshots = nullptr;
    plugin = newPlugin;
    thumbnail = {};

    if (newPlugin != nullptr)
    {
        pluginEvents.emplace (*newPlugin, static_cast<vnProcessorListener&> (*this), &VnProcessorBase::addProcessorListener,
                              &VnProcessorBase::removeProcessorListener);
        listenedSnapshots = newPlugin->getSnapshotList();

        if (listenedSnapshots != nullptr)
            listenedSnapshots->addChangeListener (this);

        inputMeter.setSource (newPlugin.get());
        outputMeter.setSource (newPlugin.get());
        // Needs the new plug-in in place, as its channel counts decide the meter widths.
        resized();
        // The picture is loaded on binding only; refresh() leaves it alone, so processor callbacks
        // do not load it again.
        thumbnail = PluginWindowManager::loadThumbnailImage (newPlugin->getPluginDescription());
        refresh();
        updateSnapshotLabel();
    }
    else
    {
        inputMeter.setSource (nullptr);
        outputMeter.setSource (nullptr);
    }

    repaint();
}

void ChainPlugBox::refresh()
{
    auto p = plugin.lock();

    if (p == nullptr)
        return;

    nameLabel.setText (p->getName(), juce::dontSendNotification);
    typeLabel.setText (p->getInfoText(), juce::dontSendNotification);
    switches.show (*p);
    // The open state comes from the window manager and not from the plug-in, so that manager's
    // change messages update this button as well.
    viewButton.setToggleState (windowManager.isWindowOpen (p->getProcessorId()), juce::dontSendNotification);
    isolateButton.setToggleState (p->isIsolated(), juce::dontSendNotification);
    listenButton.setToggleState (p->isListenActive(), juce::dontSendNotification);
}

void ChainPlugBox::updateSnapshotLabel()
{
    auto p = plugin.lock();
    // The list belongs to the plug-in, so the raw pointer may be used only while p keeps the
    // plug-in alive; hence the test of both.
    auto* active = p != nullptr && listenedSnapshots != nullptr ? listenedSnapshots->getActiveSnapshot() : nullptr;

    if (active != nullptr)
    {
        snapshotLabel.setText (active->getName(), juce::dontSendNotification);
        snapshotLabel.setVisible (showSnapshotNames);
    }
    else
    {
        snapshotLabel.setText ({}, juce::dontSendNotification);
        snapshotLabel.setVisible (false);
    }
}

// Uses the same conditions as paint(): snapshot names, when turned on, take the place of the
// thumbnail.
bool ChainPlugBox::isShowingThumbnail() const
{
    return plugin.lock() != nullptr && thumbnail.isValid() && ! showSnapshotNames;
}

//==============================================================================
void ChainPlugBox::processorChanged (VnProcessorBase*)
{
    refresh();
    repaint();
}

void ChainPlugBox::processorLayoutChanged (VnProcessorBase*)
{
    if (auto p = plugin.lock())
    {
        inputMeter.setSource (p.get());
        outputMeter.setSource (p.get());
    }

    // The channel counts may have changed, and resized() picks the meter widths from them: going
    // from 2 to 6 inputs widens the input meter from 24 to 48.
    resized();
    repaint();
}

void ChainPlugBox::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto p = plugin.lock();

    if (p == nullptr)
        return;

    auto* settings = windowManager.getDataModule() != nullptr ? windowManager.getDataModule()->getSettings() : nullptr;

    if (settings != nullptr && source == settings)
    {
        const auto flag = settings->getBoolValue (SettingsKeys::showSnapshotNamesInChain, false);

        // The message may stem from another setting, so the box repaints only if this flag really
        // changed.
        if (flag != showSnapshotNames)
        {
            showSnapshotNames = flag;
            snapshotLabel.setVisible (flag);
            repaint();
        }
    }
    else if (source == &windowManager)
    {
        viewButton.setToggleState (windowManager.isWindowOpen (p->getProcessorId()), juce::dontSendNotification);
    }
    else if (source == &windowManager.getSelectionSet())
    {
        // paint() asks the plug-in whether it is selected, so there is no state to update here.
        repaint();
    }
    else if (source == listenedSnapshots)
    {
        updateSnapshotLabel();
    }
}

//==============================================================================
void ChainPlugBox::buttonClicked (juce::Button* button)
{
    auto held = plugin.lock();

    if (held == nullptr)
        return;

    // This reference is good only as long as held lives, which keeps the plug-in alive through the
    // calls below.
    auto& p = *held;

    if (switches.toggle (p, button))
        return;

    if (button == &isolateButton)
    {
        p.setIsolated (! p.isIsolated(), true);
    }
    else if (button == &viewButton)
    {
        windowManager.toggleWindow (p.getProcessorId());
    }
    else if (button == &optionsButton)
    {
        p.showContextMenu (this);
    }
    else if (button == &listenButton)
    {
        auto* root = p.getDataModule();
        auto* projects = root != nullptr ? root->getProjectManager() : nullptr;

        // In SIP mode the click does nothing for a single plug-in. With no project manager to ask,
        // listening is allowed.
        if (projects == nullptr || ! projects->getProject().getUseSIPmode())
            p.setListen (! p.isListenActive(), true);
    }
}

void ChainPlugBox::labelTextChanged (juce::Label* label)
{
    if (label == &nameLabel)
        if (auto p = plugin.lock())
            p->setName (nameLabel.getText(), true);
}

void ChainPlugBox::mouseDown (const juce::MouseEvent& e)
{
    auto p = plugin.lock();

    if (p == nullptr)
        return;

    // Selecting comes before the menu, so a right click also makes this plug-in the selected one.
    windowManager.getSelectionSet().selectOnly ((unsigned int) p->getProcessorId());

    if (e.mods.isRightButtonDown())
        p->showContextMenu (this);
}

void ChainPlugBox::mouseDrag (const juce::MouseEvent& e)
{
    if (plugin.lock() == nullptr)
        return;

    // Drag events keep coming while the button is held. The distance filters out shaky clicks (20
    // is not enough, 21 is), and the second test prevents a new drag on top of the running one.
    if (e.getDistanceFromDragStart() > 20 && ! isDragAndDropActive())
        startDragging ("chainPlugin", this, juce::ScaledImage(), true);
}

void ChainPlugBox::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto p = plugin.lock())
        windowManager.toggleWindow (p->getProcessorId());
}

bool ChainPlugBox::isInterestedInDragSource (const SourceDetails& details)
{
    // The chains are not compared yet, so a box of another chain accepts the hover and
    // itemDropped() then ignores the drop.
    return details.description == "chainPlugin" && details.sourceComponent.get() != this;
}

void ChainPlugBox::itemDropped (const SourceDetails& details)
{
    auto* source = dynamic_cast<ChainPlugBox*> (details.sourceComponent.get());
    auto target = plugin.lock();

    if (details.description != "chainPlugin" || source == nullptr || target == nullptr)
        return;

    auto dragged = source->getPlugin();

    // The null test on the parent matters because two plug-ins outside any chain would otherwise
    // compare as belonging together.
    if (dragged == nullptr || dragged->getParentChain() == nullptr || dragged->getParentChain() != target->getParentChain())
        return;

    auto* chain = target->getParentChain();
    // The target's position is looked up at the drop, as the order may have changed since the drag
    // began.
    const auto index = chain->indexOfPlugin (target.get());

    if (index < 0)
        return;

    const auto mods = juce::ModifierKeys::currentModifiers;
    // Dropping on the third box passes index 2. Ctrl or Alt held at the drop sets the last
    // argument; the drag details carry no modifiers, so they are read separately.
    chain->movePlugin (index, dragged.get(), mods.isCtrlDown() || mods.isAltDown());
}

//==============================================================================
void ChainPlugBox::paint (juce::Graphics& g)
{
    auto p = plugin.lock();

    if (p == nullptr)
    {
        g.fillAll (juce::Colour (0xff363636));
        return;
    }

    const auto w = getWidth(), h = getHeight();
    auto background = p->isPlaceholder() ? juce::Colour (0xffff097a).darker (0.4f) : juce::Colour (0xff363636);

    if (p->isSelected())
        background = background.brighter (0.19f);

    g.fillAll (background);

    // The picture is fitted between two narrow meters: x 26 to 162 in a box 188 wide, and y 55 to
    // 97 in one 100 high.
    if (thumbnail.isValid() && ! showSnapshotNames)
        g.drawImageWithin (thumbnail, 26, 55, w - 52, h - 58, juce::RectanglePlacement::centred);

    if (p->isPlaceholder())
    {
        g.setColour (juce::Colour (0xff000000));
        g.setFont (40.0f);
        g.drawText ("!", juce::Rectangle<int> (0, 61, w, 64), juce::Justification::centredTop, false);
    }

    if (p->isSelected())
    {
        g.setColour (juce::Colour (0xff29aae1));
        g.drawRect (getLocalBounds(), 1);
    }

    // The null test covers a warning image that could not be created.
    if (p->isBusLayoutUnsupported() && busWarning != nullptr)
        busWarning->drawWithin (g, { (float) w - 20.0f, 2.0f, 15.0f, 15.0f }, juce::RectanglePlacement::stretchToFit, 1.0f);
}

void ChainPlugBox::resized()
{
    const auto w = getWidth(), h = getHeight();
    nameLabel.setBounds (0, 0, w, 20);
    typeLabel.setBounds (0, 16, w, 10);

    // At 188 wide the row starts at x 2. Steps of 23 for buttons 24 wide make neighbours share one
    // pixel column, and the eighth button covers 163 to 187.
    int x = w - 186;

    for (auto* button : { &powerButton, &bypassButton, &audioMuteButton, &midiMuteButton, &isolateButton, &viewButton, &listenButton, &optionsButton })
    {
        button->setBounds (x, 29, 24, 24);
        x += 23;
    }

    auto p = plugin.lock();

    if (p == nullptr)
        return;

    const auto inputs = p->getTotalNumInputChannels(), outputs = p->getTotalNumOutputChannels();
    // Up to four channels get a meter 24 wide, five or more get 48.
    const auto inputWidth = inputs < 5 ? 24 : 48;
    const auto outputWidth = outputs < 5 ? 24 : 48;
    const auto top = isolateButton.getBottom() + 1;

    // With no channels on either side the meters keep the bounds they had.
    if (inputs > 0 || outputs > 0)
    {
        inputMeter.setBounds (2, top, inputWidth, h - top - 2);
        outputMeter.setBounds (w - outputWidth - 2, top, outputWidth, h - top - 2);
    }

    // For stereo in and out at 188 wide this gives x 25 and width 188 - 24 - 24 - 3 = 137, so the
    // label ends at 162, where the output meter begins.
    snapshotLabel.setBounds (inputWidth + 1, top, w - outputWidth - inputWidth - 3, h - top - 2);
}
