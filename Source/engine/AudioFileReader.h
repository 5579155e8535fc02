#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The one way in for audio files: every audio file the program plays, draws or measures (the
    cue players, the waveform on a cue's source page, the length of a chosen file) is opened
    here, on the thread that asks for it, and checked before any other thread reads from it.

    Decoding is libsndfile's (Debian's libsndfile1: WAV, AIFF, FLAC, Ogg Vorbis and MP3 through
    libmpg123, each fuzzed where it is maintained); JUCE's own decoders are not used. What open()
    checks, in this order:
    - the file is a regular file (links followed): a FIFO would block the thread that opens it,
      a device deliver data without end;
    - its extension is one the program plays ("wav", "bwf", "aif", "aiff", "flac", "ogg",
      "mp3"), and its first bytes are those of that format (after an ID3 tag where one may
      stand), so that no other of the decoder's parsers ever reads it;
    - the decoder opens it as that format, with samples of a kind the program plays (PCM or
      floating point in WAV and AIFF, Vorbis in Ogg, MPEG audio in MP3);
    - the sample rate is within minSampleRate to maxSampleRate and the channels 1 to
      maxChannels;
    - the length is the audio the file holds: a header that claims more frames than the file
      holds (cut short, or a made-up count) is read as the number of frames that can be decoded,
      found by seeking (at most some forty seeks, never a decode of the whole file); at most
      maxSeconds are played of a longer file;
    - at least one frame can be decoded.

    A file that fails any of these gets no reader and a message for the user that says why.

    The reader given reads floating-point samples and never fails a read: frames the decoder
    cannot give (a damaged stretch in the middle) read as silence, and so do samples that are
    not finite numbers, so nothing a file holds can put a NaN into the audio. It is used by one
    thread at a time (JUCE's readers are not thread-safe either); it may be handed to another
    thread, which then owns it.
*/
class AudioFileReader final : public juce::AudioFormatReader
{
public:
    /** The result of open(): a reader, or the message that says why there is none. */
    struct Opened
    {
        std::unique_ptr<AudioFileReader> reader;
        juce::String error;
    };

    /** Opens and checks the file (see the class comment). */
    static Opened open (const juce::File& file);

    /** The same checks on a stream (which the reader then owns); fileName gives the extension
        and the name in messages. */
    static Opened open (std::unique_ptr<juce::InputStream> stream, const juce::String& fileName);

    /** True when the file's extension is one of the formats the program plays. */
    static bool hasPlayableExtension (const juce::File& file);

    static constexpr double minSampleRate = 1000.0;
    static constexpr double maxSampleRate = 768000.0;
    static constexpr int maxChannels = 256;
    static constexpr double maxSeconds = 24.0 * 60.0 * 60.0;

    ~AudioFileReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Decoder;

    AudioFileReader (std::unique_ptr<juce::InputStream> stream, const juce::String& formatName,
                     std::unique_ptr<Decoder> decoder, juce::int64 length);

    static Opened refuse (const juce::String& fileName, const juce::String& reason);

    std::unique_ptr<Decoder> decoder;
    juce::int64 decoderPosition = 0;   // the frame the decoder reads next; -1 when not known
    juce::HeapBlock<float> interleaved;
    int framesPerChunk = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioFileReader)
};
