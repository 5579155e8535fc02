/*
 * Decodes audio files with libsndfile and serves them through JUCE's reader interface. The open()
 * for a file checks the path and hands a stream to the other open(), which tests the extension,
 * first bytes, decoded format, rate, channels and decodable length in turn, and refuse() turns a
 * failure into a message. libsndfile reaches the bytes through callbacks on the juce::InputStream,
 * so decoders on one stream share its position, and the stream has to outlive them. The length
 * found by probing becomes lengthInSamples, which readSamples() uses to tell audio from the
 * silence after it.
 */
#include "engine/AudioFileReader.h"

#include "storage/RegularFileReader.h"

#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
    /** The formats the program plays. */
    enum class AudioFileFormat
    {
        none,
        wav,
        aiff,
        flac,
        oggVorbis,
        mp3
    };

    // libsndfile reads through the stream, never by path: the stream is the file that was checked.
    sf_count_t sndfileStreamLength (void* user)
    {
        return (sf_count_t) static_cast<juce::InputStream*> (user)->getTotalLength();
    }

    // Follows fseek's rules and returns the new position, or -1 with the stream left where it was.
    // In a stream of 1000 bytes, offset -10 with SEEK_END leads to 990.
    sf_count_t sndfileStreamSeek (sf_count_t offset, int whence, void* user)
    {
        auto& stream = *static_cast<juce::InputStream*> (user);
        juce::int64 base = 0;

        if (whence == SEEK_CUR)
            base = stream.getPosition();
        else if (whence == SEEK_END)
            base = stream.getTotalLength();
        else if (whence != SEEK_SET)
            return -1;

        // The first test subtracts because signed overflow in base + offset would be undefined
        // behaviour. At position 100, SEEK_CUR with -101 gives -1 and is refused.
        if ((offset > 0 && base > std::numeric_limits<juce::int64>::max() - offset) || base + offset < 0)
            return -1;

        stream.setPosition (base + offset);
        // Reports where the stream really landed, which can differ from the position asked for.
        return (sf_count_t) stream.getPosition();
    }

    sf_count_t sndfileStreamRead (void* destination, sf_count_t count, void* user)
    {
        auto& stream = *static_cast<juce::InputStream*> (user);
        auto* bytes = static_cast<char*> (destination);
        sf_count_t total = 0;

        while (total < count)
        {
            // InputStream::read takes an int, while libsndfile counts in 64 bits, so a request
            // goes out in pieces of at most 1 GiB.
            const auto wanted = (int) juce::jmin ((sf_count_t) (1 << 30), count - total);
            const auto got = stream.read (bytes + total, wanted);

            // Zero means the end and a negative value an error. Either way the bytes gathered so
            // far are still reported, as a short read.
            if (got <= 0)
                break;

            total += got;
        }

        return total;
    }

    sf_count_t sndfileStreamWrite (const void*, sf_count_t, void*)   { return 0; }

    sf_count_t sndfileStreamTell (void* user)
    {
        return (sf_count_t) static_cast<juce::InputStream*> (user)->getPosition();
    }

    // The entries stand in the order SF_VIRTUAL_IO declares them. The table holds no state, since
    // the stream comes in as the user pointer, so all decoders can share it.
    SF_VIRTUAL_IO sndfileStreamIo { sndfileStreamLength, sndfileStreamSeek, sndfileStreamRead, sndfileStreamWrite, sndfileStreamTell };

    //==============================================================================
    bool hasMarkerAt (const juce::MemoryBlock& start, size_t offset, const char* marker)
    {
        const auto length = std::strlen (marker);
        // The size is compared first, so a short file gives false instead of a read past the
        // block: "WAVE" at offset 8 needs 12 bytes.
        return start.getSize() >= offset + length && std::memcmp (static_cast<const char*> (start.getData()) + offset, marker, length) == 0;
    }

    // A byte past the end counts as 0, so callers can look at fixed offsets in a truncated header
    // without testing its size.
    juce::uint8 headerByteAt (const juce::MemoryBlock& start, size_t offset)
    {
        return offset < start.getSize() ? static_cast<const juce::uint8*> (start.getData())[offset] : 0;
    }

    /** Where the audio starts behind an ID3v2 tag at the front (0 without one). */
    juce::int64 skipId3Tag (juce::InputStream& stream)
    {
        juce::MemoryBlock header;
        stream.setPosition (0);
        stream.readIntoMemoryBlock (header, 10);

        if (! hasMarkerAt (header, 0, "ID3"))
            return 0;

        // The size is four 7-bit bytes ("synchsafe"); a footer adds ten bytes.
        juce::int64 size = 0;

        // Size bytes 0, 0, 2, 1 give (2 << 7) | 1 = 257, so the audio starts at 267, or at 277
        // with a footer. Four groups of seven bits stay below 2^28, so the sum cannot overflow.
        for (size_t i = 6; i < 10; ++i)
            size = (size << 7) | (headerByteAt (header, i) & 0x7f);

        return 10 + size + ((headerByteAt (header, 5) & 0x10) != 0 ? 10 : 0);
    }
}

