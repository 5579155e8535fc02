#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

/** The stored form of a view set (an arrangement of plug-in windows), as projects, workspaces and
    global snapshots keep it: its name and id, and one item per plug-in window with the plug-in's
    id, the window's place and size and whether it was hidden. The plug-in window manager writes
    and reads it (ViewSet); the model rewrites the plug-in ids in it when a project load gives
    plug-ins new ids.
*/
namespace StoredViewSet
{
    static const juce::Identifier name       ("storedViewSetName");
    static const juce::Identifier id         ("storedViewSetId");
    static const juce::Identifier items      ("storedViewSetItems");
    static const juce::Identifier item       ("storedViewSetItem");
    static const juce::Identifier pluginId   ("storedViewSetItemPluginId");
    static const juce::Identifier posX       ("storedViewSetItemPosX");
    static const juce::Identifier posY       ("storedViewSetItemPosY");
    static const juce::Identifier width      ("storedViewSetItemWidth");
    static const juce::Identifier height     ("storedViewSetItemHeight");
    static const juce::Identifier hidden     ("storedViewSetItemWindowHidden");

    /** Every stored view-set item in the tree or anywhere below it (a project's "WindowManager"
        block, one stored set, a workspace or a list of them) names the plug-in that newIdOf
        gives for the id it holds; entries whose id does not change are left as they are. A
        project load uses it for plug-ins whose stored id was taken (see
        ProcessorManager::findRestoredProcessorId). */
    void remapProcessorIds (juce::ValueTree tree, const std::function<int (int processorId)>& newIdOf);
}
