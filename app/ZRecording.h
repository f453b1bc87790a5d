#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

// The input of one update as the devices reported it: which keys were down, how far the mouse
// moved and which buttons were down, the key codes typed into the keyboard's character queue and
// the characters and composition the input-method device produced.
struct ZInputFrame {
    static constexpr int32_t kKeyCodes = 153; // engine key codes 0-152
    static constexpr int32_t kKeyBytes = (kKeyCodes + 7) / 8;
    static constexpr int32_t kButtons = 4;
    // Per update at most what the devices' own queues hold.
    static constexpr size_t kMaxKeyChars = 128;
    static constexpr size_t kMaxImeChars = 1024;

    uint8_t keys[kKeyBytes] = {};
    int32_t mouseX = 0, mouseY = 0;
    uint8_t buttons = 0; // bit i: button i down
    std::vector<uint8_t> keyChars;
    std::vector<uint16_t> imeChars; // packed as the device reports them: lead byte low
    uint16_t composition = 0;

    bool KeyDown(int32_t code) const {
        return code >= 0 && code < kKeyCodes && (keys[code >> 3] >> (code & 7)) & 1;
    }
    void SetKey(int32_t code, bool down);
    bool operator==(const ZInputFrame& other) const = default;
};

// A recorded game: the build that made it, the update rate and the seed of the world's random
// generator it ran with, and the input of every update.
//
// File layout (little-endian): the 8 bytes "DuskRec\x1a", version (u32), header size (u32, the
// bytes from the start to the first update), update rate (u32, updates per second), seed
// (u64), update count (u32; kUnfinished while a recording is still being written), build
// identity length (u32) and bytes. Each update: the key bits (20 bytes), mouse x and y (i32),
// the button bits (u8), the typed key codes (u8 count, then one byte each), the input-method
// characters (u16 count, then u16 each) and the composition (u16).
struct ZRecording {
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kUnfinished = 0xFFFFFFFFu;
    static constexpr size_t kMaxBuildBytes = 256;
    static constexpr uint32_t kMaxRate = 1000;
    // The smallest update record: key bits, mouse, buttons, both counts, composition.
    static constexpr size_t kMinUpdateBytes = ZInputFrame::kKeyBytes + 8 + 1 + 1 + 2 + 2;

    std::string build;
    uint32_t rate = 60;
    uint64_t seed = 0;
    std::vector<ZInputFrame> updates;
    // The file was still being written (the game did not end normally); its whole updates count.
    bool unfinished = false;
};

// Reads a recording from bytes. False with a one-line reason for anything that is not a whole
// recording of this format: another format or version, a truncated header or update, sizes
// beyond the bounds above, bytes after the last update.
bool ZParseRecording(std::span<const uint8_t> bytes, ZRecording& out, std::string& reason);

// Reads a recording file and checks that this build made it. False with a one-line reason.
bool ZLoadRecording(const char* path, const char* build, ZRecording& out, std::string& reason);

// The bytes of one update record, appended to out.
void ZEncodeInputFrame(const ZInputFrame& frame, std::vector<uint8_t>& out);
// The bytes of a header; count is the number of updates or kUnfinished.
void ZEncodeRecordingHeader(const std::string& build, uint32_t rate, uint64_t seed, uint32_t count,
                            std::vector<uint8_t>& out);
// A whole recording as bytes.
std::vector<uint8_t> ZEncodeRecording(const ZRecording& recording);

// Writes a recording while the game runs: the header first with the count unfinished, each
// update as it comes (flushed, so that a game that dies leaves every whole update behind), and
// the count when it is closed.
class ZRecordingWriter {
  public:
    ZRecordingWriter() = default;
    ~ZRecordingWriter();
    ZRecordingWriter(const ZRecordingWriter&) = delete;
    ZRecordingWriter& operator=(const ZRecordingWriter&) = delete;

    bool Open(const char* path, const std::string& build, uint32_t rate, uint64_t seed,
              std::string& reason);
    bool Add(const ZInputFrame& frame);
    // Writes the count; false when anything written went wrong.
    bool Close();
    bool IsOpen() const { return file != nullptr; }
    uint32_t Count() const { return count; }

  private:
    std::FILE* file = nullptr;
    size_t countOffset = 0;
    uint32_t count = 0;
    bool failed = false;
};
