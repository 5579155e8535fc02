/*
 * Binds a row part to a chain through a weak pointer and turns the chain's listener calls into
 * updateState and updateLayout.
 */
#include "ui/routing/ChainUiCompBase.h"

#include "engine/ProcessorChain.h"

ChainUiCompBase::~ChainUiCompBase() = default;

void ChainUiCompBase::processorChanged (VnProcessorBase*)         { updateState(); }
void ChainUiCompBase::processorLayoutChanged (VnProcessorBase*)   { updateLayout(); }

void ChainUiCompBase::setChain (std::shared_ptr<ProcessorChain> newChain)
{
    auto held = boundChain.lock();

    // An empty newChain enters even when the old chain has already expired and held is null, so
    // its leftover registration is dropped too.
    if (held != newChain || newChain == nullptr)
    {
        if (held != nullptr)
            chainDetached (held);

        chainEvents.reset();
        boundChain = newChain;

        if (newChain != nullptr)
            chainEvents.emplace (*newChain, static_cast<vnProcessorListener&> (*this),
                                 &VnProcessorBase::addProcessorListener, &VnProcessorBase::removeProcessorListener);
    }

    updateLayout();
    updateState();
}
