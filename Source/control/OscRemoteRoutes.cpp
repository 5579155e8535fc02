/*
 * Routes an incoming OSC message to the handlers that act on it, by means of one static table.
 * dispatch builds a Request and runs the handlers of the rows that selectRoutes picks, at most one
 * from each stage. The table's argument rules are checked before a handler runs, and some handlers
 * rely on this when they read the first argument without testing the count. Handlers reach the
 * program through the model interface, the command manager or GlobalOscController, and answers go
 * out through the reply sender.
 */
#include "control/OscRemoteRoutes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "control/GlobalOscController.h"
#include "control/OscPacketParser.h"
#include "model/TempoRange.h"
#include "project/ApiController.h"

namespace OscRemoteHandlers
{
    // The program commands that step through the chains.
    constexpr juce::CommandID oscSelectNextChainCommand = 0x100803;
    constexpr juce::CommandID oscSelectPreviousChainCommand = 0x100804;

    // The true argument posts the command to the message loop, so the handler returns before the
    // command is performed. Without a command manager nothing happens.
    void invokeCommandAsynchronously (juce::ApplicationCommandManager* commands, juce::CommandID commandId)
    {
        if (commands != nullptr)
            commands->invokeDirectly (commandId, true);
    }

    /** A text argument within the length limit. */
    bool readName (const juce::OSCArgument& argument, juce::String& name)
    {
        // The type is tested first because getString is meant for string arguments only. On
        // failure name keeps its former content.
        if (! argument.isString() || argument.getString().length() > GlobalOscController::maxTextLength)
            return false;

        name = argument.getString();
        return true;
    }

    using Request = OscRemoteRoutes::Request;

    //==============================================================================
    void recallGlobalSnapshot (const Request& r)
    {
        if (r.api == nullptr)
            return;

        // The row's rule oneNumberOrText guarantees exactly one argument, so index 0 exists.
        const auto& argument = r.message[0];
        int index = 0;
        juce::String name;

        if (argument.isInt32())
        {
            if (argument.getInt32() >= 0)
                r.api->recallGlobalSnapshot (argument.getInt32());
        }
        else if (argument.isFloat32())
        {
            // The rounded value arrives in index, which is used only when the conversion reports
            // success. A negative result is dropped, like a negative int32 above.
            if (GlobalOscController::roundHalfToEven (argument.getFloat32(), index) && index >= 0)
                r.api->recallGlobalSnapshot (index);
        }
        else if (readName (argument, name))
        {
            r.api->recallGlobalSnapshotByName (name);
        }
    }

    void addGlobalSnapshot (const Request& r)
    {
        juce::String name;

        // Only a text that is too long ends the call here. With no argument, several, or a single
        // number, name stays empty and the snapshot is still requested.
        if (r.message.size() == 1 && r.message[0].isString() && ! readName (r.message[0], name))
            return;

        if (r.api != nullptr)
            r.api->newGlobalSnapshot (name);
    }

    void updateGlobalSnapshot (const Request& r)
    {
        if (r.api == nullptr)
            return;

        // A single text names the snapshot to update, and a text that is too long updates nothing
        // rather than falling back to the active one. Any other arguments mean the active
        // snapshot.
        if (r.message.size() == 1 && r.message[0].isString())
        {
            juce::String name;

            if (readName (r.message[0], name))
                r.api->updateGlobalSnapshot (name);
        }
        else
        {
            r.api->updateActiveGlobalSnapshot();
        }
    }

    void refreshGlobalSnapshots (const Request& r)
    {
        GlobalOscController::sendSnapshotNames (r.context, r.replySender);
    }

    /** Why a cue recall did not fire what it named, in the log and to the desk
        ("/CueLists/NotFound" with the reason). */
    void reportCueRecall (const Request& r, const juce::Result& outcome)
    {
        // Success is silent; only a failed result is logged and sent back.
        if (outcome.wasOk())
            return;

        juce::Logger::writeToLog ("OSC remote control: " + r.message.getAddressPattern().toString() + ": "
                                  + outcome.getErrorMessage());
        r.replySender.send (juce::OSCMessage ("/CueLists/NotFound", outcome.getErrorMessage()));
    }

