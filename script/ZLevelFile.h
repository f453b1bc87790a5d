#pragma once

#include <cstdint>

// Layout of the level editor's object file, shared by its reader and by what writes such files.
// All integers and floats are little-endian, 4 bytes each.
namespace ZLevelFile {

constexpr char FileMagic[] = "ZEDH";
constexpr char BlockMagic[] = "ELHD";
constexpr int32_t Version = 100;

constexpr int32_t FileHeaderSize = 80;  // magic at 0, version at 8
constexpr int32_t BlockHeaderSize = 76; // magic at 0 (element block only), count at 8
constexpr int32_t CountOffset = 8;      // of the version and of both block counts
constexpr int32_t RecordSize = 328;     // records of the second block, not read
constexpr int32_t ElementHeaderSize = 524;
constexpr int32_t ElementTypeOffset = 8;
constexpr int32_t ElementTextOffset = 12;
constexpr int32_t ElementTextSize = ElementHeaderSize - ElementTextOffset;

// Element types and the size of the payload that follows each element header.
enum ElementType : int32_t {
    Unused1 = 1,
    Model = 2,
    Unused3 = 3,
    EventArea = 4,
    NamedPoint = 5,
};
constexpr int32_t Unused1Size = 768;
constexpr int32_t ModelSize = 1372;
constexpr int32_t Unused3Size = 68;
constexpr int32_t EventAreaSize = 24;  // two corners x, y, z
constexpr int32_t NamedPointSize = 12; // x, y, z

// Fields of a model placement's payload.
constexpr int32_t ModelPathOffset = 0;
constexpr int32_t ModelPathSize = 256;
constexpr int32_t ModelArgsOffset = 256;
constexpr int32_t ModelArgsSize = 1024;
constexpr int32_t ModelPositionOffset = 1280; // x, y, z
constexpr int32_t ModelRotationOffset = 1292; // x, y, z
constexpr int32_t ModelScaleOffset = 1304;
constexpr int32_t ModelSkipOffset = 1308; // nonzero: the element is ignored

} // namespace ZLevelFile
