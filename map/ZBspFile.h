#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A BSP file held in memory with its lump directory checked against the file: every lump lies
// inside it and holds whole records. Reading a record is then always inside the data.
class ZBspFile {
  public:
    enum Lump : int32_t {
        Entities,
        Planes,
        Textures,
        Vertices,
        Visibility,
        Nodes,
        TexInfo,
        Faces,
        Lighting,
        ClipNodes,
        Leaves,
        MarkSurfaces,
        Edges,
        SurfEdges,
        Models,
        LumpCount
    };

    static constexpr int32_t HeaderSize = 4 + LumpCount * 8;

    // Takes the bytes and checks the header; false with a reason when the file is not a map of
    // version 29 or 30 or a lump does not fit.
    bool Open(std::vector<uint8_t> bytes, std::string& error);

    int32_t Version() const { return version; }
    const uint8_t* LumpData(Lump lump) const { return data.data() + offsets[lump]; }
    int32_t LumpLength(Lump lump) const { return lengths[lump]; }
    int32_t Count(Lump lump) const { return lengths[lump] / RecordSize(lump); }
    // Address of record i of a lump (the caller has checked i against Count).
    const uint8_t* Record(Lump lump, int32_t i) const {
        return LumpData(lump) + static_cast<size_t>(i) * static_cast<size_t>(RecordSize(lump));
    }
    static int32_t RecordSize(Lump lump);
    static const char* LumpName(Lump lump);

    const std::vector<uint8_t>& Bytes() const { return data; }

  private:
    std::vector<uint8_t> data;
    int32_t version = 0;
    int32_t offsets[LumpCount] = {};
    int32_t lengths[LumpCount] = {};
};

// Little-endian field readers over checked records.
inline int32_t ZBspI32(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint32_t ZBspU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline int16_t ZBspI16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline uint16_t ZBspU16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline float ZBspF32(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
