#include "model/PluginSnapshot.h"

#include "services/ModalPrompts.h"
#include "model/DataModule.h"
#include "model/PluginContainer.h"
#include "model/SnapshotListBase.h"
#include "storage/StoredFileReader.h"
#include "storage/StoredFileWriter.h"

#include <cmath>
#include <limits>
#include "storage/StoredNumber.h"

namespace PluginSnapshotTree
{
    static const juce::Identifier type ("PluginSnapshot");
    static const juce::Identifier name ("name");
    static const juce::Identifier uId ("uId");
    static const juce::Identifier updateTime ("updateTime");
    static const juce::Identifier pluginTypeId ("pluginTypeId");
    static const juce::Identifier loadedPreset ("loadedPreset");
    static const juce::Identifier snapshotIdTag ("SnapshotIdTag");
    static const juce::Identifier chunkData ("chunkData");
    static const juce::Identifier chunkHash ("chunkHash");
    static const juce::Identifier parameters ("parameters");

    static juce::Identifier parameterKey (int index)   { return juce::Identifier ("P" + juce::String (index)); }
}

namespace PluginSnapshotHelpers
{
    /** The flag in the settings store of the processor's model, or the default without one. */
    bool readSetting (const VnProcessorBase* processor, const juce::String& key, bool defaultValue)
    {
        auto* model = processor != nullptr ? processor->getDataModule() : nullptr;
        auto* settings = model != nullptr ? model->getSettings() : nullptr;
        return settings != nullptr ? settings->getBoolValue (key, defaultValue) : defaultValue;
    }

    bool isHeld (const juce::HashMap<int, bool>* heldParameters, int index)
    {
        return heldParameters != nullptr && heldParameters->contains (index) && (*heldParameters)[index];
    }

    /** Ids are non-negative 32-bit values, stored as 64-bit integers. */
    juce::int64 storedId (int id)   { return (juce::int64) (juce::uint32) id; }

    /** The parameter index a key "P<index>" names, or -1 for any other key. */
    int parameterIndexOf (const juce::Identifier& key)
    {
        const auto text = key.toString();

        if (text.length() < 2 || text.length() > 6 || text[0] != 'P' || ! text.substring (1).containsOnly ("0123456789")
             || (text.length() > 2 && text[1] == '0'))
            return -1;

        const auto index = text.substring (1).getIntValue();
        return index < PluginSnapshot::maxStoredParameters ? index : -1;
    }

    /** A stored value as it may reach a plug-in: clamped to 0..1; NaN (no value) when the
        stored one is not a finite number. */
    float storedParameterValue (const juce::var& stored)
    {
        constexpr auto none = std::numeric_limits<float>::quiet_NaN();
        double value = 0.0;

        if (stored.isString())
        {
            // Trees read from XML hold every value as text: only a whole number text counts.
            const auto text = stored.toString().trim();
            auto p = text.getCharPointer();
            const auto start = p;
            value = juce::CharacterFunctions::readDoubleValue (p);

            if (p == start || ! p.isEmpty())
                return none;
        }
        else if (stored.isDouble() || stored.isInt() || stored.isInt64() || stored.isBool())
        {
            value = (double) stored;
        }
        else
        {
            return none;
        }

        if (! std::isfinite (value))
            return none;

        return (float) juce::jlimit (0.0, 1.0, value);
    }

    bool hasStoredValue (float value) noexcept   { return ! std::isnan (value); }

    /** Puts the chunk into a snapshot tree, with its check when there is a chunk. */
    void writeChunk (juce::ValueTree& tree, const juce::MemoryBlock& chunk)
    {
        tree.setProperty (PluginSnapshotTree::chunkData, juce::var (chunk), nullptr);

        if (chunk.isEmpty())
            tree.removeProperty (PluginSnapshotTree::chunkHash, nullptr);
        else
            tree.setProperty (PluginSnapshotTree::chunkHash, PluginSnapshot::hashOfChunk (chunk), nullptr);
    }
}

PluginSnapshot::PluginSnapshot() = default;
PluginSnapshot::~PluginSnapshot() = default;

PluginContainer* PluginSnapshot::asPluginContainer (VnProcessorBase* processor) noexcept
{
    return dynamic_cast<PluginContainer*> (processor);
}

//==============================================================================
void PluginSnapshot::updateValidity (VnProcessorBase* processor)
{
    valid = processor != nullptr && processor->getPluginIdentifier() == pluginTypeId;
}

