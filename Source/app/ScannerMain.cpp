// The plug-in scanner program "PluginScannerX64", which the plug-in manager runs in a process of
// its own (see model/PluginScanner.h).

#include "model/PluginScanner.h"

int main (int argc, char* argv[])
{
    // Plug-ins expect a message manager on the thread that loads them.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    return PluginScanner::run (arguments);
}
