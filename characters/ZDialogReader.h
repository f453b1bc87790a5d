#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One spoken line of "data/dialog.txt": the face to show, the voice file, the caption and the
// mouth curve (time in seconds, how far the mouth is open).
struct ZDialogEntry {
    static constexpr size_t kKeyBytes = 16;      // 15 bytes and the end
    static constexpr size_t kVoiceBytes = 32;    // 31
    static constexpr size_t kFaceBytes = 128;    // 127
    static constexpr size_t kCaptionBytes = 256; // 255
    struct Point {
        float time;
        float value;
    };

    char key[kKeyBytes] = {};
    char face[kFaceBytes] = {};
    char voice[kVoiceBytes] = {};
    char caption[kCaptionBytes] = {};
    std::vector<Point> curve;

    // The time of the curve's last point (0 without points).
    float LastTime() const { return curve.empty() ? 0.0f : curve.back().time; }
    // The mouth value at a time: linear between the two neighbouring points, 0 outside.
    float MouthAt(float t) const;
};

// Reads the dialogue file. Words are separated by blanks; "#KEY" starts an entry, "#end" ends
// the file; the field words "wavename", "text", "timechart", "flag" and "facename" take the
// double-quoted value that follows them. Every value is cut to its bound.
class ZDialogReader {
  public:
    static constexpr size_t kMaxFileBytes = 1u << 20;
    static constexpr size_t kValueBytes = 1024; // a "timechart" or "flag" value: 1023 bytes
    static constexpr size_t kFlagBytes = 128;   // a "flag" list: 127
    static constexpr size_t kMaxPoints = 256;
    static constexpr size_t kMaxEntries = 4096;
    static constexpr float kMaxSlope = 4.5f; // mouth units a second
    static constexpr float kMaxTime = 3600.0f;

    // 0: read; 1: refused (no "#end", a value whose quotes do not close, too many entries), with
    // the reason in error and no entries kept.
    int32_t Read(const char* text, size_t size, std::string* error = nullptr);
    // Reads a file opened as the file layer opens it; 1 when it is missing or refused.
    int32_t Load(const char* path);

    const ZDialogEntry* Find(const char* key) const;
    size_t Count() const { return entries.size(); }
    const ZDialogEntry& At(size_t i) const { return entries[i]; }

    // Builds an entry's curve from its "timechart" and "flag" texts (exposed for tests).
    static void BuildCurve(const char* times, const char* flags,
                           std::vector<ZDialogEntry::Point>& out);

  private:
    std::vector<ZDialogEntry> entries;
};
