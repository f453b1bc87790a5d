#include "foundation/ZPack.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/ZByteReader.h"
#include "foundation/ZDiskFile.h"
#include "foundation/ZReadOrder.h"
#include "foundation/ZText.h"

namespace {

ZPack* g_mountedPacks = nullptr; // newest first

constexpr int32_t kTrailer = 9;
constexpr int32_t kRecordFixed = 15; // a record without its name bytes

} // namespace

int64_t ZLzMaxUnpacked(int64_t storedLength) {
    if (storedLength <= 0)
        return 0;
    int64_t groups = storedLength / 17;
    int64_t rest = storedLength % 17;
    int64_t most = groups * 136;
    if (rest > 0) {
        int64_t tokenBytes = rest - 1; // after the flag byte: copies of two bytes, a literal of one
        most += tokenBytes / 2 * 17 + tokenBytes % 2;
    }
    return most;
}

ZPack::ZPack(std::unique_ptr<ZFile> s, int32_t count)
    : stream(std::move(s)), entryCount(count), entries(new ZPackEntry[count]) {}

ZPack::~ZPack() = default;

int32_t ZPack::ReadAt(int32_t offset, uint8_t* destination, int32_t count) {
    std::lock_guard<std::mutex> lock(busy);
    if (currentOffset != offset) {
        stream->Seek(offset, 0);
        currentOffset = stream->Tell();
        if (currentOffset != offset)
            return 0;
    }
    int32_t got = stream->Read(destination, count);
    currentOffset += std::max(got, 0);
    return got;
}

bool ZMountPackStream(std::unique_ptr<ZFile> owned) {
    if (!owned)
        return false;
    ZFile* stream = owned.get();
    stream->Seek(0, 2);
    const int32_t length = stream->Tell();
    if (length < kTrailer)
        return false;
    uint8_t trailer[8];
    stream->Seek(length - kTrailer, 0);
    if (stream->Read(trailer, 8) != 8)
        return false;
    ZByteReader trailerReader(trailer, sizeof trailer);
    const int32_t directoryOffset = trailerReader.I32();
    const int32_t entryCount = trailerReader.I32();
    if (entryCount <= 0)
        return false;
    // The directory must lie between the data and the trailer and hold every record.
    if (directoryOffset < 0 || directoryOffset > length - kTrailer)
        return false;
    const int32_t directorySpan = length - kTrailer - directoryOffset;
    if (entryCount > directorySpan / kRecordFixed)
        return false;
    // Records are at most 15 + 255 bytes: a directory offset far before the trailer does not
    // make us read (and hold) the whole file.
    const int32_t directoryBytes = static_cast<int32_t>(
        std::min<int64_t>(directorySpan, int64_t(entryCount) * (kRecordFixed + 255)));

    std::unique_ptr<uint8_t[]> directory(new uint8_t[static_cast<size_t>(directoryBytes)]);
    stream->Seek(directoryOffset, 0);
    if (stream->Read(directory.get(), directoryBytes) != directoryBytes)
        return false;

    auto pack = std::make_unique<ZPack>(std::move(owned), entryCount);
    // Names take at most the directory's bytes: each record's terminator is written by us.
    pack->names.reset(new char[static_cast<size_t>(directoryBytes) + 1]);
    char* names = pack->names.get();
    ZByteReader records(directory.get(), static_cast<size_t>(directoryBytes));
    for (int32_t i = 0; i < entryCount; ++i) {
        // A record: name length, method, three offsets and lengths, then the name and the
        // terminator, whose byte is not trusted.
        if (!records.Fits(kRecordFixed))
            return false;
        const uint8_t nameLength = records.U8();
        ZPackEntry& e = pack->entries[i];
        e.method = records.U8();
        e.dataOffset = records.I32();
        e.storedLength = records.I32();
        e.declaredLength = records.I32();
        // Checked first: a failed read would clear nameLength bytes of the names block.
        if (!records.Fits(size_t(nameLength) + 1))
            return false;
        records.Read(names, nameLength);
        records.Skip(1);
        names[nameLength] = 0;
        e.name = names;
        names += nameLength + 1;

        e.damage = ZPackEntry::None;
        e.unpackedLength = e.method == ZPackEntry::Stored ? e.storedLength : e.declaredLength;
        if (e.method != ZPackEntry::Stored && e.method != ZPackEntry::Lz) {
            e.damage = ZPackEntry::UnknownMethod;
        } else if (e.dataOffset < 0 || e.storedLength < 0 ||
                   int64_t(e.dataOffset) + e.storedLength > length) {
            e.damage = ZPackEntry::DataOutside;
        } else if (e.method == ZPackEntry::Lz &&
                   (e.declaredLength < 0 || e.declaredLength > ZLzMaxUnpacked(e.storedLength))) {
            // A length the data cannot decode to would only be made up of filler bytes, and a
            // made-up length of 2 GiB would be read as such by a whole-file load.
            e.damage = ZPackEntry::LengthBeyondData;
            e.unpackedLength = static_cast<int32_t>(
                std::clamp<int64_t>(e.declaredLength, 0, ZLzMaxUnpacked(e.storedLength)));
        }
    }
    pack->currentOffset = stream->Tell();
    pack->previous = g_mountedPacks;
    g_mountedPacks = pack.release();
    return true;
}

