#include "ui/cues/CueListUiItem.h"

#include "BinaryData.h"
#include "services/ModalPrompts.h"
#include "cues/AudioCue.h"
#include "cues/CueFactory.h"
#include "cues/CueList.h"
#include "cues/CueMidiTrigger.h"
#include "cues/CueOscTrigger.h"
#include "cues/CueTCTrigger.h"
#include "cues/CueTime.h"
#include "cues/GlobalSnapshotCue.h"
#include "cues/PluginSnapshotCue.h"
#include "ui/cues/CueListUi.h"
#include "ui/cues/CuelistToolbar.h"
#include "ui/cues/DropDownTimeEditor.h"
#include "ui/panels/GlobalSnapshotTree.h"
#include "ui/plugins/ProcessorSnapshotComp.h"

namespace
{
    std::unique_ptr<juce::Drawable> makeCueRowImage (const char* data, int size)
    {
        return juce::Drawable::createFromImageData (data, (size_t) size);
    }

    std::unique_ptr<juce::Drawable> makeTriggerMark (const char* data, int size)
    {
        auto mark = makeCueRowImage (data, size);

        if (mark != nullptr)
            mark->replaceColour (juce::Colours::black, juce::Colour (0xff99eb3f));

        return mark;
    }

    std::unique_ptr<IconButton> makeCueRowButton (const juce::String& name, const juce::String& tooltip, const char* image, int size)
    {
        auto button = std::make_unique<IconButton> (name, juce::translate (tooltip));
        button->setComponentID (name);
        auto drawable = makeCueRowImage (image, size);
        button->setImages (drawable.get(), nullptr, nullptr);
        return button;
    }

    bool isCueRowDrag (const juce::var& description)
    {
        const auto text = description.toString();
        return text == "CueListToolItem" || text == "CueListItem";
    }
}

//==============================================================================
CueListUiItem::CueListUiItemContent::CueListUiItemContent (CueListUiItem& owner)
    : item (&owner)
{
    setInterceptsMouseClicks (false, true);
    setOpaque (false);

    auto* cue = owner.getCue();

    if (cue == nullptr)
        return;

    updateComponentId();

    if (cue->isDurationEditable())
    {
        fadeButton = makeCueRowButton ("fadeButton", "Change Fade Time", BinaryData::FadeSymbol_svg, BinaryData::FadeSymbol_svgSize);
        fadeButton->addListener (this);
        addAndMakeVisible (*fadeButton);
    }

    if (! cue->isGroup())
    {
        preWaitButton = makeCueRowButton ("preWaitButton", "Change Pre Wait Time \nThis time is added before the action is executed",
                                          BinaryData::DelaySymbol_svg, BinaryData::DelaySymbol_svgSize);
        postWaitButton = makeCueRowButton ("postWaitButton",
                                           "Change Post Wait Time\nThis time will be added before starting the next action in the same group",
                                           BinaryData::DelaySymbol_svg, BinaryData::DelaySymbol_svgSize);

        for (auto* button : { preWaitButton.get(), postWaitButton.get() })
        {
            button->addListener (this);
            addAndMakeVisible (*button);
        }
    }

    kindIcon = getCueTypeIcon (cue->getTypeId());
    openMark = makeCueRowImage (BinaryData::CueExpanded_svg, BinaryData::CueExpanded_svgSize);
    closedMark = makeCueRowImage (BinaryData::CueExpand_svg, BinaryData::CueExpand_svgSize);
    midiMark = makeTriggerMark (BinaryData::MidiSymbolBlack_svg, BinaryData::MidiSymbolBlack_svgSize);
    oscMark = makeTriggerMark (BinaryData::OSCtrigger_svg, BinaryData::OSCtrigger_svgSize);
    timecodeMark = makeTriggerMark (BinaryData::TimeCodeSymbol_svg, BinaryData::TimeCodeSymbol_svgSize);
}

CueListUiItem::CueListUiItemContent::~CueListUiItemContent() = default;

void CueListUiItem::CueListUiItemContent::updateComponentId()
{
    if (auto* cue = item != nullptr ? item->getCue() : nullptr)
        setComponentID ("cue-row-" + cue->getName());
}

