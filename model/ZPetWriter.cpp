/*
 * Turns a ZPetData into the bytes of a ".pet" file, the counterpart of PetReader. Each chunk body
 * is built in a scratch buffer, then appended to the file behind its tag and length. Field order
 * and widths must change together with the reader. The data is not validated, so indices, weights
 * and counts must already fit the format.
 */
#include "model/ZPetWriter.h"

#include <cstring>

#include "foundation/ZText.h"

namespace {

class Out {
  public:
    std::string bytes;
    void U8(uint8_t v) { bytes.push_back(char(v)); }
    void I32(int32_t v) {
        // Writes the lowest byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(char((uint32_t(v) >> (8 * i)) & 255));
    }
    void F32(float f) {
        int32_t v;
        // Copies the bit pattern, so the float is stored exactly and not converted to an integer.
        std::memcpy(&v, &f, 4);
        I32(v);
    }
    void Fixed(const std::string& s, size_t width) {
        // The zeroed buffer supplies the padding; width must not exceed its 64 bytes.
        char buf[64] = {};
        ZCopyText(buf, width, s.c_str(), s.size());
        bytes.append(buf, width);
    }
    void CString(const std::string& s) {
        // Going through c_str() stops at an embedded NUL, which would otherwise end the name early
        // for the reader and shift the rest.
        bytes.append(s.c_str());
        bytes.push_back(0);
    }
    void String(const std::string& s) {
        // ReadString refuses a length above MaxString, so a longer text is cut here.
        const size_t n = ZCp949Fit(s.c_str(), s.size(), ZModel::MaxString);
        I32(int32_t(n));
        bytes.append(s.data(), n);
    }
    void Chunk(const char* tag, const Out& body) {
        bytes.append(tag, 4);
        // The length counts the body only, not the 8 header bytes.
        I32(int32_t(body.bytes.size()));
        bytes += body.bytes;
    }
};

} // namespace

std::string ZWritePet(const ZPetData& d) {
    Out file, c;
    c.I32(int32_t(d.textures.size()));
    for (const auto& t : d.textures) {
        c.Fixed(t.name, 32);
        c.U8(t.own);
        c.U8(t.group);
        // Two filler bytes here and three below put the opacity at offset 39, where the reader
        // looks for it; the final I32 completes the 44 bytes.
        c.U8(0), c.U8(0);
        c.U8(255), c.U8(255), c.U8(255), c.U8(t.opacity);
        c.I32(0);
    }
    file.Chunk("TEXT", c);

    c = Out();
    // One byte holds the count, so at most 255 bones can be written.
    c.U8(uint8_t(d.bones.size()));
    for (const auto& b : d.bones) {
        c.CString(b.name);
        c.U8(uint8_t(b.parent));
        for (float f : b.rest)
            c.F32(f);
    }
    file.Chunk("BONE", c);

    c = Out();
    c.I32(int32_t(d.vertices.size()));
    for (const auto& v : d.vertices) {
        for (float f : v.p)
            c.F32(f);
        for (auto [w, b] : v.weights)
            c.U8(w), c.U8(b);
        // Padding that the reader skips after a vertex with a single weight.
        if (v.weights.size() == 1)
            c.U8(0), c.U8(0);
    }
    c.I32(int32_t(d.triangles.size()));
    for (const auto& t : d.triangles)
        for (const auto& k : t.c) {
            c.I32(k.vertex);
            for (float f : k.normal)
                c.F32(f);
            c.F32(k.u);
            c.F32(k.v);
        }
    // The texture bytes follow as a table of their own, after the corners of all triangles.
    for (const auto& t : d.triangles)
        c.U8(t.texture);
    file.Chunk("MESH", c);

    c = Out();
    c.I32(int32_t(d.faceAnims.size()));
    for (const auto& f : d.faceAnims) {
        c.U8(f.group);
        c.Fixed(f.name, 32);
        c.Fixed(f.texture, 32);
    }
    file.Chunk("FANM", c);

    c = Out();
    c.I32(int32_t(d.events.size()));
    for (const auto& e : d.events) {
        c.I32(e.frame);
        c.String(e.text);
        // The reader expects two more strings in each event and discards them.
        c.String("");
        c.String("");
        c.I32(e.value);
    }
    file.Chunk("FRAM", c);

    c = Out();
    c.I32(int32_t(d.motions.size()));
    for (const auto& m : d.motions) {
        c.String(m.name);
        c.F32(m.start);
        c.F32(m.end);
        c.String(m.next);
        c.String(m.mode);
        c.F32(m.blend);
        c.String(m.remark);
    }
    file.Chunk("MOTI", c);

    c = Out();
    c.I32(int32_t(d.nodes.size()));
    for (const auto& n : d.nodes) {
        c.I32(n.value1);
        c.I32(n.value2);
        c.String(n.name);
        c.String(n.bone);
        c.String(n.text);
        c.String(n.text2);
        for (float f : n.box)
            c.F32(f);
    }
    file.Chunk("COLL", c);

    c = Out();
    // The reader takes everything from here to the end of the file as key records, so no chunk may
    // follow. Empty lists still write their count of 0.
    for (const auto& k : d.keys) {
        c.U8(uint8_t(k.bone));
        c.I32(int32_t(k.positions.size()));
        for (const auto& p : k.positions)
            c.F32(p.time), c.F32(p.x), c.F32(p.y), c.F32(p.z);
        c.I32(int32_t(k.rotations.size()));
        for (const auto& r : k.rotations) {
            c.F32(r.time);
            for (float f : r.q)
                c.F32(f);
        }
        c.I32(int32_t(k.scalars.size()));
        for (const auto& s : k.scalars)
            c.F32(s.time), c.F32(s.value);
    }
    file.Chunk("ANIM", c);
    return file.bytes;
}
