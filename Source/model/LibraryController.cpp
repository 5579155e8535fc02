/*
 * Builds a tree of programs and preset files for each plug-in type, keyed by descriptive name and
 * format. When a processor arrives that hosts an instance, the first of its type has its programs
 * listed at once and its description queued with the finder. The finder answers on its own thread,
 * so the constructor's callback posts the result to the message thread, where addPresetFiles looks
 * the entry up again by name. The tree is thus changed on one thread and needs no lock.
 */
#include "model/LibraryController.h"

#include "model/PluginContainer.h"

namespace LibraryIds
{
    static const juce::Identifier programs ("Programs");
    static const juce::Identifier presetFiles ("PresetFiles");
    static const juce::Identifier programName ("ProgramName");
    static const juce::Identifier dataType ("DataType");
    static const juce::Identifier programNumber ("ProgramNumber");
    static const juce::Identifier filePath ("FilePath");
}

LibraryController::LibraryController()
    : presetsFinder ([owner = juce::WeakReference<LibraryController> (this)]
                     (const juce::PluginDescription& description, const juce::Array<juce::File>& files)
                     {
                         // called on the finder's thread: the library belongs to the message thread
                         juce::MessageManager::callAsync ([owner, description, files]
                         {
                             // Tested on the message thread, to which the controller belongs, so
                             // it cannot go between this test and the call.
                             if (auto* controller = owner.get())
                                 controller->addPresetFiles (description, files);
                         });
                     })
{
}

LibraryController::~LibraryController()
{
    // Results that were posted but have not run yet find null from here on and are dropped.
    masterReference.clear();
}

void LibraryController::processorAdded (std::shared_ptr<VnProcessorBase> processor)
{
    if (auto* container = dynamic_cast<PluginContainer*> (processor.get()))
        if (auto* instance = container->getPluginInstance())
            addPluginToLibrary (*instance);
}

juce::String LibraryController::getEntryName (const juce::PluginDescription& description)
{
    return description.descriptiveName + "-" + description.pluginFormatName;
}

juce::ValueTree LibraryController::getLibraryEntry (juce::AudioPluginInstance& instance) const
{
    return libraryData.getChildWithName (getEntryName (instance.getPluginDescription()));
}

void LibraryController::addPluginToLibrary (juce::AudioPluginInstance& instance)
{
    const auto description = instance.getPluginDescription();

    // The entry doubles as the mark that a type is known: a second instance neither lists programs
    // nor queues another search.
    if (libraryData.getChildWithName (getEntryName (description)).isValid())
        return;

    auto programs = getOrCreateLibraryEntry (description).getChildWithName (LibraryIds::programs);
    programs.removeAllChildren (nullptr);

    for (int index = 0; index < instance.getNumPrograms(); ++index)
    {
        juce::ValueTree program ("Program" + juce::String (index));
        program.setProperty (LibraryIds::programName, instance.getProgramName (index), nullptr);
        program.setProperty (LibraryIds::dataType, "Program", nullptr);
        program.setProperty (LibraryIds::programNumber, index, nullptr);
        // Inserting at the front reverses the order: three programs end up as Program2, Program1,
        // Program0. Take the number from ProgramNumber, not from the child's position.
        programs.addChild (program, 0, nullptr);
    }

    presetsFinder.addToQueue (description);
}

juce::ValueTree LibraryController::getOrCreateLibraryEntry (const juce::PluginDescription& description)
{
    const auto name = getEntryName (description);
    auto entry = libraryData.getChildWithName (name);

    if (! entry.isValid())
    {
        entry = juce::ValueTree (name);
        entry.addChild (juce::ValueTree (LibraryIds::programs), 0, nullptr);
        // Goes in at index 0 too, which moves Programs to index 1.
        entry.addChild (juce::ValueTree (LibraryIds::presetFiles), 0, nullptr);
        libraryData.addChild (entry, 0, nullptr);
    }

    return entry;
}

void LibraryController::addPresetFiles (const juce::PluginDescription& description, const juce::Array<juce::File>& files)
{
    auto presetFiles = getOrCreateLibraryEntry (description).getChildWithName (LibraryIds::presetFiles);

    for (const auto& file : files)
    {
        juce::ValueTree preset (LibraryIds::presetFiles);
        preset.setProperty (LibraryIds::filePath, file.getFullPathName(), nullptr);
        preset.setProperty (LibraryIds::programName, file.getFileNameWithoutExtension(), nullptr);
        preset.setProperty (LibraryIds::dataType, "File", nullptr);
        presetFiles.addChild (preset, 0, nullptr);
    }
}