juce::Colour CueListUiItem::CueListUiItemContent::getStateColour (Cue& cue)
{
    // The later rule wins: next over running over current.
    auto colour = juce::Colour (55, 55, 55);

    if (cue.isCurrent())
        colour = juce::Colour (0xff1cade1);

    if (cue.isRunning())
        colour = juce::Colour (0xff1cade1).brighter (0.6f);

    if (cue.isNextCue())
        colour = juce::Colour (163, 231, 87);

    return colour;
}

void CueListUiItem::CueListUiItemContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    auto* cue = item != nullptr ? item->getCue() : nullptr;
    const bool group = cue != nullptr && cue->isGroup();

    const auto b = juce::roundToInt (0.7 * h);
    const auto n = group ? juce::roundToInt (1.7 * h) : 1;
    const auto nameWidth = juce::roundToInt (0.35 * w);
    const auto e = b + n + h + nameWidth;
    const auto c = (w - e) / 3;

    numberArea = { b, 2, n, h - 4 };
    nameArea = { b + n + h, 2, nameWidth, h - 4 };
    preWaitArea = { e + b, 2, c - b, h - 4 };
    durationArea = { e + c + b, 2, c - b, h - 4 };
    postWaitArea = { e + 2 * c + b, 2, c - b, h - 4 };

    const auto buttonY = (h - b) / 2;

    if (preWaitButton != nullptr)
        preWaitButton->setBounds (e, buttonY, b, b);

    if (fadeButton != nullptr)
        fadeButton->setBounds (e + c, buttonY, b, b);

    if (postWaitButton != nullptr)
        postWaitButton->setBounds (e + 2 * c, buttonY, b, b);
}

void CueListUiItem::CueListUiItemContent::paint (juce::Graphics& g)
{
    auto* owner = item.get();
    auto* cue = owner != nullptr ? owner->getCue() : nullptr;

    if (cue == nullptr)
        return;

    const auto w = getWidth();
    const auto h = getHeight();
    const auto fh = (float) h;
    const bool group = cue->isGroup();
    const auto colour = getStateColour (*cue);

    if (group)
    {
        g.setGradientFill (juce::ColourGradient (colour.brighter (0.16f), 0.0f, 0.0f, colour.brighter (0.1f), 0.0f, fh / 5.0f, false));
        g.fillAll();
    }
    else
    {
        g.fillAll (colour.darker (0.1f));
    }

    if (owner->isSelected())
        g.fillAll (juce::Colours::white.withAlpha (0.2f));

    auto* list = cue->getCueList();

    if (group && ! (list != nullptr && list->getShowMode()))
        if (auto* mark = owner->isOpen() ? openMark.get() : closedMark.get())
            mark->drawWithin (g, { fh / 8.0f, fh / 4.0f, fh / 2.0f, fh / 2.0f }, juce::RectanglePlacement::centred, 1.0f);

    const auto markSize = 0.6f * fh;

    const auto drawTriggerMark = [&] (juce::Drawable* mark, bool active, float x)
    {
        if (mark != nullptr && active)
            mark->drawWithin (g, { x, fh / 4.0f, markSize, markSize }, juce::RectanglePlacement::centred, 1.0f);
    };

    drawTriggerMark (midiMark.get(), cue->getMidiTrigger().isActive(), (float) w - 0.6f * fh - 10.0f);
    drawTriggerMark (oscMark.get(), cue->getOscTrigger().isActive(), (float) w - 1.6f * fh - 5.0f);
    drawTriggerMark (timecodeMark.get(), cue->getTcTrigger().isActive(), (float) w - 2.6f * fh - 2.0f);

    g.setColour (juce::Colours::black);
    g.drawRect (getLocalBounds(), 1);

    const bool lit = cue->isRunning() || cue->isCurrent() || cue->isNextCue();
    const auto titleColour = lit ? juce::Colours::black : juce::Colours::white;
    g.setFont (juce::Font (0.7f * fh));
    g.setColour (titleColour);

    if (group)
    {
        g.drawText (cue->getCueNumber(), numberArea, juce::Justification::centred, true);
        g.drawFittedText (cue->getName(), { numberArea.getRight() + 3, nameArea.getY(), nameArea.getWidth(), nameArea.getHeight() },
                          juce::Justification::centredLeft, 2);
        return;
    }

    if (kindIcon != nullptr)
        kindIcon->drawWithin (g, { (float) (numberArea.getRight() + 2), 2.0f, 0.8f * fh, fh - 4.0f }, juce::RectanglePlacement::centred, 1.0f);

    g.drawFittedText (cue->getName(), nameArea, juce::Justification::centredLeft, 2);

    const auto drawColumn = [&] (juce::Rectangle<int> area, juce::int64 total, float progress, bool running)
    {
        if (running)
        {
            const auto bar = area.withTrimmedLeft (4).withTrimmedRight (4);
            g.setColour (juce::Colour (50, 50, 50));
            g.drawRect (bar, 1);
            g.fillRect (bar.withWidth (juce::roundToInt ((float) bar.getWidth() * juce::jlimit (0.0f, 1.0f, progress))));
        }

        const auto shown = running ? total - (juce::int64) ((double) progress * (double) total) : total;
        g.setColour (running ? juce::Colours::white : total == 0 ? juce::Colours::white.darker (0.95f) : titleColour);
        g.drawFittedText (cueTimeToDisplayString (shown), area, juce::Justification::centred, 2);
    };

    if (cue->hasDuration())
    {
        const auto progress = cue->getProgress();
        drawColumn (durationArea, cue->getDuration(), progress, progress > 0.0f && progress < 1.0f);
    }

    const auto pre = cue->getPreWaitProgress();
    const auto post = cue->getPostWaitProgress();
    drawColumn (preWaitArea, cue->getPreWait(), pre, pre > 0.0f);
    drawColumn (postWaitArea, cue->getPostWait(), post, post > 0.0f);
}

