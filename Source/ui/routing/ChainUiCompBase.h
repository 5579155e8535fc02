#pragma once

#include "services/ScopedListener.h"
#include "model/vnProcessorListener.h"

#include <memory>
#include <optional>

class ProcessorChain;

/** The base of the chain view's row parts (the row, its head box and its plug-in row): binds a
    component to one chain and listens to it.

    The chain is held by weak pointer, as every view holds its model objects: a chain removed
    while a row still shows it goes at once, and the row shows its empty state until it is bound
    again. The registration on the chain follows the binding.

    Message thread only.
*/
class ChainUiCompBase : public vnProcessorListener
{
public:
    ChainUiCompBase() = default;
    ~ChainUiCompBase() override;

    void processorChanged (VnProcessorBase*) override;
    void processorLayoutChanged (VnProcessorBase*) override;

    /** Called with the chain that is being replaced, before this part stops listening to it. */
    virtual void chainDetached (std::shared_ptr<ProcessorChain> oldChain) = 0;

    /** Rebuilds what depends on the chain's structure and channel layout. */
    virtual void updateLayout() = 0;

    /** Refreshes what shows the chain's switches and values. */
    virtual void updateState() = 0;

    /** Binds the chain (empty unbinds); then, also for the chain already held, updateLayout and
        updateState. */
    void setChain (std::shared_ptr<ProcessorChain> newChain);

    /** The chain shown; empty when none is bound or it is gone. */
    std::shared_ptr<ProcessorChain> getChainPtr() const   { return boundChain.lock(); }

private:
    std::weak_ptr<ProcessorChain> boundChain;
    std::optional<ScopedListener<VnProcessorBase, vnProcessorListener, juce::WeakReference<VnProcessorBase>>> chainEvents;   // last: goes first
};
