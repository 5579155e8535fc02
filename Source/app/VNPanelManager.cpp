/*
 * Builds the side panels from one table, docks each in one of two columns and gives them all the
 * same keyboard shortcuts. The constructor does the whole set-up: for each table row it makes the
 * content, wraps it in a panel, docks it and sets whether it starts rolled up. A single key
 * listener, built on the command manager's key mappings, is shared by the panels and taken off
 * them again in the destructor. When the model goes away, detachFromModel() drops the model
 * pointer and tells the list contents to stop reading, while the panels themselves stay.
 */
#include "app/VNPanelManager.h"

#include "app/widgets/EmbeddedDrawable.h"
#include "app/WorkspaceManager.h"
#include "engine/AudioCore.h"
#include "model/DataModule.h"
#include "ui/plugins/PluginMidiRoutingEditor.h"
#include "ui/plugins/PluginPresetComponent.h"
#include "ui/plugins/ProcessorAudioRoutingEditor.h"
#include "ui/plugins/ProcessorSnapshotComp.h"
#include "ui/panels/AudioPerformancePanel.h"
#include "ui/panels/CueListPanel.h"
#include "ui/panels/GlobalSnapshotsPanel.h"
#include "ui/panels/PluginNavigator.h"
#include "ui/panels/SidePanelList.h"
#include "ui/panels/TransportPanel.h"
#include "ui/panels/WorkspacePanel.h"

namespace
{
    /** The load history of the model's audio core; none without a model. */
    std::unique_ptr<juce::Component> makeAudioPerformancePanel (DataModule* root, juce::ApplicationCommandManager& commands)
    {
        // A missing model, core or tracker each ends in a null result, which the constructor
        // replaces with a blank component.
        auto* core = root != nullptr ? root->getAudioCore() : nullptr;

        if (auto* tracker = core != nullptr ? core->getProcessingTimeTracker() : nullptr)
            return std::make_unique<AudioPerformancePanel> (root, *tracker, commands);

        return nullptr;
    }
}

VNPanelManager::VNPanelManager (const ViewContext& context, DataModule* root, WorkspaceManager& workspaces,
                                CueListWindowManager* cueListWindows)
    : windows (context.windows), dataModule (root)
{
    setComponentID ("panel-manager");

    // open leaves a new panel in whatever state addPanel() gave it; the other two call
    // setRolledUp(), with true for rolledUp and false for explicitlyOpen.
    enum class Start { open, rolledUp, explicitlyOpen };

    struct PanelSpec
    {
        int id;
        const char* name;
        // Deferred, so that each content is built only when the loop reaches its row.
        std::function<std::unique_ptr<juce::Component>()> makeContent;
        const char* icon;
        int column;
        Start start;
    };

    auto* cueLists = root != nullptr ? root->getCueListManager() : nullptr;
    auto* router = root != nullptr ? &root->getAudioCore()->getRouter() : nullptr;

    auto& commands = context.commands;

    // Row order is the order in which panels are added and docked. The lambdas capture this
    // constructor's locals by reference, so they must not be kept beyond it.
    const PanelSpec specs[] {
        { audioPanelId,            "Audio",             [&] { return std::make_unique<ProcessorAudioRoutingEditor> (&windows, root, commands); }, "PanelAudioRouting_svg", 0, Start::open },
        { midiPanelId,             "MIDI",              [&] { return std::make_unique<PluginMidiRoutingEditor> (&windows, root, router, commands); }, "MidiSymbolBlack_svg", 0, Start::rolledUp },
        { pluginSnapshotsPanelId,  "Plugin Snapshots",  [&] { return std::make_unique<ProcessorSnapshotComp> (&windows, root, commands); }, "PanelPluginSnapshots_svg", 0, Start::open },
        { pluginPresetsPanelId,    "Plugin Presets",    [&] { return std::make_unique<PluginPresetComponent> (&windows, root, commands); }, "PanelFactoryPreset_svg", 0, Start::rolledUp },
        { navigatorPanelId,        "Navigator",         [&] { return std::make_unique<PluginNavigator> (root, windows, commands); },  "PanelNavigator_svg",       1, Start::open },
        { cueListsPanelId,         "Cue Lists",         [&] { return std::make_unique<CueListPanel> (root, cueLists, cueListWindows, commands); }, "PanelCueLists_svg", 1, Start::open },
        { globalSnapshotsPanelId,  "Global Snapshots",  [&] { return std::make_unique<GlobalSnapshotsPanel> (root, commands, context.settings); },     "PanelGlobalSnapshot_svg",  1, Start::explicitlyOpen },
        { transportPanelId,        "Transport & Tempo", [&] { return std::make_unique<TransportPanel> (root, commands); },           "PanelTransport_svg",       1, Start::rolledUp },
        { workspacesPanelId,       "Workspaces",        [&] { return std::make_unique<WorkspacePanel> (root, workspaces, commands); }, "PanelWorkspace_svg",     1, Start::rolledUp },
        { audioPerformancePanelId, "Audio Performance", [&] { return makeAudioPerformancePanel (root, commands); },                   nullptr,                    1, Start::rolledUp },
    };

    for (const auto& spec : specs)
    {
        auto icon = spec.icon != nullptr ? createEmbeddedDrawable (spec.icon) : nullptr;
        auto content = spec.makeContent();

        // Keeps the panel and its id present even without content. With no time tracker, for
        // example, "Audio Performance" gets an empty component of size 0 x 0, which the next check
        // enlarges to 224 x 160.
        if (content == nullptr)
            content = std::make_unique<juce::Component> (spec.name);

        // A content that sets no size of its own opens at the column's width.
        if (content->getWidth() <= 0 || content->getHeight() <= 0)
            content->setSize (224, 160);

        auto* panel = addPanel (std::move (content), icon.get(), spec.id, spec.name);
        panel->setComponentID ("dock-panel-" + juce::String (spec.id));
        dockPanel (panel, spec.column);

        if (spec.start != Start::open)
            panel->setRolledUp (spec.start == Start::rolledUp);

        // Made on the first pass only; later panels reuse it.
        if (shortcuts == nullptr)
            shortcuts = std::make_unique<ShortcutKeyListener> (*commands.getKeyMappings());

        panel->addKeyListener (shortcuts.get());
    }
}

VNPanelManager::~VNPanelManager()
{
    // Panels hold plain pointers to the listener and do not own it, so it must be removed before
    // the shortcuts member is destroyed.
    if (shortcuts != nullptr)
        for (int i = 0; i < getNumPanels(); ++i)
            getPanel (i)->removeKeyListener (shortcuts.get());
}

void VNPanelManager::detachFromModel()
{
    dataModule = nullptr;

    for (int i = 0; i < getNumPanels(); ++i)
        if (auto* list = dynamic_cast<SidePanelList*> (getPanel (i)->getContentComponent()))
            list->stopReading();
}