void CueListUiItem::CueListUiItemContent::buttonClicked (juce::Button* button)
{
    auto* cue = item != nullptr ? item->getCue() : nullptr;

    if (cue == nullptr)
        return;

    const auto mode = button == fadeButton.get() ? DropDownTimeEditor::fadeTime
                    : button == postWaitButton.get() ? DropDownTimeEditor::postWait
                                                     : DropDownTimeEditor::preWait;

    auto editor = std::make_unique<DropDownTimeEditor> (cue, mode);
    editor->setSize (100, 50);
    juce::CallOutBox::launchAsynchronously (std::move (editor), button->getScreenBounds(), nullptr);
}

//==============================================================================
CueListUiItem::CueListUiItem (Cue* c)
{
    setCue (c);
}

CueListUiItem::~CueListUiItem()
{
    cueEvents.reset();
}

void CueListUiItem::setCue (Cue* c)
{
    cueEvents.reset();
    cue = c;

    if (c != nullptr)
        cueEvents.emplace (*c, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                           &juce::ChangeBroadcaster::removeChangeListener);

    repaintItem();
    rebuildChildren();
}

Cue* CueListUiItem::getCue() const noexcept
{
    return cue.get();
}

CueListUi* CueListUiItem::getCueListUi() const
{
    return dynamic_cast<CueListUi*> (getOwnerView());
}

void CueListUiItem::rebuildChildren()
{
    auto* view = getOwnerView();
    const auto savedOpenness = view != nullptr ? view->getOpennessState (false) : nullptr;

    if (auto* group = dynamic_cast<CueGroup*> (cue.get()))
    {
        clearSubItems();

        for (int i = 0; i < group->getNumCues(); ++i)
            addSubItem (new CueListUiItem (group->getCue (i)));
    }

    if (view != nullptr && savedOpenness != nullptr)
        view->restoreOpennessState (*savedOpenness, true);
}

bool CueListUiItem::subItemsMatchChildren() const
{
    auto* group = dynamic_cast<CueGroup*> (cue.get());

    if (group == nullptr)
        return true;

    if (getNumSubItems() != group->getNumCues())
        return false;

    for (int i = 0; i < getNumSubItems(); ++i)
    {
        auto* row = dynamic_cast<CueListUiItem*> (getSubItem (i));

        if (row == nullptr || row->getCue() != group->getCue (i))
            return false;
    }

    return true;
}

void CueListUiItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Rebuilt when the children differ in number or in order: a move inside the group made in
    // another view of the list leaves the number as it was.
    if (! subItemsMatchChildren())
        rebuildChildren();

    if (content != nullptr)
        content->updateComponentId();

    repaintItem();
}

CueListUiItem* CueListUiItem::findItemForCue (const Cue* wanted)
{
    if (wanted == nullptr)
        return nullptr;

    if (cue.get() == wanted)
        return this;

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* sub = dynamic_cast<CueListUiItem*> (getSubItem (i)))
            if (auto* found = sub->findItemForCue (wanted))
                return found;

    return nullptr;
}

void CueListUiItem::refreshRunState()
{
    // A cue asks for repaints while its waits and action run; an audio cue's playback goes on
    // after its action step without asking, so a running duration column repaints too.
    if (auto* c = cue.get())
    {
        const auto asked = c->needsRepaint();
        const auto progress = c->hasDuration() ? c->getProgress() : 0.0f;

        if (asked || (progress > 0.0f && progress < 1.0f))
            repaintItem();
    }

    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* sub = dynamic_cast<CueListUiItem*> (getSubItem (i)))
            sub->refreshRunState();
}

//==============================================================================
bool CueListUiItem::mightContainSubItems()
{
    auto* c = cue.get();
    return c != nullptr && c->isGroup();
}

juce::String CueListUiItem::getUniqueName() const
{
    auto* c = cue.get();
    return c != nullptr ? juce::String (c->getUid()) : juce::String ("No Cue");
}

int CueListUiItem::getItemHeight() const
{
    auto* c = cue.get();

    if (c == nullptr)
        return 20;

    if (! c->isGroup())
        return 30;

    auto* tree = getCueListUi();
    return tree != nullptr && tree->isShowMode() ? 63 : 35;
}

std::unique_ptr<juce::Component> CueListUiItem::createItemComponent()
{
    auto row = std::make_unique<CueListUiItemContent> (*this);
    content = row.get();
    return row;
}

//==============================================================================
void CueListUiItem::itemClicked (const juce::MouseEvent& e)
{
    // The row menu may delete this row (and rebuild its siblings): only the tree is used after it.
    juce::Component::SafePointer<CueListUi> tree (getCueListUi());

    if (tree == nullptr)
        return;

    if (e.mods.isPopupMenu())
        showRowMenu();
    else if (e.mods.isLeftButtonDown() && e.x < tree->getIndentSize())
        setOpen (! isOpen());

    if (tree != nullptr)
        tree->notifySelectionListeners();
}

void CueListUiItem::itemDoubleClicked (const juce::MouseEvent&)
{
    if (auto* tree = getCueListUi())
        if (auto* c = cue.get())
            tree->fireCue (c);
}

void CueListUiItem::showRowMenu()
{
    juce::PopupMenu menu;
    menu.addItem (3, juce::translate ("Set as next cue"));
    menu.addItem (1, juce::translate ("Rename Cue"));
    menu.addItem (2, juce::translate ("Remove Cue"));
    menu.addItem (4, juce::translate ("Expand all cues"));
    menu.addItem (5, juce::translate ("Contract all cues"));

    // The rows may be rebuilt while the menu is open, deleting this one: only the tree is used
    // afterwards, and the row's cue where it is still there.
    juce::Component::SafePointer<CueListUi> tree (getCueListUi());
    juce::WeakReference<Cue> rowCue (cue);
    const auto result = ModalPrompts::showPopupMenu ({ tree.getComponent() }, menu);

    if (tree == nullptr || result == 0)
        return;

    switch (result)
    {
        case 3: if (auto* c = rowCue.get()) tree->setNextCue (c); break;
        case 1: renameCue (rowCue); break;
        case 2: tree->deleteSelectedCues(); break;
        case 4: tree->expandAll(); break;
        case 5: tree->contractAll(); break;
        default: break;
    }
}

void CueListUiItem::renameCue (const juce::WeakReference<Cue>& renamed)
{
    auto* c = renamed.get();

    if (c == nullptr)
        return;

    auto name = c->getName();

    if (ModalPrompts::runNameBox ({ renamed }, juce::translate ("Rename Cue"), juce::translate ("New name:"), name))
        renamed->setName (name);
}

