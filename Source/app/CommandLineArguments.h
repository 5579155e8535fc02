#pragma once

#include <juce_core/juce_core.h>

/** The program's command line as the list of arguments it was given, and the one place that
    reads its options.

    Every option is matched against a whole argument, never against a piece of one or of the
    line joined up: a project file called "show--e2e-test-port=37715.rack2", opened from a file
    manager, is a file name and nothing else.

    - The test port: an argument that is exactly "--e2e-test-port=" followed by the port number
      (1 to 65535, digits only) and given once; anything else (the option inside a longer
      argument, no number, a number out of range or followed by more, the option twice) opens no
      test port.
    - The splash switch: an argument that contains "splash" anywhere (case-sensitive), also in a
      longer switch or a path; it only leaves out the splash screen.
    - The project: the first argument that is the absolute path of an existing file (a path
      handed over inside double quotes counts without them).

    A second start hands its arguments over as they are; where a command line only comes as one
    text (JUCE's hand-over on Windows), fromText splits it as the system did.
*/
class CommandLineArguments final
{
public:
    static constexpr const char* testPortOption = "--e2e-test-port=";

    CommandLineArguments() = default;
    explicit CommandLineArguments (juce::StringArray arguments);

    /** The process's own arguments, as the system split them (the program's path left out). */
    static CommandLineArguments ofProcess();

    /** A command line given as one text: split at spaces outside double quotes, the quotes
        around an argument taken off. */
    static CommandLineArguments fromText (const juce::String& text);

    const juce::StringArray& getArguments() const noexcept   { return arguments; }

    /** The port of the test-port option; 0 without a valid one (see the class comment). */
    int getTestPort() const;

    /** True when an argument contains "splash". */
    bool asksForNoSplashScreen() const;

    /** True when an argument is an absolute path (whether or not a file is there). */
    bool namesAPath() const;

    /** The first argument that is the absolute path of an existing file; none otherwise. */
    juce::File getFirstExistingFile() const;

private:
    /** The absolute path an argument names (taken out of double quotes around it), or empty. */
    static juce::String pathIn (const juce::String& argument);

    juce::StringArray arguments;
};
