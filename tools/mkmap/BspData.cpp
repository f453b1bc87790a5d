/*
 * Flattens the map records into the bytes of one BSP file held in memory. Each record array is
 * first written to its own byte buffer, chosen by lump number. Only when all the buffers are
 * complete are their sizes known, so the header and the directory of offsets and lengths come
 * next, followed by the buffers themselves with padding. The directory and the final copy walk the
 * lumps in the same order and round sizes alike, which keeps the offsets true.
 */
#include "tools/mkmap/BspData.h"

#include <cstring>

namespace mkmap {

namespace {

class Out {
  public:
    std::vector<uint8_t> bytes;
    // Copies the bytes as they lie in memory, so numbers go out in the byte order of the machine
    // running the tool.
    void Raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void I32(int32_t v) { Raw(&v, 4); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void I16(int16_t v) { Raw(&v, 2); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void F32(float v) { Raw(&v, 4); }
};

} // namespace

std::vector<uint8_t> BspData::Serialise() const {
    constexpr int LumpCount = 15;
    Out lumps[LumpCount];
    // The extra byte is the string's terminating zero, which counts towards the lump's length.
    lumps[0].Raw(entities.c_str(), entities.size() + 1);
    for (const BspPlane& p : planes) {
        // Members are written one at a time, so the file layout follows the order of these calls
        // and not the padding of the struct.
        for (float n : p.normal)
            lumps[1].F32(n);
        lumps[1].F32(p.dist);
        lumps[1].I32(p.type);
    }
    lumps[2].I32(int32_t(textures.size()));
    // Offsets count from the start of this lump: the count, one offset per texture, then 40 bytes
    // per record (16 for the name, 8 for the size, 16 for four zeros). With two textures they are
    // 12 and 52. Adding a field to the records below means changing the 40.
    for (size_t i = 0; i < textures.size(); ++i)
        lumps[2].I32(int32_t(4 + 4 * textures.size() + 40 * i));
    for (const BspTexture& t : textures) {
        lumps[2].Raw(t.name, 16);
        lumps[2].U32(t.width);
        lumps[2].U32(t.height);
        for (int m = 0; m < 4; ++m)
            lumps[2].U32(0); // the pixels come from the texture archive
    }
    for (float v : vertices)
        lumps[3].F32(v);
    // Lump 4 (visibility) stays empty: every leaf may see every other.
    for (const BspNode& n : nodes) {
        lumps[5].I32(n.plane);
        lumps[5].I16(n.children[0]);
        lumps[5].I16(n.children[1]);
        for (int16_t v : n.mins)
            lumps[5].I16(v);
        for (int16_t v : n.maxs)
            lumps[5].I16(v);
        lumps[5].U16(n.firstFace);
        lumps[5].U16(n.faceCount);
    }
    for (const BspTexInfo& t : texInfos) {
        for (float v : t.s)
            lumps[6].F32(v);
        for (float v : t.t)
            lumps[6].F32(v);
        lumps[6].I32(t.texture);
        lumps[6].I32(t.flags);
    }
    for (const BspFace& f : faces) {
        lumps[7].U16(f.plane);
        lumps[7].U16(f.side);
        lumps[7].I32(f.firstEdge);
        lumps[7].U16(f.edgeCount);
        lumps[7].U16(f.texInfo);
        lumps[7].Raw(f.styles, 4);
        lumps[7].I32(f.lightOffset);
    }
    // With no lighting the lump is empty, but it still gets a directory entry of length 0.
    lumps[8].Raw(lighting.data(), lighting.size());
    for (const BspClipNode& c : clipNodes) {
        lumps[9].I32(c.plane);
        lumps[9].I16(c.children[0]);
        lumps[9].I16(c.children[1]);
    }
    for (const BspLeaf& l : leaves) {
        lumps[10].I32(l.contents);
        lumps[10].I32(l.visOffset);
        for (int16_t v : l.mins)
            lumps[10].I16(v);
        for (int16_t v : l.maxs)
            lumps[10].I16(v);
        lumps[10].U16(l.firstMark);
        lumps[10].U16(l.markCount);
        lumps[10].Raw(l.ambient, 4);
    }
    for (uint16_t m : markSurfaces)
        lumps[11].U16(m);
    for (uint16_t e : edges)
        lumps[12].U16(e);
    for (int32_t e : surfEdges)
        lumps[13].I32(e);
    for (const BspModel& m : models) {
        for (float v : m.mins)
            lumps[14].F32(v);
        for (float v : m.maxs)
            lumps[14].F32(v);
        for (float v : m.origin)
            lumps[14].F32(v);
        for (int32_t h : m.headNodes)
            lumps[14].I32(h);
        lumps[14].I32(m.visLeaves);
        lumps[14].I32(m.firstFace);
        lumps[14].I32(m.faceCount);
    }

    Out file;
    file.I32(30);
    // The header takes 4 + 15 * 8 = 124 bytes, so the first lump starts there. The directory holds
    // the unpadded length while the offset advances by the rounded one: a lump of 5 bytes at 124
    // is listed as 5 long and the next starts at 132.
    size_t offset = 4 + LumpCount * 8;
    for (Out& l : lumps) {
        file.I32(int32_t(offset));
        file.I32(int32_t(l.bytes.size()));
        offset += (l.bytes.size() + 3) & ~size_t(3);
    }
    for (Out& l : lumps) {
        // Padding by the total file size matches the rounded offsets above because the header is
        // itself a multiple of 4 bytes.
        file.Raw(l.bytes.data(), l.bytes.size());
        while (file.bytes.size() % 4)
            file.bytes.push_back(0);
    }
    return file.bytes;
}

} // namespace mkmap
