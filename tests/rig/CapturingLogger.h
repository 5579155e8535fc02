#pragma once

#include <juce_core/juce_core.h>

namespace velunor::test
{
    /** Collects every line written through juce::Logger while a test runs. The test main
        installs a fresh one for each test; get it with CapturingLogger::current(). */
    class CapturingLogger final : public juce::Logger
    {
    public:
        CapturingLogger();
        ~CapturingLogger() override;

        static CapturingLogger& current();

        juce::StringArray getLines() const;
        bool contains (const juce::String& text) const;
        void clear();

    private:
        void logMessage (const juce::String& message) override;

        juce::CriticalSection lock;
        juce::StringArray lines;
        juce::Logger* previous = nullptr;
    };
}
