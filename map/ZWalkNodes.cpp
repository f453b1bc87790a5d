/*
 * Reads the positions out of a walk-node file: an 80-byte header with the count at byte 12, then
 * 40-byte records with three floats at byte 8.
 */
#include "map/ZWalkNodes.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/ZFile.h"

namespace {
constexpr int32_t kHeaderSize = 80;
constexpr int32_t kRecordSize = 40;
} // namespace

bool ZReadWalkNodes(const char* path, std::vector<float>& positions) {
    positions.clear();
    std::unique_ptr<ZFile> f(ZOpenFile(path, -1));
    if (!f)
        return false;
    f->Seek(0, 2);
    int32_t size = f->Tell();
    f->Seek(0, 0);
    if (size < kHeaderSize)
        return false;
    uint8_t header[kHeaderSize];
    if (f->Read(header, kHeaderSize) != kHeaderSize)
        return false;
    int32_t count;
    std::memcpy(&count, header + 12, 4);
    // Dividing the size instead of multiplying the count avoids overflow: a file of 200 bytes
    // holds at most (200 - 80) / 40 = 3 nodes.
    if (count < 0 || count > (size - kHeaderSize) / kRecordSize)
        return false;
    positions.resize(size_t(count) * 3);
    for (int32_t i = 0; i < count; ++i) {
        uint8_t record[kRecordSize];
        if (f->Read(record, kRecordSize) != kRecordSize)
            return false;
        std::memcpy(&positions[size_t(i) * 3], record + 8, 12);
    }
    return true;
}
