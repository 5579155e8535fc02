/*
 * Keeps a chain's delay line and its reported latency in step with the delay mode, the time-align
 * group and the plug-ins. In the time-align mode the chain does not choose its own delay: it asks
 * the chain manager, which compares the stored plug-in sums of the group and hands each member its
 * delay through setAdcDelaySamples. Mode, group and sum must therefore be stored before an
 * alignment is requested.
 */
#include "engine/ChainLatency.h"

#include "engine/ChainManager.h"
#include "engine/ProcessorChain.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/ProcessorManager.h"

#include <cmath>
#include <limits>

namespace
{
    /** Milliseconds at a rate as whole samples, nearest, within the int range. */
    int millisecondsToSamples (float milliseconds, double sampleRate) noexcept
    {
        const auto samples = (double) milliseconds / 1000.0 * sampleRate;

        if (! std::isfinite (samples))
            return 0;

        // Limited while still a double, because the value may lie beyond the int range. A negative
        // time becomes 0, and 10 ms at 48000 Hz become 480 samples.
        return juce::roundToInt (juce::jlimit (0.0, (double) std::numeric_limits<int>::max() / 2, samples));
    }

    ChainManager* chainManagerOf (DataModule* model)
    {
        if (model != nullptr)
            if (auto* processors = model->getProcessorManager())
                return processors->getChainManager();

        return nullptr;
    }
}

//==============================================================================
ChainLatency::ChainLatency (ProcessorChain& owner) noexcept
    : chain (owner)
{
}

ChainLatency::~ChainLatency() = default;

//==============================================================================
void ChainLatency::prepare (double sampleRate, int numChannels)
{
    // Every channel of the work buffer runs through the line, so all of them are delayed alike.
    if (delayLine.getNumChannels() != numChannels)
        delayLine.setNumChannels (numChannels);

    delayLine.prepare (sampleRate, delayLine.getDelay(), 1.0f);

    // The manual delay is a time: at another rate it is another number of samples.
    if (delayMode == ProcessorChain::manualDelay)
        delayLine.setDelay (millisecondsToSamples (manualDelayMs, sampleRate));
}

void ChainLatency::setNumChannels (int numChannels)
{
    delayLine.setNumChannels (numChannels);
}

void ChainLatency::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (delayEnabled.load())
        delayLine.process (buffer);
}

//==============================================================================
void ChainLatency::setDelayMode (int newMode)
{
    const auto oldMode = delayMode;
    // Stored before the old group is aligned, so that a chain leaving the mode no longer counts.
    // If it had 100 samples of plug-in latency and the other member 40, the other's delay drops
    // from 60 to 0.
    delayMode = newMode;

    // The old group loses a member.
    if (oldMode == ProcessorChain::timeAlignGroup)
        requestAdcAlignment();

    switch (newMode)
    {
        case ProcessorChain::noDelay:
            setDelayEnabled (false);
            updateReportedLatency();
            break;

        case ProcessorChain::timeAlignGroup:
            requestAdcAlignment();
            setDelayEnabled (true);
            break;

        case ProcessorChain::manualDelay:
            // Applies the remembered time again, because the line may still hold the delay of a
            // time-align group.
            setManualDelayMs (manualDelayMs);
            setDelayEnabled (true);
            break;

        default:
            break;
    }

    chain.notifyProcessorChanged();
}

void ChainLatency::setDelayEnabled (bool shouldBeEnabled)
{
    delayEnabled = shouldBeEnabled;
    updatePluginLatency();
    chain.notifyProcessorChanged();
}

void ChainLatency::setManualDelayMs (float milliseconds)
{
    // NaN or infinity is refused and the previous time stays.
    if (! std::isfinite (milliseconds))
        return;

    manualDelayMs = milliseconds;

    // In the other modes the time is only remembered; it reaches the line when the manual mode is
    // entered.
    if (delayMode == ProcessorChain::manualDelay)
    {
        delayLine.setDelay (millisecondsToSamples (milliseconds, chain.getSampleRate()));
        updateReportedLatency();
    }

    chain.notifyProcessorChanged();
}

void ChainLatency::setAdcGroup (int newGroup)
{
    const auto oldGroup = adcGroup;
    adcGroup = newGroup;

    // The new group is already stored, so the old one is aligned without this chain; the new group
    // follows below if the mode calls for it.
    realignGroup (oldGroup);

    if (delayMode == ProcessorChain::timeAlignGroup)
        requestAdcAlignment();

    chain.notifyProcessorChanged();
}

void ChainLatency::setAdcDelaySamples (int numSamples)
{
    if (delayMode != ProcessorChain::timeAlignGroup)
        return;

    delayLine.setDelay (numSamples);
    updateReportedLatency();
    chain.notifyProcessorChanged();
}

void ChainLatency::updatePluginLatency()
{
    int sum = 0;

    // Bypassed plug-ins count (their latency stays), switched-off ones do not.
    for (auto& container : chain.getPlugins())
        if (container->isProcessingEnabled())
            sum += container->getPluginLatencySamples();

    // Has to be stored before the alignment request below, which works from the stored sums.
    pluginLatencySum = sum;
    updateReportedLatency();

    if (delayMode == ProcessorChain::timeAlignGroup)
        requestAdcAlignment();

    chain.notifyProcessorChanged();
}

void ChainLatency::updateReportedLatency()
{
    // A line that is switched off keeps its delay value, so the mode decides whether it counts:
    // 100 samples of plug-ins and a line at 60 report 160, but 100 in the no-delay mode.
    chain.setLatencySamples (pluginLatencySum + (delayMode != ProcessorChain::noDelay ? delayLine.getDelay() : 0));
}

void ChainLatency::requestAdcAlignment()
{
    realignGroup (adcGroup);
}

void ChainLatency::realignGroup (int group)
{
    // A chain without a model or chain manager has no group to line up with, and the request does
    // nothing.
    if (auto* chains = chainManagerOf (chain.getDataModule()))
        chains->alignAdcGroup (group);
}

float ChainLatency::getLatencyMs() const
{
    const auto rate = chain.getSampleRate();
    return rate > 0.0 ? (float) ((double) chain.getLatencySamples() / rate * 1000.0) : 0.0f;
}
