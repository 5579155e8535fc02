#include "model/PluginSnapshot.h"

#include "app/ApplicationGlobals.h"
#include "app/ModalPrompts.h"
#include "model/PluginContainer.h"
#include "model/SnapshotListBase.h"

#include <limits>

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
    static const juce::Identifier parameters ("parameters");

    static juce::Identifier parameterKey (int index)   { return juce::Identifier ("P" + juce::String (index)); }
}

namespace PluginSnapshotHelpers
{
    /** The settings store's flag, or the default while there is no store. */
    bool readSetting (const juce::String& key, bool defaultValue)
    {
        return appProperties != nullptr ? appProperties->getBoolValue (key, defaultValue) : defaultValue;
    }

    bool isHeld (const juce::HashMap<int, bool>* heldParameters, int index)
    {
        return heldParameters != nullptr && heldParameters->contains (index) && (*heldParameters)[index];
    }

    /** Ids are non-negative 32-bit values, stored as 64-bit integers. */
    juce::int64 storedId (int id)   { return (juce::int64) (juce::uint32) id; }

    //==============================================================================
    /** Walks data in the juce::ValueTree binary format without building anything, so that a
        damaged file is refused before juce::ValueTree::readFromStream trusts its counts (which
        can ask for gigabytes or loop for billions of steps). Every count must fit into the bytes
        that are left, and nesting is limited. */
    class TreeDataChecker
    {
    public:
        explicit TreeDataChecker (const juce::MemoryBlock& block) noexcept
            : data (static_cast<const juce::uint8*> (block.getData())), size (block.getSize()) {}

        bool checkTree (int depth = 0)
        {
            if (depth > maxDepth || ! skipString (true))
                return false;

            int numProperties = 0;

            if (! readCount (numProperties) || (size_t) numProperties > remaining() / 2)
                return false;

            for (int i = 0; i < numProperties; ++i)
                if (! skipString (true) || ! skipVar (depth))
                    return false;

            int numChildren = 0;

            if (! readCount (numChildren) || (size_t) numChildren > remaining())
                return false;

            for (int i = 0; i < numChildren; ++i)
                if (! checkTree (depth + 1))
                    return false;

            return true;
        }

    private:
        static constexpr int maxDepth = 64;

        size_t remaining() const noexcept   { return size - position; }

        bool skip (size_t numBytes) noexcept
        {
            if (numBytes > remaining())
                return false;

            position += numBytes;
            return true;
        }

        bool skipString (bool mustHaveText) noexcept
        {
            const auto start = position;

            while (position < size)
                if (data[position++] == 0)
                    return ! mustHaveText || position - start > 1;

            return false;
        }

        /** As juce::InputStream::readCompressedInt, failing where that one would guess. */
        bool readCount (int& value) noexcept
        {
            if (remaining() < 1)
                return false;

            const auto sizeByte = data[position++];
            const int numBytes = sizeByte & 0x7f;

            if (numBytes > 4 || remaining() < (size_t) numBytes || (sizeByte & 0x80) != 0)
                return false;

            juce::uint32 number = 0;

            for (int i = 0; i < numBytes; ++i)
                number |= (juce::uint32) data[position++] << (8 * i);

            if (number > (juce::uint32) std::numeric_limits<int>::max())
                return false;

            value = (int) number;
            return true;
        }

        bool skipVar (int depth)
        {
            int numBytes = 0;

            if (! readCount (numBytes))
                return false;

            if (numBytes == 0)
                return true;

            if ((size_t) numBytes > remaining())
                return false;

            const auto marker = data[position++];

            switch (marker)
            {
                case 1:  return skip (4);                       // int
                case 6:                                          // int64
                case 4:  return skip (8);                       // double
                case 2:
                case 3:  return true;                           // bools
                case 7:                                          // array
                {
                    int count = 0;

                    if (depth > maxDepth || ! readCount (count) || (size_t) count > remaining())
                        return false;

                    for (int i = 0; i < count; ++i)
                        if (! skipVar (depth + 1))
                            return false;

                    return true;
                }
                default: return skip ((size_t) numBytes - 1);  // string, binary and the rest
            }
        }

        const juce::uint8* data;
        size_t size;
        size_t position = 0;
    };

    bool isWellFormedTreeData (const juce::MemoryBlock& block)
    {
        return TreeDataChecker (block).checkTree();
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
    if (askConfirmation && PluginSnapshotHelpers::readSetting ("PluginSnapshotConfirm", true)
         && ! ModalPrompts::showOkCancel ("Update Snapshot", "Do you want to update " + name + "?"))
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
         && ! PluginSnapshotHelpers::readSetting ("forceSnapshots", true))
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

    if (values.size() != n)
        values.resize (n);   // new entries are 0.0

    if (hasValues)
    {
        for (int i = 0; i < n; ++i)
        {
            auto* parameter = parameters.getUnchecked (i);

            if (PluginSnapshotHelpers::isHeld (heldParameters, i))
            {
                if (loadChunk)
                    parameter->setValue (remembered.contains (i) ? remembered[i] : 0.0f);
            }
            else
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

        if (parameter == nullptr || PluginSnapshotHelpers::isHeld (heldParameters, i))
            continue;

        const float current = parameter->getValue();
        const float target = (float) getValue (i);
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
    return juce::isPositiveAndBelow (index, values.size()) ? (double) values.getUnchecked (index) : 0.0;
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
    tree.setProperty (PluginSnapshotTree::chunkData, juce::var (chunkData), nullptr);

    juce::ValueTree parameters (PluginSnapshotTree::parameters);

    if (hasValues)
        for (int i = 0; i < values.size(); ++i)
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
    chunkData.reset();

    if (auto* block = tree.getProperty (PluginSnapshotTree::chunkData).getBinaryData())
        chunkData = *block;

    const auto parameters = tree.getChildWithName (PluginSnapshotTree::parameters);

    if (parameters.isValid())
    {
        const int m = parameters.getNumProperties();

        if (values.size() < m)
            values.resize (m);

        for (int i = 0; i < m; ++i)
            values.set (i, (float) (double) parameters.getProperty (PluginSnapshotTree::parameterKey (i), 0.0));

        if (m == 0)
            hasValues = false;
    }

    processorId = (int) (juce::int64) tree.getProperty (PluginSnapshotTree::snapshotIdTag, 0);

    if (readSnapshotId)
        snapshotId = (int) (juce::int64) tree.getProperty (PluginSnapshotTree::uId);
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
    juce::TemporaryFile temporary (file);

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
            return false;

        toValueTree().writeToStream (out);
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}

bool PluginSnapshot::loadFromFile (const juce::File& file)
{
    juce::FileInputStream in (file);

    if (! in.openedOk() || in.getTotalLength() > maxFileBytes)
        return false;

    juce::MemoryBlock data;

    if (in.readIntoMemoryBlock (data) != (size_t) in.getTotalLength() || ! PluginSnapshotHelpers::isWellFormedTreeData (data))
        return false;

    const auto tree = juce::ValueTree::readFromData (data.getData(), data.getSize());

    if (! tree.isValid() || ! tree.hasType (PluginSnapshotTree::type))
        return false;

    fromValueTree (tree, true);
    return true;
}
