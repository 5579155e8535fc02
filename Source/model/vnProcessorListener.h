#pragma once

class VnProcessorBase;

/** Observes one processor: its switches, gains, name, channel layout and, for chains and
    plug-in containers, what they hold.

    Register with VnProcessorBase::addProcessorListener and leave with
    VnProcessorBase::removeProcessorListener. Every call arrives synchronously on the message
    thread, last registered listener first; a listener may remove itself during a call.
*/
class vnProcessorListener
{
public:
    /** The codes that processorStructureChanged passes. */
    enum StructureChange
    {
        pluginInstanceReplaced = 0,  /**< a plug-in container's hosted instance was replaced or
                                          reloaded; its parameters and layout were refreshed */
        pluginReceivedFromChain = 1, /**< a chain received a plug-in moved or copied from another chain */
        pluginInsertedOrMoved   = 2, /**< a plug-in was inserted into a chain or moved within it */
        chainRestoredOrMoved    = 3  /**< a chain's plug-ins and snapshot list were restored from a
                                          stored tree, or the chain moved among the chains */
    };

    virtual ~vnProcessorListener() = default;

    /** After every change of state, gain, name, listen flag or MIDI channel selection, and after
        changes inside chains and plug-in containers. Setters send this one before the more
        specific call of the same change. */
    virtual void processorChanged (VnProcessorBase* processor) = 0;

    /** A chain or plug-in container changed what it holds; changeCode is a StructureChange. */
    virtual void processorStructureChanged (VnProcessorBase*, int /*changeCode*/) {}

    /** The channel counts or the bus layout changed. */
    virtual void processorLayoutChanged (VnProcessorBase*) {}

    /** The processor was renamed (with notification). */
    virtual void processorNameChanged (VnProcessorBase*) {}

    /** Enable, bypass, audio mute, MIDI mute, isolate, listen or a chain's muted-by-solo mark changed. */
    virtual void processorStateChanged (VnProcessorBase*) {}

    /** The input or output gain changed. */
    virtual void processorGainChanged (VnProcessorBase*) {}
};