//==============================================================================
/** One open libsndfile handle on the reader's stream. */
struct AudioFileReader::Decoder
{
    /** Null handle when the decoder refuses the stream; error then holds its reason. */
    explicit Decoder (juce::InputStream& stream)
    {
        // The header checks and earlier decoders leave the shared stream somewhere else, and
        // parsing has to begin at the first byte.
        stream.setPosition (0);
        handle = sf_open_virtual (&sndfileStreamIo, SFM_READ, &info, &stream);

        if (handle == nullptr)
        {
            // Its other codes name states inside the decoder, not the file ("does not exist").
            const auto code = sf_error (nullptr);

            // The range takes in libsndfile's public codes 1 to 4. For others error stays empty,
            // and open() leaves out the bracketed reason.
            if (code >= SF_ERR_UNRECOGNISED_FORMAT && code <= SF_ERR_UNSUPPORTED_ENCODING)
                error = sf_error_number (code);
        }
    }

    ~Decoder()
    {
        if (handle != nullptr)
            sf_close (handle);
    }

    /** Whether the frame at that position can be decoded. A failed seek can leave a decoder
        unable to go on (FLAC's), so after a false this decoder is not to be used again. */
    bool canDecodeAt (juce::int64 frame, float* scratch)
    {
        // A successful seek alone does not prove that data is there, so one frame is decoded as
        // well. scratch needs room for one float per channel, and the decoder is left one frame
        // further on.
        return sf_seek (handle, (sf_count_t) frame, SEEK_SET) == (sf_count_t) frame
                && sf_readf_float (handle, scratch, 1) == 1;
    }

    SNDFILE* handle = nullptr;
    // libsndfile expects format to be 0 when it opens a file for reading; sf_open_virtual then
    // fills in the rest.
    SF_INFO info {};
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (Decoder)
};

//==============================================================================
namespace
{
    /** The format an extension names. */
    AudioFileFormat audioFileFormatFor (const juce::String& fileName)
    {
        // The name may be a bare file name rather than an absolute path, which juce::File's usual
        // constructor expects. Lower case lets "TAKE.WAV" match.
        const auto extension = juce::File::createFileWithoutCheckingPath (fileName).getFileExtension().toLowerCase();

        if (extension == ".wav" || extension == ".bwf")     return AudioFileFormat::wav;
        if (extension == ".aif" || extension == ".aiff")    return AudioFileFormat::aiff;
        if (extension == ".flac")                           return AudioFileFormat::flac;
        if (extension == ".ogg")                            return AudioFileFormat::oggVorbis;
        if (extension == ".mp3")                            return AudioFileFormat::mp3;
        return AudioFileFormat::none;
    }

    // The text serves both as the reader's format name and inside messages, where open() picks "a"
    // or "an" by its first letter.
    juce::String nameOfAudioFileFormat (AudioFileFormat format)
    {
        switch (format)
        {
            case AudioFileFormat::wav:        return "WAV file";
            case AudioFileFormat::aiff:       return "AIFF file";
            case AudioFileFormat::flac:       return "FLAC file";
            case AudioFileFormat::oggVorbis:  return "Ogg Vorbis file";
            case AudioFileFormat::mp3:        return "MP3 file";
            case AudioFileFormat::none:       break;
        }

        return {};
    }

