/*
 * Converts recordings between memory and a little-endian byte format, and reads and writes them as
 * files. A header with the seed, rate and build is followed by update records of varying length,
 * so they can only be read in order. The writer first stores a marker in place of the update
 * count, appends and flushes one record per update, and puts in the real count on closing. The
 * parser uses that marker to accept a recording that was cut short, while a finished one must
 * match its count exactly.
 */
#include "app/ZRecording.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/ZByteReader.h"

namespace {

// ReadFrame and ZEncodeInputFrame must agree field by field, as must the header's encoder and
// parser; a change of layout on one side shifts everything read after it.
constexpr uint8_t kMagic[8] = {'D', 'u', 's', 'k', 'R', 'e', 'c', 0x1a};
// Magic, version, header size, rate, seed, count and the build's length.
constexpr size_t kFixedHeaderBytes = 8 + 4 + 4 + 4 + 8 + 4 + 4;
// A recording of a day of play at the highest rate is far below this.
constexpr size_t kMaxFileBytes = size_t{1} << 30;

// Lowest byte first, whatever the machine's own order: 300 is written as 2C 01 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// One update record; false (reason set) when it does not fit or breaks a bound.
bool ReadFrame(ZByteReader& in, ZInputFrame& frame, std::string& reason) {
    // The part of fixed size is read first and checked once, before the key count in it is used.
    in.Read(frame.keys, sizeof frame.keys);
    frame.mouseX = in.I32();
    frame.mouseY = in.I32();
    frame.buttons = in.U8();
    const uint8_t keyCount = in.U8();
    if (!in.Ok()) {
        // ZParseRecording compares this exact text to tell a record that was cut off from one with
        // bad contents, so the wording must stay the same in both places.
        reason = "truncated";
        return false;
    }
    if (keyCount > ZInputFrame::kMaxKeyChars) {
        reason = "holds " + std::to_string(keyCount) + " typed keys, more than the keyboard queues";
        return false;
    }
    // Bits at or above the button count must be clear; anything left after the shift is refused.
    if (frame.buttons >> ZInputFrame::kButtons) {
        reason = "names a mouse button beyond the fourth";
        return false;
    }
    // The last key byte is only partly used: its low (kKeyCodes & 7) bits are real keys and the
    // rest must be 0. This works only while the number of key codes is not a multiple of 8;
    // otherwise the shift would be 0 and real keys would be refused.
    if ((frame.keys[ZInputFrame::kKeyBytes - 1] >> (ZInputFrame::kKeyCodes & 7)) != 0) {
        reason = "names a key code beyond 152";
        return false;
    }
    std::span<const uint8_t> keys = in.Span(keyCount);
    frame.keyChars.assign(keys.begin(), keys.end());
    const uint16_t imeCount = in.U16();
    if (!in.Ok()) {
        reason = "truncated";
        return false;
    }
    if (imeCount > ZInputFrame::kMaxImeChars) {
        reason = "holds " + std::to_string(imeCount) +
                 " typed characters, more than the input method queues";
        return false;
    }
    // Checks everything that is left of the record before the list is resized: two bytes for each
    // character and two for the composition, so 3 characters need 8 bytes.
    if (!in.Fits(size_t{imeCount} * 2 + 2)) {
        reason = "truncated";
        in.Skip(in.Remaining() + 1); // marks the reader failed
        return false;
    }
    frame.imeChars.resize(imeCount);
    for (uint16_t& c : frame.imeChars)
        c = in.U16();
    frame.composition = in.U16();
    return in.Ok();
}

} // namespace

void ZInputFrame::SetKey(int32_t code, bool down) {
    if (code < 0 || code >= kKeyCodes)
        return;
    // Eight codes share a byte: code 19 is byte 2 (19 >> 3), bit 3 (19 & 7), so its mask is 0x08.
    // Codes out of range were ignored above, which keeps the index inside the array.
    const auto bit = static_cast<uint8_t>(1u << (code & 7));
    if (down)
        keys[code >> 3] |= bit;
    else
        keys[code >> 3] &= static_cast<uint8_t>(~bit);
}

