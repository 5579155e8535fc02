#pragma once

#include <juce_osc/juce_osc.h>

#include <vector>

#include "services/AppContext.h"

/** The remote-control dispatcher's table: every address the OSC remote control answers, with
    the arguments it takes and what it does, in the order the dispatcher tries them.

    The rows fall into two stages. In each stage the first row whose address text is contained
    in the message's address (a trailing '/' removed) is the stage's row; the others of that
    stage are not tried. When the message's arguments pass the row's rule, its handler runs;
    the row then either ends the dispatch or lets the next stage try the message too. A message
    whose arguments fail the rule goes on to the next stage without running the handler.

    Handlers check the values themselves (indices, lengths, tempos) and do nothing with a bad
    one. Without a model interface they do nothing, except the program commands.

    Message thread only.
*/
class OscRemoteRoutes final
{
public:
    /** Which arguments a row takes; any other message goes on to the next stage. */
    enum class ArgumentRule
    {
        any,                /**< every message */
        oneNumberOrText,    /**< exactly one int32, float32 or string */
        numberWhenSingle,   /**< exactly one argument that is an int32 or float32, or not exactly one */
        oneNumber           /**< exactly one int32 or float32 */
    };

    /** What follows a row whose handler ran. */
    enum class Then
    {
        stop,               /**< the dispatch ends */
        nextStage           /**< the next stage tries the message too */
    };

    /** What a handler gets: the message, its address without a trailing '/', where replies go,
        the "/Command/" addresses in the command manager's order, the model interface (the
        context's, may be null) and the context with the command manager. */
    struct Request
    {
        const juce::OSCMessage& message;
        const juce::String& address;
        juce::OSCSender& replySender;
        const juce::StringArray& commandAddresses;
        ApiController* api;
        const AppContext& context;
    };

    using Handler = void (*) (const Request&);

    struct Route
    {
        int stage;
        const char* addressText;
        ArgumentRule rule;
        Then then;
        Handler handler;
    };

    /** The table, in the order it is walked (stage by stage). */
    static const std::vector<Route>& getRoutes();

    /** The rows whose handlers the message runs, in order, as indices into getRoutes(). */
    static std::vector<int> selectRoutes (const juce::OSCMessage& message);

    /** Runs the handlers of selectRoutes. */
    static void dispatch (const AppContext& context,
                          const juce::OSCMessage& message,
                          juce::OSCSender& replySender,
                          const juce::StringArray& commandAddresses);

    static bool argumentsPass (ArgumentRule rule, const juce::OSCMessage& message);

    /** The address the rows are matched against: the message's, without a trailing '/'. */
    static juce::String addressOf (const juce::OSCMessage& message);

private:
    OscRemoteRoutes() = delete;
};