ZPack* ZMountedPacks() {
    return g_mountedPacks;
}

void ZMountPack(const char* path) {
    if (!path || !*path)
        return;
    const std::string disk = ZPackDiskPath(path);
    int fd = ZOpenDiskDescriptor(disk.c_str());
    // A pack may itself be a member of an already mounted pack.
    if (fd >= 0)
        ZMountPackStream(std::make_unique<ZRawFile>(fd));
    else
        ZMountPackStream(ZOpenFile(path, kFileReadBlock));
}

void ZUnmountPacks() {
    while (ZPack* pack = g_mountedPacks) {
        g_mountedPacks = pack->Previous();
        delete pack;
    }
}

std::unique_ptr<ZFile> ZOpenPackEntry(ZPack* pack, int32_t index, int32_t bufferSize) {
    if (!pack || index < 0 || index >= pack->EntryCount())
        return nullptr;
    const ZPackEntry& e = pack->Entry(index);
    if (!e.Visible())
        return nullptr;
    if (e.method == ZPackEntry::Stored)
        return std::make_unique<ZPackFile>(pack, e, bufferSize);
    return std::make_unique<ZPackLzFile>(pack, e, bufferSize);
}

std::unique_ptr<ZFile> ZOpenPackMember(const char* path, int32_t bufferSize) {
    for (ZPack* pack = g_mountedPacks; pack; pack = pack->Previous())
        for (int32_t i = 0; i < pack->EntryCount(); ++i)
            if (pack->Entry(i).Visible() && ZEqualsNoCase(pack->Entry(i).name, path))
                return ZOpenPackEntry(pack, i, bufferSize);
    return nullptr;
}

ZPackFile::ZPackFile(ZPack* p, const ZPackEntry& entry, int32_t windowSize)
    : ZWindowFile(entry.storedLength, windowSize), pack(p), dataOffset(entry.dataOffset) {}

int32_t ZPackFile::Fetch(int32_t offset, uint8_t* destination, int32_t count) {
    return pack->ReadAt(dataOffset + offset, destination, count);
}

namespace {

// A group is a flag byte and eight tokens: at most 17 bytes in, 8 x 17 = 136 out.
constexpr int32_t kGroupIn = 17;
constexpr int32_t kGroupOut = 136;
// A copy writes whole 16-byte blocks, up to this many bytes past its end.
constexpr int32_t kOverrun = 16;
constexpr int32_t kBufferSize = ZPackLzFile::kHistory + ZPackLzFile::kSpan;

// The history window is addressed modulo its size, so a distance of 0 reads the byte decoded
// a whole window earlier.
int32_t CopyDistance(int32_t word) {
    const int32_t distance = word & 0x0FFF;
    return distance ? distance : ZPackLzFile::kHistory;
}

} // namespace

ZPackLzFile::ZPackLzFile(ZPack* pack, const ZPackEntry& entry, int32_t windowSize)
    : packed(pack, entry, windowSize), unpackedLength(entry.unpackedLength),
      buffer(new uint8_t[kBufferSize + kOverrun]) {
    Restart();
}

void ZPackLzFile::Restart() {
    packed.Seek(0, 0);
    handed = decoded = 0;
    exhausted = false;
    // Distances reaching before the first byte read zeros.
    std::memset(buffer.get(), 0, kHistory);
    end = kHistory;
}

