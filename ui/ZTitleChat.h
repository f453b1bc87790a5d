#pragma once

#include <cstddef>
#include <cstdint>

class ZInputDevice;

// The title's chat line on the room screen: CP949 text of at most 126 typed bytes, read from
// the IME's character queue.
class ZTitleChatLine {
  public:
    static constexpr size_t kBytes = 128;
    static constexpr size_t kShownBytes = 63;
    enum class Result { None, Send, Play };

    // Reads the queue until it is empty or a stop code comes. Send: Enter on a line to send
    // (the caller sends it and then calls Clear); Play: Enter on "play" (the line stays).
    Result Read(ZInputDevice* ime);
    // The same for one code at a time, as the queue gives them (0 ends the reading).
    Result Feed(const int32_t* codes, size_t count);

    const char* Text() const { return line; }
    size_t Length() const;
    // The tail of the line drawn in its box: its last 63 bytes, from a character boundary.
    const char* Shown() const;
    void Clear() { line[0] = 0; }

  private:
    char line[kBytes] = {};
};