bool PluginSnapshot::store (VnProcessorBase* processor, bool askConfirmation, bool notify)
{
    if (askConfirmation && PluginSnapshotHelpers::readSetting (processor, "PluginSnapshotConfirm", true)
         && ! ModalPrompts::showOkCancel ({ static_cast<SnapshotBase*> (this), processor }, "Update Snapshot", "Do you want to update " + name + "?"))
        return false;

    auto* container = asPluginContainer (processor);

    if (container == nullptr)
        return false;

    pluginTypeId = container->getPluginIdentifier();
    processorId = container->getProcessorId();
    valid = true;
    updateTime = juce::Time::getCurrentTime();

    chunkData.reset();
    container->getStateInformation (chunkData);

    const auto& parameters = container->getPluginParameters();
    values.resize (parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
        values.set (i, parameters.getUnchecked (i)->getValue());

    if (container->getNumPrograms() > 0)
        loadedPreset = container->getCurrentProgram();

    if (notify)
        sendChangeMessage();

    hasValues = true;
    return true;
}

void PluginSnapshot::recall (VnProcessorBase* processor, bool loadChunk, const juce::HashMap<int, bool>* heldParameters)
{
    auto* container = asPluginContainer (processor);

    if (container == nullptr || container->isIsolated())
        return;

    if (! isSamePluginIdentifier (pluginTypeId, container->getPluginIdentifier())
         && ! PluginSnapshotHelpers::readSetting (processor, "forceSnapshots", true))
        return;

    const auto parameters = container->getPluginParameters();
    const int n = parameters.size();

    juce::HashMap<int, float> remembered;

    if (loadChunk)
    {
        for (int i = 0; i < n; ++i)
            if (PluginSnapshotHelpers::isHeld (heldParameters, i))
                remembered.set (i, parameters.getUnchecked (i)->getValue());

        // An empty chunk would reset some plug-ins to nothing: only a stored state is restored.
        if (! chunkData.isEmpty())
            container->setStateInformation (chunkData.getData(), (int) chunkData.getSize());
    }

    // A parameter without a stored value (beyond the stored ones, or stored as none) keeps its
    // own value; the stored values stay as they are for a later recall.
    if (hasValues)
    {
        for (int i = 0; i < n; ++i)
        {
            auto* parameter = parameters.getUnchecked (i);

            if (PluginSnapshotHelpers::isHeld (heldParameters, i))
            {
                if (loadChunk && remembered.contains (i))
                    parameter->setValue (remembered[i]);
            }
            else if (i < values.size() && PluginSnapshotHelpers::hasStoredValue (values.getUnchecked (i)))
            {
                parameter->setValue (values.getUnchecked (i));
            }
        }
    }

    if (auto* list = container->getSnapshotList())
        list->setActiveSnapshot (this);
}

void PluginSnapshot::applyParameterSteps (VnProcessorBase* processor, juce::Array<float> steps,
                                          const juce::HashMap<int, bool>* heldParameters)
{
    auto* container = asPluginContainer (processor);

    if (container == nullptr)
        return;

    const auto& parameters = container->getPluginParameters();

    for (int i = 0; i < steps.size(); ++i)
    {
        auto* parameter = parameters[i];

        // A parameter beyond the stored ones has no value to fade to and keeps its own.
        if (parameter == nullptr || i >= values.size() || PluginSnapshotHelpers::isHeld (heldParameters, i))
            continue;

        const float target = (float) getValue (i);

        if (! PluginSnapshotHelpers::hasStoredValue (target) || ! std::isfinite (steps.getUnchecked (i)))
            continue;

        const float current = parameter->getValue();
        float next = current + steps.getUnchecked (i);

        // A parameter that reached its stored value stays there: a tick after the last step of
        // a fade must not push it past.
        if (current > target)
            next = juce::jmax (next, target);
        else if (current < target)
            next = juce::jmin (next, target);
        else
            next = current;

        if (next < current || next > current)
            parameter->setValue (next);
    }
}

double PluginSnapshot::getValue (int index) const
{
    return juce::isPositiveAndBelow (index, values.size()) ? (double) values.getUnchecked (index) : 0.0;   // NaN: none
}

//==============================================================================
juce::ValueTree PluginSnapshot::toValueTree() const
{
    juce::ValueTree tree (PluginSnapshotTree::type);
    tree.setProperty (PluginSnapshotTree::name, name, nullptr);
    tree.setProperty (PluginSnapshotTree::uId, PluginSnapshotHelpers::storedId (snapshotId), nullptr);
    tree.setProperty (PluginSnapshotTree::updateTime, updateTime.toMilliseconds(), nullptr);
    tree.setProperty (PluginSnapshotTree::pluginTypeId, pluginTypeId, nullptr);
    tree.setProperty (PluginSnapshotTree::loadedPreset, (int) loadedPreset, nullptr);
    tree.setProperty (PluginSnapshotTree::snapshotIdTag, PluginSnapshotHelpers::storedId (processorId), nullptr);
    PluginSnapshotHelpers::writeChunk (tree, chunkData);

    juce::ValueTree parameters (PluginSnapshotTree::parameters);

    if (hasValues)
        for (int i = 0; i < values.size(); ++i)
            if (PluginSnapshotHelpers::hasStoredValue (values.getUnchecked (i)))
                parameters.setProperty (PluginSnapshotTree::parameterKey (i), (double) values.getUnchecked (i), nullptr);

    tree.appendChild (parameters, nullptr);
    return tree;
}

void PluginSnapshot::fromValueTree (juce::ValueTree tree, bool readSnapshotId)
{
    if (! tree.isValid() || ! tree.hasType (PluginSnapshotTree::type))
        return;

    name = tree.getProperty (PluginSnapshotTree::name).toString();
    updateTime = juce::Time (tree.getProperty (PluginSnapshotTree::updateTime).toString().getLargeIntValue());
    pluginTypeId = tree.getProperty (PluginSnapshotTree::pluginTypeId).toString();
    loadedPreset = (int) tree.getProperty (PluginSnapshotTree::loadedPreset, 0);

    // A hand-made tree may hold no chunk, or a chunk that is not binary: both read as empty.
    // A chunk whose stored check does not match was damaged after it was written: it is not
    // handed to a plug-in. A tree without a check (written before chunks had one) is trusted.
    chunkData.reset();

    if (auto* block = tree.getProperty (PluginSnapshotTree::chunkData).getBinaryData())
    {
        if (! tree.hasProperty (PluginSnapshotTree::chunkHash)
             || tree.getProperty (PluginSnapshotTree::chunkHash).toString() == PluginSnapshot::hashOfChunk (*block))
            chunkData = *block;
        else
            juce::Logger::writeToLog ("The plug-in state in snapshot " + name.quoted() + " is damaged and was not used.");
    }

    // The values come from a file: a key that is not "P<index>" is ignored, a value that is not
    // a finite number is dropped (its parameter is left alone on recall), the rest is clamped to
    // 0..1. Without any value the snapshot leaves every parameter alone.
    const auto parameters = tree.getChildWithName (PluginSnapshotTree::parameters);
    values.clearQuick();

    for (int i = 0; i < parameters.getNumProperties(); ++i)
    {
        const auto key = parameters.getPropertyName (i);
        const auto index = PluginSnapshotHelpers::parameterIndexOf (key);

        if (index < 0)
            continue;

        while (values.size() <= index)
            values.add (std::numeric_limits<float>::quiet_NaN());

        values.set (index, PluginSnapshotHelpers::storedParameterValue (parameters.getProperty (key)));
    }

    // Trailing parameters without a value are not stored at all, like those past the end.
    while (! values.isEmpty() && ! PluginSnapshotHelpers::hasStoredValue (values.getLast()))
        values.removeLast();

    hasValues = ! values.isEmpty();

    processorId = StoredNumber::readId32 (tree.getProperty (PluginSnapshotTree::snapshotIdTag, 0), 0);

    if (readSnapshotId)
        snapshotId = StoredNumber::readId32 (tree.getProperty (PluginSnapshotTree::uId), 0);
}

juce::String PluginSnapshot::hashOfChunk (const juce::MemoryBlock& chunk)
{
    auto hash = (juce::uint64) 14695981039346656037ull;   // 64-bit FNV-1a

    for (size_t i = 0; i < chunk.getSize(); ++i)
    {
        hash ^= (juce::uint8) chunk[i];
        hash *= (juce::uint64) 1099511628211ull;
    }

    return juce::String::toHexString ((juce::int64) hash).paddedLeft ('0', 16);
}

juce::ValueTree PluginSnapshot::withChunkAndProcessorId (const juce::ValueTree& stored, const juce::MemoryBlock& chunk, int id)
{
    auto tree = stored.createCopy();
    const auto* storedChunk = tree.getProperty (PluginSnapshotTree::chunkData).getBinaryData();

    if (storedChunk != nullptr ? *storedChunk != chunk : ! chunk.isEmpty())
        PluginSnapshotHelpers::writeChunk (tree, chunk);

    if (StoredNumber::readId32 (tree.getProperty (PluginSnapshotTree::snapshotIdTag, 0), 0) != id)
        tree.setProperty (PluginSnapshotTree::snapshotIdTag, PluginSnapshotHelpers::storedId (id), nullptr);

    return tree;
}

void PluginSnapshot::copyFrom (const PluginSnapshot& source, bool keepOwnId)
{
    chunkData = source.chunkData;
    values = source.values;
    name = source.name;
    updateTime = source.updateTime;
    pluginTypeId = source.pluginTypeId;
    loadedPreset = source.loadedPreset;

    // A copy of a snapshot without parameter values has none either: it would otherwise set
    // every parameter of the plug-in to 0 when recalled.
    hasValues = source.hasValues;

    if (! keepOwnId)
        snapshotId = source.snapshotId;
}

//==============================================================================
bool PluginSnapshot::saveToFile (const juce::File& file) const
{
    // Written beside the target and moved over it only when complete: a failed write (a full
    // disk, a folder that cannot be written) leaves the old file as it was.
    return StoredFileWriter::writeTree (file, toValueTree()).wasOk();
}

bool PluginSnapshot::loadFromFile (const juce::File& file)
{
    TreeDataReader::Limits limits;
    limits.maxBytes = maxFileBytes;
    juce::String error;
    const auto tree = StoredFileReader::readTree (file, error, limits);

    if (! tree.isValid() || ! tree.hasType (PluginSnapshotTree::type))
        return false;

    fromValueTree (tree, true);
    return true;
}
