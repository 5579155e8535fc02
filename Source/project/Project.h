#pragma once

#include <juce_data_structures/juce_data_structures.h>

class DataModule;

/** The open project: its file, description and flags, and the order in which the whole model
    is emptied for a new project and restored from a project tree.

    A load keeps the crash marks around the restore, adopts the project's file and description
    and starts audio; the managers' own blocks of the tree are not read here, and the model is
    not written into a tree here.

    Message thread only.
*/
class Project
{
public:
    enum LoadState
    {
        idle = 0,
        loading = 1,
        emptying = 2
    };

    explicit Project (DataModule* dataModule);
    virtual ~Project();

    /** The root tree's key for the path the project was saved under. */
    static inline const juce::Identifier filePathKey { "ProjectFilePath" };

    /** Empties the model into a new untitled project (the description stays); returns true. */
    bool initEmptyProject();

    /** Restores the project from a root tree of type "VelunorProjectFile". "PROJECTLOADING"
        is set and saved at once before anything is restored and cleared and saved at the end,
        so that a crash during the load is known at the next start. */
    void loadProject (const juce::ValueTree& root, bool silent);

    /** The project file's name without extension when the file exists, else "No Project". */
    juce::String getName() const;

    juce::File getFile() const                        { return file; }
    void setFile (const juce::File& newFile)          { file = newFile; }
    void setDescription (const juce::String& text)    { description = text; }
    juce::String getDescription() const               { return description; }

    int getLoadState() const noexcept                 { return loadState; }
    bool hasChanged() const noexcept                  { return changed; }
    void setChanged (bool hasChangedNow) noexcept     { changed = hasChangedNow; }

    /** The solo mode: true solos a chain in place, false feeds the listen bus. Other parts read
        and change it through this reference. */
    bool& getUseSIPmode() noexcept                    { return useSIPmode; }
    void setUseSIPmode (bool soloInPlace) noexcept    { useSIPmode = soloInPlace; }

private:
    DataModule* dataModule = nullptr;
    int loadState = idle;
    bool changed = false;
    bool fixGainBug = false;
    juce::File file;
    bool useSIPmode = false;
    juce::String description;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
};
