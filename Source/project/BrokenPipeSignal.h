#pragma once

/** A peer that goes away must not end the program: JUCE's sockets send without MSG_NOSIGNAL, so
    writing to a closed connection would raise SIGPIPE. Once ignored, such a write reports an
    error instead.

    Any thread; process-wide, so every socket owner calls it before its first connection.
*/
class BrokenPipeSignal final
{
public:
    static void ignore();

private:
    BrokenPipeSignal() = delete;
};
