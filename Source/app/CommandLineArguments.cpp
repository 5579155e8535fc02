/*
 * Turns the process's arguments, or one line of text, into a list that the queries then scan from
 * front to back. Nothing is cached: each query reads the list anew and leaves it unchanged.
 */
#include "app/CommandLineArguments.h"

#include <juce_events/juce_events.h>

CommandLineArguments::CommandLineArguments (juce::StringArray args)
    : arguments (std::move (args))
{
}

CommandLineArguments CommandLineArguments::ofProcess()
{
    return CommandLineArguments (juce::JUCEApplicationBase::getCommandLineParameterArray());
}

CommandLineArguments CommandLineArguments::fromText (const juce::String& text)
{
    juce::StringArray tokens;
    tokens.addTokens (text, " \t", "\"");
    // Runs of spaces leave empty tokens, which go here. Quotes are still on the tokens, so an
    // explicit "" survives as an empty argument.
    tokens.removeEmptyStrings();

    for (auto& token : tokens)
        token = token.unquoted();

    return CommandLineArguments (std::move (tokens));
}

int CommandLineArguments::getTestPort() const
{
    const juce::String option (testPortOption);
    int port = 0;
    int found = 0;

    for (const auto& argument : arguments)
    {
        if (! argument.startsWith (option))
            continue;

        // Counted before the value is checked, so a valid option beside a malformed one also gives
        // 0.
        ++found;
        const auto digits = argument.substring (option.length());

        // Five digits at most keep the number well inside an int; 99999 passes here and fails the
        // range check below.
        if (digits.isNotEmpty() && digits.length() <= 5 && digits.containsOnly ("0123456789"))
            port = digits.getIntValue();
    }

    return found == 1 && port >= 1 && port <= 65535 ? port : 0;
}

bool CommandLineArguments::asksForNoSplashScreen() const
{
    for (const auto& argument : arguments)
        if (argument.contains ("splash"))
            return true;

    return false;
}

juce::String CommandLineArguments::pathIn (const juce::String& argument)
{
    const auto path = argument.startsWithChar ('"') && argument.endsWithChar ('"') ? argument.unquoted() : argument;
    return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? path : juce::String();
}

bool CommandLineArguments::namesAPath() const
{
    for (const auto& argument : arguments)
        if (pathIn (argument).isNotEmpty())
            return true;

    return false;
}

juce::File CommandLineArguments::getFirstExistingFile() const
{
    for (const auto& argument : arguments)
    {
        const auto path = pathIn (argument);

        if (path.isEmpty())
            continue;

        const juce::File file (path);

        // A folder or a missing file does not end the search; the next argument is tried.
        if (file.existsAsFile())
            return file;
    }

    return {};
}