    void recallCue (const Request& r)
    {
        if (r.api == nullptr)
            return;

        juce::String listText, cueText;

        // Two arguments are list then cue, and a single one is the cue alone. The flag passed to
        // argumentToText is false for the list and true for the cue, matching the error text that
        // allows float32 only for the cue.
        if (r.message.size() == 2)
        {
            if (GlobalOscController::argumentToText (r.message[0], false, listText)
                && GlobalOscController::argumentToText (r.message[1], true, cueText))
                reportCueRecall (r, r.api->recallCue (listText, cueText));
            else
                reportCueRecall (r, juce::Result::fail ("The list and cue numbers are int32 or string arguments (the cue's may be float32), "
                                                        "texts of at most " + juce::String (GlobalOscController::maxTextLength)
                                                        + " characters"));
        }
        else if (r.message.size() == 1)
        {
            if (GlobalOscController::argumentToText (r.message[0], true, cueText))
                reportCueRecall (r, r.api->recallCue (cueText));
            else
                reportCueRecall (r, juce::Result::fail ("The cue number is an int32, float32 or string argument"));
        }
        else if (r.message.size() == 0)
        {
            // Without arguments the model gets an empty cue text, and its result is reported like
            // the others.
            reportCueRecall (r, r.api->recallCue (juce::String()));
        }
        else
        {
            reportCueRecall (r, juce::Result::fail ("Takes at most two arguments: the list number and the cue number"));
        }
    }

    void recallViewSet (const Request& r)
    {
        int index = 0;

        if (r.message.size() == 1)
        {
            const auto& argument = r.message[0];

            // The rule numberWhenSingle has let only an int32 or a float32 through as a single
            // argument, so whatever is not an int32 can be read as a float.
            if (argument.isInt32())
                index = argument.getInt32();
            else if (! GlobalOscController::roundHalfToEven (argument.getFloat32(), index))
                return;
        }
        else
        {
            // With no argument, or with several, the index is taken from the address itself and
            // the arguments are ignored.
            index = GlobalOscController::trailingIntegerOf (r.address);
        }

        // One test covers all three sources of the index, so a negative one is dropped wherever it
        // came from.
        if (r.api != nullptr && index >= 0)
            r.api->recallViewSet (index);
    }

    void refreshViewSets (const Request& r)
    {
        GlobalOscController::sendViewSets (r.context, r.replySender);
    }

    void sendInitialState (const Request& r)
    {
        GlobalOscController::sendInitialState (r.context, r.replySender);
    }

    void selectNextChain (const Request& r)
    {
        invokeCommandAsynchronously (r.context.commandManager, oscSelectNextChainCommand);
    }

    void selectPreviousChain (const Request& r)
    {
        invokeCommandAsynchronously (r.context.commandManager, oscSelectPreviousChainCommand);
    }

    void selectChain (const Request& r)
    {
        // The row takes any arguments, so the count has to be checked here before message[0] is
        // read.
        if (r.message.size() == 0 || r.api == nullptr)
            return;

        const auto& argument = r.message[0];
        juce::String name;

        // Chains are numbered from 1 in the message and from 0 in the model: 1 selects chain 0. An
        // int32 below 1 falls through to readName, which refuses it because it is not a string.
        if (argument.isInt32() && argument.getInt32() >= 1)
            r.api->selectChain (argument.getInt32() - 1);
        else if (readName (argument, name))
            r.api->selectChainByName (name);
    }

    void runCommand (const Request& r)
    {
        // The full pattern is matched here, so wildcards work for commands, whereas the table
        // compares plain text. If a pattern fits several commands, only the first one runs.
        const auto index = OscPacketParser::findFirstMatch (r.message.getAddressPattern(), r.commandAddresses);

        // The position in commandAddresses is used as the index in the command manager, so both
        // must have the same order. getCommandForIndex gives null for an index out of range.
        if (index >= 0 && r.context.commandManager != nullptr)
            if (auto* command = r.context.commandManager->getCommandForIndex (index))
                invokeCommandAsynchronously (r.context.commandManager, command->commandID);
    }

    void answerStatusPoll (const Request& r)
    {
        GlobalOscController::sendProcessingLoad (r.context, r.replySender);
    }

    void setTempo (const Request& r)
    {
        if (r.api == nullptr)
            return;

        const auto& argument = r.message[0];
        // The rule oneNumber guarantees a single int32 or float32, so the second branch always has
        // a float to read.
        const auto bpm = argument.isInt32() ? (double) argument.getInt32() : (double) argument.getFloat32();

        if (TempoRange::contains (bpm))
            r.api->setTempo (bpm);
    }
}