// Extra buttons are masked off and both character lists are cut to the limits that ReadFrame
// enforces, so an overlong list cannot make the record unreadable. The stored counts are those
// after the cut.
void ZEncodeInputFrame(const ZInputFrame& frame, std::vector<uint8_t>& out) {
    out.insert(out.end(), frame.keys, frame.keys + ZInputFrame::kKeyBytes);
    Put32(out, static_cast<uint32_t>(frame.mouseX));
    Put32(out, static_cast<uint32_t>(frame.mouseY));
    out.push_back(frame.buttons & 0x0F);
    const size_t keys = std::min(frame.keyChars.size(), ZInputFrame::kMaxKeyChars);
    out.push_back(static_cast<uint8_t>(keys));
    out.insert(out.end(), frame.keyChars.begin(), frame.keyChars.begin() + static_cast<long>(keys));
    const size_t ime = std::min(frame.imeChars.size(), ZInputFrame::kMaxImeChars);
    Put16(out, static_cast<uint16_t>(ime));
    for (size_t i = 0; i < ime; ++i)
        Put16(out, frame.imeChars[i]);
    Put16(out, frame.composition);
}

// The build text is cut to its limit before the sizes are written, so both size fields describe
// the bytes that follow: a build of 20 bytes gives a header size of 36 + 20 = 56. The build must
// not be empty, because ZParseRecording refuses a length of 0.
void ZEncodeRecordingHeader(const std::string& build, uint32_t rate, uint64_t seed, uint32_t count,
                            std::vector<uint8_t>& out) {
    const size_t buildBytes = std::min(build.size(), ZRecording::kMaxBuildBytes);
    out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
    Put32(out, ZRecording::kVersion);
    Put32(out, static_cast<uint32_t>(kFixedHeaderBytes + buildBytes));
    Put32(out, rate);
    Put32(out, static_cast<uint32_t>(seed));
    Put32(out, static_cast<uint32_t>(seed >> 32));
    Put32(out, count);
    Put32(out, static_cast<uint32_t>(buildBytes));
    out.insert(out.end(), build.begin(), build.begin() + static_cast<long>(buildBytes));
}

std::vector<uint8_t> ZEncodeRecording(const ZRecording& recording) {
    std::vector<uint8_t> out;
    ZEncodeRecordingHeader(recording.build, recording.rate, recording.seed,
                           static_cast<uint32_t>(recording.updates.size()), out);
    for (const ZInputFrame& f : recording.updates)
        ZEncodeInputFrame(f, out);
    return out;
}

// Clears out first and fills it as it goes, so after a failure it may hold part of a recording and
// should not be used. The reason is set whenever false is returned.
bool ZParseRecording(std::span<const uint8_t> bytes, ZRecording& out, std::string& reason) {
    out = ZRecording{};
    ZByteReader in(bytes);
    uint8_t magic[sizeof kMagic] = {};
    in.Read(magic, sizeof magic);
    if (!in.Ok() || std::memcmp(magic, kMagic, sizeof magic) != 0) {
        reason = "not a recording of this game";
        return false;
    }
    const uint32_t version = in.U32();
    const uint32_t headerSize = in.U32();
    out.rate = in.U32();
    const uint32_t seedLow = in.U32();
    const uint32_t seedHigh = in.U32();
    out.seed = (uint64_t{seedHigh} << 32) | seedLow;
    const uint32_t count = in.U32();
    const uint32_t buildBytes = in.U32();
    if (!in.Ok()) {
        reason = "truncated in its header";
        return false;
    }
    // The version is tested before the sizes, so a recording of another format is reported as such
    // and not as a damaged one.
    if (version != ZRecording::kVersion) {
        reason = "recording format version " + std::to_string(version) + ", this game reads " +
                 std::to_string(ZRecording::kVersion);
        return false;
    }
    // The header size repeats what the build length already implies; requiring both to agree
    // catches a damaged header before the length is used to take the text.
    if (buildBytes == 0 || buildBytes > ZRecording::kMaxBuildBytes ||
        headerSize != kFixedHeaderBytes + buildBytes) {
        reason = "its header sizes do not agree";
        return false;
    }
    if (out.rate == 0 || out.rate > ZRecording::kMaxRate) {
        reason = "update rate " + std::to_string(out.rate) + " is not between 1 and " +
                 std::to_string(ZRecording::kMaxRate);
        return false;
    }
    std::span<const uint8_t> build = in.Span(buildBytes);
    if (!in.Ok()) {
        reason = "truncated in its header";
        return false;
    }
    out.build.assign(build.begin(), build.end());
    out.unfinished = count == ZRecording::kUnfinished;
    // Dividing the remaining bytes by the smallest record keeps a false count from reserving a
    // huge list, and unlike multiplying the count it cannot overflow.
    if (!out.unfinished && size_t{count} > in.Remaining() / ZRecording::kMinUpdateBytes) {
        reason = "truncated: it says it holds " + std::to_string(count) + " updates but only " +
                 std::to_string(in.Remaining()) + " bytes follow";
        return false;
    }
    if (!out.unfinished)
        out.updates.reserve(count);
    // A finished recording is read up to its count, an unfinished one until the bytes run out. A
    // partial last record ends the latter without an error, but bad contents fail in both cases.
    for (uint32_t i = 0; out.unfinished ? in.Remaining() > 0 : i < count; ++i) {
        ZInputFrame frame;
        std::string why;
        if (!ReadFrame(in, frame, why)) {
            // A game that died while recording leaves a part of its last update behind.
            if (out.unfinished && why == "truncated")
                break;
            reason = "update " + std::to_string(i + 1) + " " + why;
            return false;
        }
        out.updates.push_back(std::move(frame));
    }
    // The count and the bytes must end together; surplus bytes mean that the count or a record's
    // length is wrong.
    if (!out.unfinished && in.Remaining() != 0) {
        reason = std::to_string(in.Remaining()) + " bytes follow the last update";
        return false;
    }
    return true;
}

