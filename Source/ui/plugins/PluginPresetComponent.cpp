/*
 * Lists the selected plug-in's programs and preset files in a tree and loads the one that is
 * double-clicked. rebuild reads the plug-in's library entry into presetTree and hangs the matching
 * node on each tree item. activateItem later reads that node to decide between a program change
 * and loadPresetFile, which reads the file and hands its bytes over in the way the plug-in's
 * format needs. When reading fails, a missing file is dropped from presetTree and the tree is
 * rebuilt.
 */
#include "ui/plugins/PluginPresetComponent.h"

#include "services/ModalPrompts.h"
#include "model/DataModule.h"
#include "model/LibraryController.h"
#include "model/PluginContainer.h"
#include "storage/RegularFileReader.h"

namespace
{
    /** Hands the bytes of a preset file to a VST3 plug-in. */
    struct PresetFileVisitor final : public juce::ExtensionsVisitor
    {
        explicit PresetFileVisitor (const juce::MemoryBlock& presetData) : data (presetData) {}

        void visitVST3Client (const VST3Client& client) override   { loaded = client.setPreset (data); }

        // Only a reference, so the block must outlive the visitor; loadPresetFile keeps both on
        // its stack.
        const juce::MemoryBlock& data;
        bool loaded = false;
    };
}

PluginPresetComponent::PluginPresetComponent (PluginWindowManager* windows, DataModule* root, juce::ApplicationCommandManager& commandManager)
    : PluginEditorBase (windows, root)
{
    setComponentID ("plugin-presets-panel");

    treeView.setName ("PresetsTree");
    treeView.setRootItemVisible (false);
    treeView.setColour (juce::TreeView::backgroundColourId, juce::Colour (0x00000000));
    treeView.onItemDoubleClicked = [this] (juce::ValueTree item, int) { activateItem (item); };
    addAndMakeVisible (treeView);

    shortcuts = std::make_unique<ShortcutKeyListener> (*commandManager.getKeyMappings());
    addKeyListener (shortcuts.get());

    setSize (233, 184);
    // The empty state comes first, so that following the selection afterwards can replace it.
    showNoProcessor();
    followCurrentSelection();
}

PluginPresetComponent::~PluginPresetComponent()
{
    // The component holds a plain pointer to the key listener, so it is taken off before shortcuts
    // deletes it.
    if (shortcuts != nullptr)
        removeKeyListener (shortcuts.get());

    treeView.getRoot().clearSubItems();
}

void PluginPresetComponent::showProcessor()
{
    setEnabled (true);
    rebuild();
}

void PluginPresetComponent::showNoProcessor()
{
    setEnabled (false);
    presetTree = {};
    treeView.getRoot().clearSubItems();
}

void PluginPresetComponent::rebuild()
{
    auto& root = treeView.getRoot();
    root.clearSubItems();
    presetTree = {};

    auto* container = plugin.get();
    auto* library = dataModule != nullptr ? dataModule->getLibraryController() : nullptr;
    auto* instance = container != nullptr ? container->getPluginInstance() : nullptr;

    if (library == nullptr || instance == nullptr)
        return;

    presetTree = library->getLibraryEntry (*instance);

    const auto programs = presetTree.getChildWithName ("Programs");
    const auto files = presetTree.getChildWithName ("PresetFiles");
    const auto both = programs.getNumChildren() > 0 && files.getNumChildren() > 0;

    const auto addGroup = [&root, both] (const juce::ValueTree& group, const juce::String& folderName)
    {
        if (group.getNumChildren() == 0)
            return;

        std::unique_ptr<SimpleTreeView::SimpleTreeViewItem> folder;

        if (both)
            folder = std::make_unique<SimpleTreeView::SimpleTreeViewItem> (folderName, 1, group);

        for (const auto& entry : group)
        {
            auto* item = new SimpleTreeView::SimpleTreeViewItem (entry.getProperty ("ProgramName").toString(), 0, entry);

            if (folder != nullptr)
                folder->addSubItem (item);
            else
                root.addSubItem (item);
        }

        // The folder joins the root once it is filled, and release hands its ownership to the
        // tree.
        if (folder != nullptr)
            root.addSubItem (folder.release());
    };

    addGroup (programs, juce::translate ("Programs"));
    addGroup (files, juce::translate ("Presets"));
}

void PluginPresetComponent::activateItem (const juce::ValueTree& item)
{
    auto* container = plugin.get();

    if (container == nullptr)
        return;

    const auto type = item.getProperty ("DataType").toString();

    if (type == "Program")
        container->setCurrentProgram ((int) item.getProperty ("ProgramNumber"));
    else if (type == "File")
        loadPresetFile (juce::File (item.getProperty ("FilePath").toString()));
}

void PluginPresetComponent::loadPresetFile (const juce::File& file)
{
    auto* container = plugin.get();
    auto* instance = container != nullptr ? container->getPlugin() : nullptr;

    if (instance == nullptr)
        return;

    juce::MemoryBlock data;

    // Only a regular file of bounded size: a FIFO named like a preset would block the program.
    if (const auto read = RegularFileReader::read (file, maxPresetFileBytes, data); ! read.wasOk())
    {
        ModalPrompts::showMessageAsync (juce::MessageBoxIconType::WarningIcon, juce::translate ("Preset Not Loaded"), read.message);

        // Only a missing file is forgotten; one that exists but cannot be read stays listed and
        // can be tried again. The removal comes before rebuild, which asks the library for the
        // entry again.
        if (read.status == RegularFileReader::Status::missing)
            forgetPresetFile (file.getFullPathName());

        rebuild();
        return;
    }

    const auto format = instance->getPluginDescription().pluginFormatName;

    // VST3 presets go in through the client interface that getExtensions passes to the visitor,
    // Audio Unit ones as plug-in state. Other format names load nothing.
    if (format == "VST3")
    {
        PresetFileVisitor visitor (data);
        instance->getExtensions (visitor);
    }
    else if (format == "AudioUnit")
    {
        // The read limit of 67,108,864 bytes keeps the size within the range of int.
        instance->setStateInformation (data.getData(), (int) data.getSize());
    }
}

void PluginPresetComponent::forgetPresetFile (const juce::String& path)
{
    auto files = presetTree.getChildWithName ("PresetFiles");

    // Counts down because removing a child moves the later ones forward: with children 0 to 4,
    // removing 2 turns 3 and 4 into 2 and 3, which have already been checked.
    for (int i = files.getNumChildren(); --i >= 0;)
        if (files.getChild (i).getProperty ("FilePath").toString() == path)
            files.removeChild (i, nullptr);
}

void PluginPresetComponent::resized()
{
    treeView.setBounds (getLocalBounds().reduced (3));
}
