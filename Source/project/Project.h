#pragma once

#include <juce_core/juce_core.h>

/** The open project.

    This is its first form: the project settings that the model reads. Loading and writing the
    project file arrive with the project work.

    Message thread only.
*/
class Project final
{
public:
    Project();
    ~Project();

    /** The solo mode: true solos a chain in place, false feeds the listen bus. Other parts read
        and change it through this reference. */
    bool& getUseSIPmode() noexcept                    { return useSIPmode; }
    void setUseSIPmode (bool soloInPlace) noexcept    { useSIPmode = soloInPlace; }

private:
    bool useSIPmode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Project)
};
