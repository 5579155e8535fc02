// The processor observer interfaces: what a listener that implements only the required slot
// receives through the interface (the senders are tested with the processors).
#include <gtest/gtest.h>

#include "model/ProcessorAddRemoveListener.h"
#include "model/vnProcessorListener.h"

#include <type_traits>
#include <vector>

// Checks at compile time that both observer interfaces are abstract and have virtual destructors,
// then at run time that their optional slots have callable defaults. Each minimal listener
// overrides one slot and records what reaches it. The calls go through base references, so the
// interface's own dispatch is exercised, and afterwards each vector must hold just the one call to
// the required slot.
static_assert (std::is_abstract_v<vnProcessorListener>);
static_assert (std::is_abstract_v<ProcessorAddRemoveListener>);
static_assert (std::has_virtual_destructor_v<vnProcessorListener>);
static_assert (std::has_virtual_destructor_v<ProcessorAddRemoveListener>);
// Pins the numeric values, so renumbering one of these constants stops the build.
static_assert (vnProcessorListener::pluginInstanceReplaced == 0 && vnProcessorListener::pluginReceivedFromChain == 1
               && vnProcessorListener::pluginInsertedOrMoved == 2 && vnProcessorListener::chainRestoredOrMoved == 3);

namespace
{
    struct MinimalProcessorListener final : public vnProcessorListener
    {
        void processorChanged (VnProcessorBase* p) override { changed.push_back (p); }
        std::vector<VnProcessorBase*> changed;
    };

    struct MinimalAddRemoveListener final : public ProcessorAddRemoveListener
    {
        void processorAdded (std::shared_ptr<VnProcessorBase> p) override { added.push_back (p.get()); }
        std::vector<VnProcessorBase*> added;
    };
}

TEST (ProcessorListener, OnlyTheRequiredSlotNeedsAnImplementation)
{
    // Only a recognisable value: no object exists at this address, so nothing called below may
    // dereference it.
    auto* const someProcessor = reinterpret_cast<VnProcessorBase*> (0x1000);

    MinimalProcessorListener processorListener;
    vnProcessorListener& asProcessorListener = processorListener;
    asProcessorListener.processorStructureChanged (someProcessor, vnProcessorListener::pluginInsertedOrMoved);
    asProcessorListener.processorLayoutChanged (someProcessor);
    asProcessorListener.processorNameChanged (someProcessor);
    asProcessorListener.processorStateChanged (someProcessor);
    asProcessorListener.processorGainChanged (someProcessor);
    asProcessorListener.processorChanged (someProcessor);
    EXPECT_EQ (processorListener.changed, std::vector<VnProcessorBase*> { someProcessor });

    MinimalAddRemoveListener addRemoveListener;
    ProcessorAddRemoveListener& asAddRemoveListener = addRemoveListener;
    asAddRemoveListener.newProcessorCreated (123456u);
    asAddRemoveListener.newChainCreated (654321u);
    asAddRemoveListener.processorRemoved (someProcessor);
    // A null pointer is enough: the override only calls get(), and the recorded null still shows
    // that the call arrived.
    asAddRemoveListener.processorAdded (nullptr);
    EXPECT_EQ (addRemoveListener.added, std::vector<VnProcessorBase*> { nullptr });
}
