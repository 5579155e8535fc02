/*
 * Turns the text of a key file into the bytes that key the MACs, and writes such files. Both
 * writers, save and createNew, store plain text, so on reading only the form of that text decides
 * whether getMacKey passes it through or stretches it. No state is kept between calls: loadMacKey
 * reads the file again each time and repeats the derivation for a typed key.
 */
#include "project/RedundancyKey.h"

#include "storage/OwnerOnlyFile.h"
#include "services/SettingsStore.h"
#include "project/SecureRandom.h"
#include "project/HmacSha256.h"
#include "storage/RegularFileReader.h"

// Fixed, and the same on every machine, so that two peers derive the same key without a word
// between them; it keeps tables built for other uses of PBKDF2 useless here.
const char* const RedundancyKey::kdfSalt = "Velunor 2 redundancy pair key, PBKDF2-HMAC-SHA256";

juce::File RedundancyKey::getDefaultFile()
{
    return getAppDataFile ("RedundancyKey");
}

juce::MemoryBlock RedundancyKey::load (const juce::File& file, juce::String& problem)
{
    // Cleared first, so that after a successful load no message from an earlier call is left.
    problem.clear();
    juce::MemoryBlock bytes;
    const auto result = RegularFileReader::read (file, maxFileBytes, bytes);

    if (result.status == RegularFileReader::Status::missing)
    {
        problem = "no redundancy key: the file " + file.getFullPathName() + " is missing (the same key file must be on both machines)";
        return {};
    }

    if (! result.wasOk())
    {
        problem = "the redundancy key file cannot be used: " + result.message;
        return {};
    }

    // Left readable by others (copied over with other rights), it is made private again.
    OwnerOnlyFile::restrictToOwner (file);

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()).trim();

    // Counts characters, not bytes: 16 two-byte letters pass and give a 32-byte block.
    if (text.length() < minCharacters)
    {
        problem = "the redundancy key in " + file.getFullPathName() + " is shorter than "
                + juce::String (minCharacters) + " characters";
        return {};
    }

    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

bool RedundancyKey::isGenerated (const juce::MemoryBlock& keyText)
{
    // The form must match exactly: a single upper-case digit makes the text count as typed, and
    // the derived key then differs.
    if (keyText.getSize() != 64)
        return false;

    for (size_t i = 0; i < keyText.getSize(); ++i)
    {
        const auto c = keyText[i];

        if (! ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }

    return true;
}

juce::MemoryBlock RedundancyKey::getMacKey (const juce::MemoryBlock& keyText)
{
    // An empty block stays empty, so a failed load still shows as no key after loadMacKey instead
    // of becoming derived bytes.
    if (keyText.isEmpty() || isGenerated (keyText))
        return keyText;

    return HmacSha256::pbkdf2 (keyText, { kdfSalt, std::strlen (kdfSalt) }, kdfIterations, HmacSha256::macBytes);
}

juce::MemoryBlock RedundancyKey::loadMacKey (const juce::File& file, juce::String& problem)
{
    return getMacKey (load (file, problem));
}

RedundancyKey::SaveResult RedundancyKey::save (const juce::File& file, const juce::String& typedKey)
{
    const auto text = typedKey.trim();

    if (text.length() < minCharacters)
        return SaveResult::tooShort;

    return OwnerOnlyFile::write (file, text) ? SaveResult::saved : SaveResult::notWritten;
}

bool RedundancyKey::createNew (const juce::File& file, juce::String& problem)
{
    problem.clear();
    juce::MemoryBlock random (32, true);

    // Failing here leaves the file untouched, so a key already in it survives.
    if (! SecureRandom::fill (random.getData(), random.getSize()))
    {
        problem = "the system has no secure random source for a redundancy key";
        return false;
    }

    // Group size 0 puts no spaces between the bytes: 32 bytes become the 64 digits isGenerated
    // accepts.
    const auto text = juce::String::toHexString (random.getData(), (int) random.getSize(), 0).toLowerCase();

    if (! OwnerOnlyFile::write (file, text))
    {
        problem = "the redundancy key file " + file.getFullPathName() + " cannot be written";
        return false;
    }

    return true;
}