    /** Whether the bytes at the start of the audio are those of the format (so that the decoder,
        which guesses by these bytes, runs only that format's parser). */
    bool startsAsAudioFileFormat (juce::InputStream& stream, AudioFileFormat format)
    {
        // WAV and AIFF begin at the first byte; FLAC and MP3 may stand behind an ID3 tag.
        const auto offset = (format == AudioFileFormat::flac || format == AudioFileFormat::mp3) ? skipId3Tag (stream) : (juce::int64) 0;

        // A tag size that points past the end is refused here, and so is an empty stream, where
        // offset 0 is not below length 0.
        if (offset < 0 || offset >= stream.getTotalLength())
            return false;

        juce::MemoryBlock start;
        stream.setPosition (offset);
        stream.readIntoMemoryBlock (start, 64);

        switch (format)
        {
            // Bytes 4 to 7 hold the chunk size, which differs from file to file, so the comparison
            // skips them.
            case AudioFileFormat::wav:   return (hasMarkerAt (start, 0, "RIFF") || hasMarkerAt (start, 0, "RF64")) && hasMarkerAt (start, 8, "WAVE");
            case AudioFileFormat::aiff:  return hasMarkerAt (start, 0, "FORM") && (hasMarkerAt (start, 8, "AIFF") || hasMarkerAt (start, 8, "AIFC"));
            case AudioFileFormat::flac:  return hasMarkerAt (start, 0, "fLaC");
            case AudioFileFormat::oggVorbis:
            {
                // The first page's first packet: Vorbis's identification header.
                const auto packetStart = (size_t) 27 + headerByteAt (start, 26);
                // Byte 26 counts the entries of the segment table that follows the 27 fixed bytes.
                // With one entry the packet starts at 28 and its marker ends before byte 35,
                // within the 64 bytes read. The "v" ends the \x01 escape because it is not a hex
                // digit.
                return hasMarkerAt (start, 0, "OggS") && hasMarkerAt (start, packetStart, "\x01vorbis");
            }
            // An MPEG audio frame starts with eleven set bits: a full 0xff and the top three bits
            // of the next byte. 0xfb passes, as 0xfb & 0xe0 is 0xe0.
            case AudioFileFormat::mp3:   return headerByteAt (start, 0) == 0xff && (headerByteAt (start, 1) & 0xe0) == 0xe0;
            case AudioFileFormat::none:  break;
        }

        return false;
    }

    /** Whether the decoder read the file as that format, with samples the program plays. */
    bool decodedAsAudioFileFormat (const SF_INFO& info, AudioFileFormat format)
    {
        // SF_INFO packs the container and the sample encoding into one int; the two masks take
        // them apart.
        const auto major = info.format & SF_FORMAT_TYPEMASK;
        const auto minor = info.format & SF_FORMAT_SUBMASK;
        const bool pcmOrFloat = minor == SF_FORMAT_PCM_S8 || minor == SF_FORMAT_PCM_16 || minor == SF_FORMAT_PCM_24
                                 || minor == SF_FORMAT_PCM_32 || minor == SF_FORMAT_PCM_U8 || minor == SF_FORMAT_FLOAT
                                 || minor == SF_FORMAT_DOUBLE;

        switch (format)
        {
            case AudioFileFormat::wav:        return (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64) && pcmOrFloat;
            case AudioFileFormat::aiff:       return major == SF_FORMAT_AIFF && pcmOrFloat;
            case AudioFileFormat::flac:       return major == SF_FORMAT_FLAC;
            case AudioFileFormat::oggVorbis:  return major == SF_FORMAT_OGG && minor == SF_FORMAT_VORBIS;
            case AudioFileFormat::mp3:        return major == SF_FORMAT_MPEG && (minor == SF_FORMAT_MPEG_LAYER_I || minor == SF_FORMAT_MPEG_LAYER_II
                                                                       || minor == SF_FORMAT_MPEG_LAYER_III);
            case AudioFileFormat::none:       break;
        }

        return false;
    }
}

//==============================================================================
bool AudioFileReader::hasPlayableExtension (const juce::File& file)
{
    return audioFileFormatFor (file.getFileName()) != AudioFileFormat::none;
}

AudioFileReader::Opened AudioFileReader::refuse (const juce::String& fileName, const juce::String& reason)
{
    return { nullptr, "The audio file " + fileName.quoted() + " cannot be played: " + reason };
}

AudioFileReader::Opened AudioFileReader::open (const juce::File& file)
{
    const auto name = file.getFullPathName();

    if (file == juce::File() || ! file.exists())
        return refuse (name, "it does not exist.");

    // Has to come before the FileInputStream below, whose constructor already opens the file.
    if (! RegularFileReader::isRegularFile (file))
        return refuse (name, "it is not a regular file.");

    // The other open() tests the extension too, but here a wrong one is refused without opening
    // the file.
    if (! hasPlayableExtension (file))
        return refuse (name, "it is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file.");

    auto stream = std::make_unique<juce::FileInputStream> (file);

    if (! stream->openedOk())
        return refuse (name, "it could not be opened (" + stream->getStatus().getErrorMessage() + ").");

    auto opened = open (std::move (stream), file.getFileName());

    // The message names the whole path.
    if (opened.reader == nullptr)
        opened.error = opened.error.replace (file.getFileName().quoted(), name.quoted());

    return opened;
}