//==============================================================================
bool CueListUiItem::isInterestedInDragSource (const juce::DragAndDropTarget::SourceDetails& details)
{
    if (! isCueRowDrag (details.description))
        return true;

    auto* c = cue.get();
    return c != nullptr && c->isGroup();
}

void CueListUiItem::itemDropped (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex)
{
    auto* tree = getCueListUi();

    if (tree == nullptr || cue == nullptr)
        return;

    // A drop onto the middle of a group's own row comes as index 0: it appends to the group.
    const auto rowTop = getItemPosition (true).getY();

    if (insertIndex == 0 && getParentItem() != nullptr
        && details.localPosition.y >= rowTop && details.localPosition.y < rowTop + getItemHeight())
        insertIndex = getNumSubItems();

    if (auto* factory = dynamic_cast<CueFactory*> (details.sourceComponent.get()))
    {
        insertNewCue (factory->createCue(), insertIndex);
        return;
    }

    if (details.description.toString() == "CueListItem")
    {
        if (auto* sourceTree = dynamic_cast<CueListUi*> (details.sourceComponent.get()))
        {
            const bool copy = juce::ModifierKeys::currentModifiers.isCtrlDown();
            juce::WeakReference<CueListUiItem> self (this);

            if (auto* group = dynamic_cast<CueGroup*> (cue.get()))
                group->moveCues (sourceTree->getSelectedCues(), insertIndex, copy);

            if (self != nullptr)
                rebuildChildren();
        }

        return;
    }

    insertSnapshotCue (details, insertIndex);
}

void CueListUiItem::filesDropped (const juce::StringArray& files, int insertIndex)
{
    for (const auto& path : files)
    {
        const juce::File file (path);
        const auto extension = file.getFileExtension();
        bool isAudio = false;

        for (auto* known : { ".wav", ".aif", ".aiff", ".mp3", ".flac" })
            isAudio = isAudio || extension.equalsIgnoreCase (known);

        if (! isAudio)
            continue;

        if (auto* audio = dynamic_cast<AudioCue*> (insertNewCue (createCueForType (CueTypeIds::audio), insertIndex)))
        {
            auto* list = audio->getCueList();
            audio->setFile (list != nullptr ? list->getDataModule() : nullptr, file);
        }
    }
}

Cue* CueListUiItem::insertSnapshotCue (const juce::DragAndDropTarget::SourceDetails& details, int insertIndex)
{
    const auto description = details.description.toString();
    auto* source = details.sourceComponent.get();

    if (description == "PluginSnapshotListItem")
    {
        auto* inserted = dynamic_cast<PluginSnapshotCue*> (insertNewCue (createCueForType (CueTypeIds::pluginSnapshot), insertIndex));

        if (auto* row = dynamic_cast<ProcessorSnapshotComp::SnapshotListItem*> (source))
        {
            if (inserted != nullptr)
            {
                inserted->setPluginId (row->getProcessorId(), true);
                inserted->setSnapshot (row->getSnapshot(), true);
            }
        }

        return inserted;
    }

    if (description == "GlobalSnapshotTreeItem")
    {
        auto* inserted = dynamic_cast<GlobalSnapshotCue*> (insertNewCue (createCueForType (CueTypeIds::globalSnapshot), insertIndex));

        if (auto* snapshots = dynamic_cast<GlobalSnapshotTree*> (source))
            if (auto* row = dynamic_cast<GlobalSnapshotTree::GlobalSnapshotTreeItem*> (snapshots->getSelectedItem (0)))
                if (inserted != nullptr)
                    inserted->setGlobalSnapshot (row->getSnapshot(), true);

        return inserted;
    }

    return nullptr;
}

Cue* CueListUiItem::insertNewCue (std::unique_ptr<Cue> newCue, int insertIndex)
{
    auto* rowCue = cue.get();

    if (newCue == nullptr || rowCue == nullptr)
        return nullptr;

    auto* target = rowCue->isGroup() ? dynamic_cast<CueGroup*> (rowCue) : rowCue->getParent();
    return target != nullptr ? target->insertNewCue (std::move (newCue), insertIndex) : nullptr;
}