// Reads the whole file into memory, then parses it. A null path becomes an empty name, which fails
// to open. A null build skips the comparison with the recording's build; otherwise the two texts
// must be equal.
bool ZLoadRecording(const char* path, const char* build, ZRecording& out, std::string& reason) {
    // A recording is the player's own file on disk, named as given, never a member of a pack.
    const std::string name = path ? path : "";
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) {
        reason = name + (errno == ENOENT ? ": no such recording"
                                         : ": " + std::string(std::strerror(errno)));
        return false;
    }
    std::vector<uint8_t> bytes;
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0)
        size = std::ftell(file);
    // The size stays -1 when seeking or telling fails, and that is tested before the cast to
    // unsigned, where it would look like an enormous file.
    bool ok = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok && static_cast<unsigned long>(size) > kMaxFileBytes) {
        std::fclose(file);
        reason = name + ": larger than any recording";
        return false;
    }
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    if (!ok) {
        reason = name + ": could not be read";
        return false;
    }
    std::string why;
    if (!ZParseRecording(bytes, out, why)) {
        reason = name + ": " + why;
        return false;
    }
    if (build && out.build != build) {
        reason = name + ": recorded by the build \"" + out.build + "\", this is \"" + build + "\"";
        return false;
    }
    return true;
}

// The result of Close is lost here, so a caller who needs to know whether the recording is
// complete must call Close itself.
ZRecordingWriter::~ZRecordingWriter() {
    Close();
}

bool ZRecordingWriter::Open(const char* path, const std::string& build, uint32_t rate,
                            uint64_t seed, std::string& reason) {
    // Finishes a recording that is still open; the state is reset only afterwards because Close
    // uses the old count and sets the failure flag.
    Close();
    failed = false;
    count = 0;
    file = std::fopen(path, "wb");
    if (!file) {
        reason = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    std::vector<uint8_t> header;
    // The unfinished marker stands in for the count until Close, so the file can be read even if
    // the game ends without closing it.
    ZEncodeRecordingHeader(build, rate, seed, ZRecording::kUnfinished, header);
    // That is 36 - 8 = 28: the magic's 8 bytes, version, header size and rate at 4 each, and the
    // seed's 8.
    countOffset = kFixedHeaderBytes - 8; // the count comes before the build's length
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size() ||
        std::fflush(file) != 0) {
        reason = std::string(path) + ": " + std::strerror(errno);
        std::fclose(file);
        file = nullptr;
        return false;
    }
    return true;
}

// Flushes after each record so that little is lost if the game dies. After a failed write all
// later frames are refused: part of a record may be in the file, and anything added behind it
// would be read out of step.
bool ZRecordingWriter::Add(const ZInputFrame& frame) {
    if (!file || failed)
        return false;
    std::vector<uint8_t> bytes;
    ZEncodeInputFrame(frame, bytes);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fflush(file) != 0) {
        failed = true;
        return false;
    }
    ++count;
    return true;
}

// Writes the real count over the marker, so 300 updates put 2C 01 00 00 at offset 28. After a
// failed write the marker is left, and the file still reads as unfinished up to the broken record.
// Calling it again changes nothing and repeats the last result.
bool ZRecordingWriter::Close() {
    if (!file)
        return !failed;
    bool ok = !failed;
    if (ok) {
        std::vector<uint8_t> c;
        Put32(c, count);
        ok = std::fseek(file, static_cast<long>(countOffset), SEEK_SET) == 0 &&
             std::fwrite(c.data(), 1, c.size(), file) == c.size();
    }
    // fclose stands first so that it runs even when an earlier step failed; its own result counts
    // too, since buffered bytes may only be written here.
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    failed = !ok;
    return ok;
}