AudioFileReader::Opened AudioFileReader::open (std::unique_ptr<juce::InputStream> stream, const juce::String& fileName)
{
    const auto format = audioFileFormatFor (fileName);

    if (stream == nullptr || format == AudioFileFormat::none)
        return refuse (fileName, "it is not a WAV, AIFF, FLAC, Ogg Vorbis or MP3 file.");

    const auto formatName = nameOfAudioFileFormat (format);

    // "a WAV file", "an AIFF file", ...
    const auto aFormat = (juce::String ("AEIOU").containsChar (formatName[0]) ? "an " : "a ") + formatName;

    if (! startsAsAudioFileFormat (*stream, format))
        return refuse (fileName, "it is damaged or not " + aFormat + ".");

    // The decoder borrows the stream. On an early return locals are destroyed before parameters,
    // so sf_close runs while the stream still exists.
    auto decoder = std::make_unique<Decoder> (*stream);

    if (decoder->handle == nullptr)
        return refuse (fileName, "it is damaged or not " + aFormat
                                     + (decoder->error.isNotEmpty() ? " (" + decoder->error.trimCharactersAtEnd (".") + ")." : juce::String (".")));

    // A copy, because the decoder it comes from is destroyed further down.
    const auto info = decoder->info;

    if (! decodedAsAudioFileFormat (info, format))
        return refuse (fileName, "its samples are in an encoding that cannot be played.");

    if (! (info.samplerate >= minSampleRate && info.samplerate <= maxSampleRate))
        return refuse (fileName, "its sample rate of " + juce::String (info.samplerate) + " Hz is not one that can be played.");

    if (info.channels < 1 || info.channels > maxChannels)
        return refuse (fileName, "it has " + juce::String (info.channels) + " channels (at most "
                                     + juce::String (maxChannels) + " can be read).");

    // The frames the header claims, at most maxSeconds' worth; then the frames that can really
    // be decoded. A file whose last claimed frame decodes holds them all; otherwise a binary
    // search for the last frame that decodes, each probe after a failed one on a new decoder.
    const auto limit = (juce::int64) (maxSeconds * info.samplerate);
    // A negative count becomes 0. At 48000 Hz the limit is 86400 * 48000 = 4,147,200,000 frames,
    // more than 32 bits hold.
    const auto claimed = juce::jlimit ((juce::int64) 0, limit, (juce::int64) info.frames);
    juce::HeapBlock<float> scratch ((size_t) info.channels);
    juce::int64 length = 0;

    if (claimed > 0 && decoder->canDecodeAt (claimed - 1, scratch))
    {
        length = claimed;
    }
    else if (claimed > 0)
    {
        std::unique_ptr<Decoder> probe;
        const auto decodes = [&] (juce::int64 frame)
        {
            // The first decoder is still open on this stream, but it is not read again, so moving
            // the shared position does no harm.
            if (probe == nullptr)
                probe = std::make_unique<Decoder> (*stream);

            // A decoder that fails to open counts as a frame that does not decode, which shortens
            // the result rather than ending the search.
            if (probe->handle != nullptr && probe->canDecodeAt (frame, scratch))
                return true;

            probe.reset();
            return false;
        };

        // Invariant: frames below low decode, the frame at high does not.
        juce::int64 low = 0, high = claimed - 1;

        // With 1000 frames claimed and 600 present, high starts at 999. Frame 499 decodes, so low
        // becomes 500; frame 749 fails, so high becomes 749. Both meet at 600, the first frame
        // that fails and therefore the number of good ones.
        while (low < high)
        {
            const auto middle = low + (high - low) / 2;

            if (decodes (middle))
                low = middle + 1;
            else
                high = middle;
        }

        length = low;
    }

    if (length <= 0)
        return refuse (fileName, "it holds no audio that can be decoded.");

    // The reader's own decoder, fresh at the first frame.
    decoder.reset();
    // The old decoder is reset first because a plain assignment would build the new one while the
    // old was still open on the same stream. A new decoder also stands at frame 0, which matches
    // the initial decoderPosition.
    decoder = std::make_unique<Decoder> (*stream);

    if (decoder->handle == nullptr)
        return refuse (fileName, "it is damaged or not " + aFormat + ".");

    Opened opened;
    // The constructor is private, so std::make_unique cannot call it. Moving the unique_ptr leaves
    // the stream object at its address, so the pointer held by libsndfile stays valid.
    opened.reader.reset (new AudioFileReader (std::move (stream), formatName, std::move (decoder), length));
    return opened;
}

