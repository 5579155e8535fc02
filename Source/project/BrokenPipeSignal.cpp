/*
 * Makes a write to a closed socket return an error, not end the process.
 */
#include "project/BrokenPipeSignal.h"

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
 #include <csignal>
#endif

void BrokenPipeSignal::ignore()
{
   #if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    std::signal (SIGPIPE, SIG_IGN);
   #endif
}