//==============================================================================
const std::vector<OscRemoteRoutes::Route>& OscRemoteRoutes::getRoutes()
{
    using Rule = ArgumentRule;
    using namespace OscRemoteHandlers;

    // A row whose address text contains another row's text of the same stage comes first.
    static const std::vector<Route> routes {
        { 1, "/GlobalSnapshots/Recall",  Rule::oneNumberOrText,  Then::stop,      recallGlobalSnapshot },
        { 1, "/GlobalSnapshots/Add",     Rule::any,              Then::stop,      addGlobalSnapshot },
        { 1, "/GlobalSnapshots/Update",  Rule::any,              Then::stop,      updateGlobalSnapshot },
        { 1, "/GlobalSnapshots/Refresh", Rule::any,              Then::stop,      refreshGlobalSnapshots },
        { 1, "/Cue/Recall",              Rule::any,              Then::nextStage, recallCue },
        { 1, "/ViewSets/Recall",         Rule::numberWhenSingle, Then::stop,      recallViewSet },
        { 1, "/ViewSets/Refresh",        Rule::any,              Then::stop,      refreshViewSets },
        { 1, "/Init",                    Rule::any,              Then::nextStage, sendInitialState },
        { 1, "/Chains/Select/Next",      Rule::any,              Then::nextStage, selectNextChain },
        { 1, "/Chains/Select/Previous",  Rule::any,              Then::nextStage, selectPreviousChain },
        { 1, "/Chains/Select",           Rule::any,              Then::nextStage, selectChain },

        { 2, "/Command/",                Rule::any,              Then::stop,      runCommand },
        { 2, "/StatusPoll",              Rule::any,              Then::stop,      answerStatusPoll },
        { 2, "/Transport/Tempo",         Rule::oneNumber,        Then::stop,      setTempo },
    };

    // The table is built on the first call and not changed afterwards, so the indices that
    // selectRoutes returns stay valid in dispatch.
    return routes;
}

juce::String OscRemoteRoutes::addressOf (const juce::OSCMessage& message)
{
    // All trailing slashes go, not just one. A bare "/Command/" therefore becomes "/Command" and
    // no longer contains the text of the "/Command/" row.
    return message.getAddressPattern().toString().trimCharactersAtEnd ("/");
}

bool OscRemoteRoutes::argumentsPass (ArgumentRule rule, const juce::OSCMessage& message)
{
    // Each rule that looks at message[0] tests single first, so an empty message is never indexed.
    const auto single = message.size() == 1;
    const auto isNumber = [] (const juce::OSCArgument& a) { return a.isInt32() || a.isFloat32(); };

    switch (rule)
    {
        case ArgumentRule::any:              return true;
        case ArgumentRule::oneNumberOrText:  return single && (isNumber (message[0]) || message[0].isString());
        // Passes no argument or several as well as one number; only a single argument of another
        // type fails.
        case ArgumentRule::numberWhenSingle: return ! single || isNumber (message[0]);
        case ArgumentRule::oneNumber:        return single && isNumber (message[0]);
    }

    return false;
}

std::vector<int> OscRemoteRoutes::selectRoutes (const juce::OSCMessage& message)
{
    const auto address = addressOf (message);
    const auto& routes = getRoutes();
    std::vector<int> selected;

    for (size_t i = 0; i < routes.size();)
    {
        const auto stage = routes[i].stage;
        auto next = i;

        // Finds the end of the run of rows with the same stage. This needs the rows of a stage to
        // stand together in the table; a stage split in two would be treated as two stages.
        while (next < routes.size() && routes[next].stage == stage)
            ++next;

        for (auto row = i; row < next; ++row)
        {
            // The text may stand anywhere in the address. "/Command/Init" contains "/Init", so it
            // selects that row in stage 1 and then the "/Command/" row in stage 2.
            if (! address.contains (routes[row].addressText))
                continue;

            if (argumentsPass (routes[row].rule, message))
            {
                selected.push_back ((int) row);

                if (routes[row].then == Then::stop)
                    return selected;
            }

            // Reached whether or not the arguments passed: the first row with a matching address
            // uses up the stage. "/Chains/Select/Next" selects row 8 and never tries
            // "/Chains/Select" in row 10.
            break;
        }

        i = next;
    }

    return selected;
}

void OscRemoteRoutes::dispatch (const AppContext& context,
                                const juce::OSCMessage& message,
                                juce::OSCSender& replySender,
                                const juce::StringArray& commandAddresses)
{
    // Request holds references, so this string has to live until the last handler has returned.
    const auto address = addressOf (message);
    const Request request { message, address, replySender, commandAddresses, context.remoteApi, context };
    const auto& routes = getRoutes();

    // The rows are chosen before the first handler runs, so nothing a handler does can alter the
    // selection. A message that fits no row runs nothing.
    for (auto row : selectRoutes (message))
        routes[(size_t) row].handler (request);
}
