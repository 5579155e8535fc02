#include "ui/cues/CueListComponent.h"

#include "cues/CueList.h"
#include "cues/CueListManager.h"
#include "storage/StoredFileReader.h"
#include "ui/cues/CueListWindow.h"

namespace CueListComponentIds
{
    static const juce::Identifier opennessState ("CueListOpennessState");
}

CueListComponent::CueListComponent (CueListManager* manager, DataModule* dataModule, juce::ApplicationCommandManager& commandManager)
    : cueListManager (manager)
{
    toolbar = std::make_unique<CuelistToolbar>();
    toolbar->setName ("toolBar");
    addAndMakeVisible (*toolbar);

    editorArea = std::make_unique<CueEditorArea> (dataModule);
    editorArea->setName ("cueEditorArea");
    addAndMakeVisible (*editorArea);

    tree = std::make_unique<CueListUi>();
    tree->setName ("cueListUiComp");
    tree->setComponentID ("cue-tree");
    addAndMakeVisible (*tree);

    statusBar = std::make_unique<CueListStatusBar> (*tree, manager, dataModule, commandManager);
    statusBar->setName ("statusBar");
    addAndMakeVisible (*statusBar);

    resizerBar = std::make_unique<juce::StretchableLayoutResizerBar> (&layout, 1, false);
    addAndMakeVisible (*resizerBar);

    layout.setItemLayout (0, 200, 1000, -0.7);
    layout.setItemLayout (1, 6, 6, 6);
    layout.setItemLayout (2, 200, 4000, -0.3);

    tree->addCueSelectionListener (editorArea.get());

    if (cueListManager != nullptr)
        managerEvents.emplace (*cueListManager, managerWatch, &juce::ChangeBroadcaster::addChangeListener,
                               &juce::ChangeBroadcaster::removeChangeListener);

    setSize (600, 750);
}

CueListComponent::~CueListComponent()
{
    listEvents.reset();
    managerEvents.reset();
    tree->removeCueSelectionListener (editorArea.get());
}

//==============================================================================
void CueListComponent::setCueList (CueList* list)
{
    listEvents.reset();
    cueList = list;

    if (list != nullptr)
        listEvents.emplace (*list, static_cast<juce::ChangeListener&> (*this), &juce::ChangeBroadcaster::addChangeListener,
                            &juce::ChangeBroadcaster::removeChangeListener);

    tree->setCueList (list);
    tree->addCueSelectionListener (editorArea.get());

    // New rows stand open. A list in Show Mode shows its groups closed, also when the list
    // shown before was in Show Mode too (the change callback below acts only on a change).
    if (list != nullptr && list->getShowMode() && showMode)
        tree->setShowMode (true);

    // The rows are new and none is selected: the editor of a cue of the previous list goes.
    tree->notifySelectionListeners();
    statusBar->changeListenerCallback (nullptr);
    changeListenerCallback (nullptr);
}

CueList* CueListComponent::getCueList() const
{
    return cueList.get();
}

void CueListComponent::cueListManagerChanged()
{
    // The shown list was deleted: show none, so that no row is left of it.
    if (cueList == nullptr && tree->getRootItem() != nullptr)
        setCueList (nullptr);
}

void CueListComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    auto* list = cueList.get();

    if (list == nullptr)
        return;

    if (auto* window = dynamic_cast<CueListWindow*> (getTopLevelComponent()))
        window->setName (list->getName());

    if (list->getShowMode() != showMode)
    {
        showMode = list->getShowMode();
        tree->setShowMode (showMode);
        toolbar->setVisible (! showMode);
        editorArea->setVisible (! showMode);
        resizerBar->setVisible (! showMode);
        statusBar->changeListenerCallback (nullptr);
        resized();
    }
}

//==============================================================================
void CueListComponent::restoreOpennessState (const juce::ValueTree& windowState)
{
    const auto text = windowState.getProperty (CueListComponentIds::opennessState).toString();

    if (text.isEmpty())
        return;

    // The text comes from a project file or a peer: it is read as the program's plain XML only,
    // so a document type, entities or deep nesting in it cannot hang or crash the load.
    PlainXmlParser::Limits limits;
    limits.maxBytes = 16 * 1024 * 1024;
    juce::String error;

    if (auto xml = StoredFileReader::parseXmlText (text, error, limits))
    {
        tree->restoreOpennessState (*xml, true);

        // The editor shows the first restored row, as after a click.
        tree->notifySelectionListeners();
    }
}

void CueListComponent::saveOpennessState (juce::ValueTree& windowState)
{
    if (cueList == nullptr || tree->getRootItem() == nullptr)
        return;

    if (auto xml = tree->getOpennessState (true))
        windowState.setProperty (CueListComponentIds::opennessState, xml->toString(), nullptr);
}

juce::StringArray CueListComponent::getRowTexts() const
{
    juce::StringArray texts;

    if (auto* root = tree->getRootCueItem())
        for (int i = 0; i < root->getNumSubItems(); ++i)
            if (auto* item = dynamic_cast<CueListUiItem*> (root->getSubItem (i)))
                if (auto* cue = item->getCue())
                    texts.add (cue->getCueNumber() + " " + cue->getName());

    return texts;
}

//==============================================================================
void CueListComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
}

void CueListComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    toolbar->setBounds (0, 0, w, 30);
    statusBar->setBounds (0, h - 31, w, 30);

    if (! toolbar->isVisible())
    {
        tree->setBounds (0, 0, w, h - 30);
        return;
    }

    juce::Component* items[] = { tree.get(), resizerBar.get(), editorArea.get() };
    layout.layOutComponents (items, 3, 0, 30, w, h - 60, true, true);
}