//==============================================================================
AudioFileReader::AudioFileReader (std::unique_ptr<juce::InputStream> stream, const juce::String& name,
                                  std::unique_ptr<Decoder> newDecoder, juce::int64 length)
    : juce::AudioFormatReader (stream.release(), name),
      decoder (std::move (newDecoder))
{
    // Reads the member, since newDecoder is empty after the move.
    sampleRate = (double) decoder->info.samplerate;
    numChannels = (unsigned int) decoder->info.channels;
    lengthInSamples = length;
    bitsPerSample = 32;
    usesFloatingPointData = true;

    // Frames are decoded interleaved, some sixteen thousand samples at a time.
    framesPerChunk = juce::jmax (1, 16384 / (int) numChannels);
    // Stereo gives 8192 frames per chunk and 256 channels give 64. Allocating here spares
    // readSamples() an allocation.
    interleaved.allocate ((size_t) framesPerChunk * numChannels, true);
}

AudioFileReader::~AudioFileReader()
{
    // The decoder reads through the stream, which the base class deletes after this.
    decoder.reset();
}

bool AudioFileReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                   juce::int64 startSampleInFile, int numSamples)
{
    const auto channelsWanted = juce::jmin (numDestChannels, (int) numChannels);

    // from counts from the start of the request, not of the destination buffer. Channels passed as
    // null are skipped.
    const auto clear = [&] (int from, int count)
    {
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                juce::FloatVectorOperations::clear (reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + from, count);
    };

    int done = 0;

    // Before the start and past the end: silence.
    if (startSampleInFile < 0)
    {
        // For a start of -100 and 512 samples, 100 are silent, and the loop then begins at frame
        // -100 + 100 = 0. The minimum is taken in 64 bits so that the cast to int cannot cut off a
        // large distance.
        done = (int) juce::jmin ((juce::int64) numSamples, -startSampleInFile);
        clear (0, done);
    }

    while (done < numSamples)
    {
        const auto frame = startSampleInFile + done;
        const auto available = lengthInSamples - frame;

        if (available <= 0)
            break;

        // Consecutive reads find the decoder already in place and save the seek.
        if (frame != decoderPosition)
        {
            if (sf_seek (decoder->handle, (sf_count_t) frame, SEEK_SET) != (sf_count_t) frame)
            {
                // No frame in this loop is negative, so -1 forces a seek on the next read.
                decoderPosition = -1;
                break;
            }

            decoderPosition = frame;
        }

        // Bounded by what is still to be filled, by the room in interleaved and by the frames left
        // before lengthInSamples.
        const auto wanted = (int) juce::jmin ((juce::int64) juce::jmin (numSamples - done, framesPerChunk), available);
        const auto got = (int) sf_readf_float (decoder->handle, interleaved, (sf_count_t) wanted);

        if (got <= 0)
        {
            decoderPosition = -1;
            break;
        }

        // The decoder may deliver fewer frames than wanted. Position and done both advance by got,
        // so the next round carries on without a gap.
        decoderPosition += got;

        for (int ch = 0; ch < channelsWanted; ++ch)
        {
            if (destChannels[ch] == nullptr)
                continue;

            // JUCE passes int pointers even for floating-point readers; usesFloatingPointData
            // tells the caller that the buffers hold floats.
            auto* dest = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer + done;
            const auto* source = interleaved.get() + ch;

            for (int i = 0; i < got; ++i)
            {
                // Samples of one channel lie numChannels apart: in stereo, frame 3 of channel 1 is
                // at index 1 + 3 * 2 = 7.
                const auto sample = source[(size_t) i * numChannels];
                dest[i] = std::isfinite (sample) ? sample : 0.0f;
            }
        }

        done += got;
    }

    // Each break above ends up here, so the part not decoded is silent rather than left with old
    // buffer contents.
    if (done < numSamples)
        clear (done, numSamples - done);

    return true;
}
