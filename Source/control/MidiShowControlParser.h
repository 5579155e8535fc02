#pragma once

#include <atomic>

/** Reads MIDI Show Control messages and holds the program's MSC reception settings: whether
    MSC is received at all and the device id the program answers to. One parser exists, owned by
    the cue-list manager and shared by all lists.

    This is its first form: the two settings, which the "CueLists" block stores as "MSCenabled"
    and "MSCid". Parsing and the GO rule of the cue lists come with the show-control work.

    The settings are written on the message thread and read on the cue tick thread.
*/
class MidiShowControlParser final
{
public:
    MidiShowControlParser() = default;

    bool isEnabled() const noexcept             { return enabled.load(); }
    void setEnabled (bool on) noexcept          { enabled.store (on); }

    /** 0 to 127; 127 answers every device id. */
    int getDeviceId() const noexcept            { return deviceId.load(); }
    void setDeviceId (int id) noexcept          { deviceId.store (id); }

private:
    std::atomic<bool> enabled { false };
    std::atomic<int> deviceId { 0 };
};