// One group with every byte checked: near the end of the data, of the content or of the
// packed window.
bool ZPackLzFile::DecodeSlowGroup() {
    int32_t flags = packed.NextByte();
    if (flags < 0) {
        exhausted = true;
        return false;
    }
    const int32_t start = decoded;
    uint8_t* out = buffer.get() + end;
    for (int bit = 0; bit < 8 && decoded < unpackedLength; ++bit, flags >>= 1) {
        if (!(flags & 1)) {
            int32_t literal = packed.NextByte();
            if (literal < 0) {
                exhausted = true;
                break;
            }
            *out++ = static_cast<uint8_t>(literal);
            ++decoded;
            continue;
        }
        int32_t low = packed.NextByte();
        int32_t high = low < 0 ? -1 : packed.NextByte();
        if (high < 0) {
            exhausted = true;
            break;
        }
        const int32_t word = low | high << 8;
        const int32_t length = std::min((word >> 12) + 2, unpackedLength - decoded);
        const uint8_t* from = out - CopyDistance(word);
        // Front to back: a copy overlapping itself repeats the bytes just written.
        for (int32_t k = 0; k < length; ++k)
            out[k] = from[k];
        out += length;
        decoded += length;
    }
    end += decoded - start;
    return decoded > start;
}

bool ZPackLzFile::Decode(int32_t want) {
    if (decoded >= unpackedLength || exhausted)
        return false;
    if (end + kGroupOut > kBufferSize) {
        // Only the history window needs keeping: callers decode once every decoded byte
        // was handed out (or, seeking, before moving the position to the new end).
        std::memmove(buffer.get(), buffer.get() + end - kHistory, kHistory);
        end = kHistory;
    }
    // Whole groups whose input lies in the packed window and whose output fits before the end
    // of the content and of the buffer need no check per byte.
    int32_t available = 0;
    const uint8_t* const inStart = packed.Peek(&available);
    const uint8_t* in = inStart;
    uint8_t* out = buffer.get() + end;
    uint8_t* const outStart = out;
    const int32_t room = std::min(kBufferSize - end, unpackedLength - decoded) - kGroupOut;
    const bool fast = available >= kGroupIn && room >= 0;
    // The last input and output positions a group may start at.
    const uint8_t* const inLast = fast ? inStart + available - kGroupIn : inStart;
    uint8_t* const outLast = outStart + (fast ? std::min(room, want - 1) : 0);
    while (fast && in <= inLast && out <= outLast) {
        int32_t flags = *in++;
        if (flags == 0) {
            std::memcpy(out, in, 8);
            in += 8;
            out += 8;
            continue;
        }
        for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
            if (!(flags & 1)) {
                *out++ = *in++;
                continue;
            }
            const int32_t word = in[0] | in[1] << 8;
            in += 2;
            const int32_t distance = CopyDistance(word);
            const int32_t length = (word >> 12) + 2;
            const uint8_t* from = out - distance;
            if (distance >= kOverrun) {
                // Blocks of 16 bytes never overlap at such distances; the bytes written past
                // the copy's end are decoded over later.
                std::memcpy(out, from, kOverrun);
                if (length > kOverrun)
                    out[kOverrun] = from[kOverrun];
            } else {
                for (int32_t k = 0; k < length; ++k)
                    out[k] = from[k];
            }
            out += length;
        }
    }
    if (out != outStart) {
        packed.Skip(static_cast<int32_t>(in - inStart));
        decoded += static_cast<int32_t>(out - outStart);
        end += static_cast<int32_t>(out - outStart);
        return true;
    }
    return DecodeSlowGroup();
}

int32_t ZPackLzFile::Read(void* destination, int32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    int32_t done = 0;
    while (done < count) {
        if (handed == decoded && !Decode(count - done))
            break;
        const int32_t run = std::min(count - done, decoded - handed);
        std::memcpy(out + done, buffer.get() + end - (decoded - handed), static_cast<size_t>(run));
        handed += run;
        done += run;
    }
    return done;
}

void ZPackLzFile::Seek(int32_t offset, int32_t origin) {
    const int32_t target = ZSeekTarget(handed, unpackedLength, offset, origin);
    // Bytes still held by the buffer need no decoding; only a target further back restarts
    // from the entry's first byte.
    if (target < decoded - end)
        Restart();
    while (decoded < target && Decode(target - decoded)) {
    }
    handed = std::min(target, decoded);
}
