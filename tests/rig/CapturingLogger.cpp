/*
 * Takes the place of JUCE's current logger while the object lives and keeps the messages in a
 * list. The logger that was current before is put back at the end, so nested instances must go in
 * reverse order. A lock guards the list, as messages may come from several threads.
 */
#include "rig/CapturingLogger.h"

namespace velunor::test
{
    namespace { CapturingLogger* installed = nullptr; }

    CapturingLogger::CapturingLogger()
        : previous (juce::Logger::getCurrentLogger())
    {
        juce::Logger::setCurrentLogger (this);
        installed = this;
    }

    CapturingLogger::~CapturingLogger()
    {
        juce::Logger::setCurrentLogger (previous);
        if (installed == this)
            installed = nullptr;
    }

    CapturingLogger& CapturingLogger::current()
    {
        jassert (installed != nullptr);
        return *installed;
    }

    juce::StringArray CapturingLogger::getLines() const
    {
        // Returns a copy, so the caller can walk it while logging goes on.
        const juce::ScopedLock sl (lock);
        return lines;
    }

    bool CapturingLogger::contains (const juce::String& text) const
    {
        const juce::ScopedLock sl (lock);
        for (auto& line : lines)
            if (line.contains (text))
                return true;
        return false;
    }

    void CapturingLogger::clear()
    {
        const juce::ScopedLock sl (lock);
        lines.clear();
    }

    void CapturingLogger::logMessage (const juce::String& message)
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }
}
