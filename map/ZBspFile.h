#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ZByteReader.h"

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
    // A reader over a whole lump.
    ZByteReader LumpReader(Lump lump) const {
        return ZByteReader(data.data() + offsets[lump], static_cast<size_t>(lengths[lump]));
    }
    int32_t LumpLength(Lump lump) const { return lengths[lump]; }
    int32_t Count(Lump lump) const { return lengths[lump] / RecordSize(lump); }
    // A reader over record i of a lump (the caller has checked i against Count; a record past
    // the lump reads as zeros and fails).
    ZByteReader Record(Lump lump, int32_t i) const {
        return LumpReader(lump).Range(static_cast<size_t>(i) *
                                          static_cast<size_t>(RecordSize(lump)),
                                      static_cast<size_t>(RecordSize(lump)));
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
