// The ".pet" reader. Every count is checked against the bytes of its chunk and every index against
// its table before it is used; a file that does not hold together is refused with a reason.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "devices/ZVideoDevice.h"
#include "foundation/ZByteReader.h"
#include "foundation/ZFile.h"
#include "foundation/ZMath.h"
#include "foundation/ZText.h"
#include "model/ZModel.h"
#include "platform/ZMessageBox.h"

namespace {

// 256 MiB, the size limit that ReadModelFile passes on.
constexpr int64_t MaxFileBytes = int64_t(256) << 20;
// Packs the first letter into the lowest byte, so "TEXT" becomes 0x54584554 and can be compared
// with a header's tag as one number. The uint8_t casts keep a signed char from spreading its sign
// bit.
constexpr uint32_t Tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}
// The order must match Tags below, since one value indexes both Tags and PetReader::spans.
enum Chunk { Text, Bone, Anim, Mesh, Fanm, Fram, Moti, Coll, ChunkCount };
constexpr uint32_t Tags[ChunkCount] = {Tag("TEXT"), Tag("BONE"), Tag("ANIM"), Tag("MESH"),
                                       Tag("FANM"), Tag("FRAM"), Tag("MOTI"), Tag("COLL")};
constexpr size_t TextureRecordBytes = 44;
constexpr size_t TextureNameBytes = 32;
constexpr size_t TriangleBytes = 72;
constexpr size_t FaceAnimBytes = 65;
constexpr int32_t FullWeight = 255;
// More (weight, bone) pairs than any exporter writes; a vertex whose weights have not reached
// 255 by then is refused rather than read on into the next record.
constexpr int32_t MaxWeightPairs = 16;
constexpr size_t NameLimit = 63, RemarkLimit = 127, TextLimit = 255, Text2Limit = 127;
// The Min sizes are lower bounds for one record, with strings counted as their length field alone.
// Dividing the remaining bytes by them rejects an absurd count before anything is allocated or
// looped over.
constexpr size_t MinVertexBytes = 12 + 2;
// Frame, three string lengths and value: 20 bytes.
constexpr size_t MinEventBytes = 4 + 3 * 4 + 4;
constexpr size_t MinMotionBytes = 4 + 4 + 4 + 4 + 4 + 4 + 4;
// Two values, four string lengths and six box floats: 48 bytes.
constexpr size_t MinCollBytes = 4 + 4 + 4 * 4 + 24;

// Texture-name marks.
constexpr uint32_t MarkDeferred = ZDraw::Deferred;
constexpr uint32_t MarkInverseMultiply = 0x21C00000;
constexpr uint32_t MarkAdditive = 0xC00000;

// Where a chunk's body lies in the file, without its 8-byte header.
struct Span {
    size_t offset = 0, length = 0;
    bool found = false;
};

// A length-prefixed string: at most 511 bytes, kept up to limit bytes on a character boundary.
bool ReadString(ZByteReader& r, std::string& out, size_t limit) {
    // The length is tested for sign and range before the cast to size_t, where a negative value
    // would turn huge.
    const int32_t n = r.I32();
    if (!r.Ok() || n < 0 || n > ZModel::MaxString || !r.Fits(size_t(n)))
        return false;
    auto bytes = r.Span(size_t(n));
    const char* text = reinterpret_cast<const char*>(bytes.data());
    // The text ends at a NUL inside the counted bytes, yet all n bytes are consumed, so the next
    // field stays aligned. With limit 0 the string is read past and nothing is kept.
    size_t len = strnlen(text, bytes.size());
    out.assign(text, ZCp949Fit(text, len, limit));
    return true;
}

void CopyInto(char* dest, size_t capacity, const std::string& s) {
    ZCopyText(dest, capacity, s.c_str(), s.size());
}

// A NUL-terminated string inside the chunk, cut to limit bytes.
bool ReadCString(ZByteReader& r, std::string& out, size_t limit) {
    // The scan covers at most MaxString + 1 bytes, so a string of exactly MaxString bytes still
    // finds its NUL.
    auto rest = r.Bytes().subspan(r.Position());
    const void* nul =
        std::memchr(rest.data(), 0, std::min<size_t>(rest.size(), ZModel::MaxString + 1));
    if (!nul)
        return false;
    const size_t len = size_t(static_cast<const uint8_t*>(nul) - rest.data());
    const char* text = reinterpret_cast<const char*>(rest.data());
    out.assign(text, ZCp949Fit(text, len, limit));
    // Skips the full stored length and the NUL, even when the kept name was cut shorter.
    return r.Skip(len + 1);
}

// A fixed field of width bytes holding a NUL-terminated name.
void FixedName(const uint8_t* field, size_t width, char* dest, size_t capacity) {
    // A name that fills its field has no NUL, so the search must stop at width.
    const char* text = reinterpret_cast<const char*>(field);
    ZCopyText(dest, capacity, text, strnlen(text, width));
}

// Nothing is checked here: callers either bound the count beforehand or test r.Ok() afterwards.
void Reals(ZByteReader& r, float* out, int n) {
    for (int i = 0; i < n; ++i)
        out[i] = r.F32();
}

// Parses one file straight into the given model. A failed step leaves the model partly filled with
// the reason in error, while badTexture only records something to warn about and does not stop the
// load.
class PetReader {
  public:
    PetReader(ZModel& m, const uint8_t* d, size_t n) : model(m), data(d), size(n), file(d, n) {}

    // The order is a dependency chain, whatever the chunk order in the file. Keys and vertex
    // weights refer to bones, triangles to textures, face animations to textures and finished
    // meshes, and nodes to bones by name. The first failing step stops the rest.
    bool Read(const char* folder) {
        return Locate() && ReadTextures(folder) && ReadBones() && ReadAnim() && ReadMeshes() &&
               ReadFaceAnims() && ReadEvents() && ReadMotions() && ReadColl();
    }
    std::string error;
    bool badTexture = false;

  private:
    bool Fail(const char* why) {
        error = why;
        return false;
    }
    // The reader is confined to the chunk, so a bad count inside it cannot run into the next
    // chunk.
    ZByteReader ChunkReader(Chunk c) const { return file.Range(spans[c].offset, spans[c].length); }

    // Walks the headers once and records where each known chunk lies, before any content is read.
    // Unknown tags are stepped over by their length, and of two chunks with the same tag the first
    // counts.
    bool Locate() {
        size_t offset = 0;
        // A header takes 8 bytes, tag and length; a shorter tail ends the walk.
        while (offset < size && size - offset >= 8) {
            ZByteReader h = file.Range(offset, 8);
            const uint32_t tag = h.U32();
            const int32_t length = h.I32();
            const size_t start = offset + 8;
            for (int c = 0; c < ChunkCount; ++c)
                if (tag == Tags[c] && !spans[c].found) {
                    spans[c].found = true;
                    spans[c].offset = start;
                    // Key records run to the end of the file, whatever the header says.
                    spans[c].length = c == Anim ? size - start : size_t(std::max(length, 0));
                }
            // A negative length, or a chunk passing the end, ends the walk.
            if (length < 0 || size_t(length) > size - start)
                break;
            // Cannot pass the end, because length was just compared with size - start; this also
            // keeps size - offset from wrapping.
            offset = start + size_t(length);
        }
        // These three are required. A negative length was stored as 0 and so passes here, but the
        // empty chunk is then refused when its count is read.
        for (int c : {Text, Bone, Mesh})
            if (!spans[c].found || spans[c].length > size - spans[c].offset)
                return Fail("a TEXT, BONE or MESH chunk is missing or passes the end of the file");
        // An optional chunk that passes the end is treated as absent, so the model loads without
        // it.
        for (int c = 0; c < ChunkCount; ++c)
            if (spans[c].found && spans[c].length > size - spans[c].offset)
                spans[c].length = 0, spans[c].found = false;
        return true;
    }

    bool ReadTextures(const char* folder) {
        ZByteReader r = ChunkReader(Text);
        const int32_t n = r.I32();
        // Dividing the remaining bytes avoids a product that could overflow. At least one texture
        // is required because ReadMeshes falls back to entry 0.
        if (!r.Ok() || n < 1 || size_t(n) > r.Remaining() / TextureRecordBytes)
            return Fail("the texture count does not fit the TEXT chunk");
        model.textures.resize(size_t(n));
        for (auto& t : model.textures) {
            // Bytes 0 to 31 hold the name, 32 the own flag, 33 the group and 39 the opacity; the
            // others are not used.
            auto rec = r.Span(TextureRecordBytes);
            FixedName(rec.data(), TextureNameBytes, t.name, sizeof t.name);
            t.ownTexture = rec[32] != 0;
            t.group = rec[33];
            t.opacity = rec[39];
            t.packable = true;
            // The first character of the name selects kind or draw flags and stays part of the
            // name. Of the marked names only '~' remains packable; a plain or empty name takes the
            // default.
            switch (t.name[0]) {
                case '#':
                    t.kind = 2, t.packable = false;
                    break;
                case '@':
                    t.kind = 1, t.packable = false;
                    break;
                case '[':
                    t.drawFlags = MarkDeferred, t.packable = false;
                    break;
                case '{':
                    t.packable = false;
                    break;
                case '}':
                    t.drawFlags = MarkInverseMultiply, t.packable = false;
                    break;
                case '~':
                    t.drawFlags = MarkAdditive;
                    break;
                default:
                    break;
            }
        }
        // Runs after the loop, when every record has its name, flags and packable state.
        ZPackTextures(model, folder);
        return true;
    }

    bool ReadBones() {
        ZByteReader r = ChunkReader(Bone);
        // The count is a single byte, so a model has at most 255 bones.
        const int32_t count = r.U8();
        if (count < 1)
            return Fail("the model has no bones");
        for (int32_t i = 0; i < count; ++i) {
            auto b = std::make_unique<ZBone>();
            if (!ReadCString(r, b->name, NameLimit))
                return Fail("a bone name passes the end of the BONE chunk");
            // Read for the first bone too, to keep the record aligned, but ignored there: bone 0
            // is the root.
            const int32_t parent = r.U8();
            Reals(r, b->rest, 12);
            if (!r.Ok())
                return Fail("a bone record passes the end of the BONE chunk");
            // Parents come first in the file, so bone 3 may name only 0, 1 or 2. That makes the
            // lookup below valid and rules out cycles. It relies on model.bones being empty when
            // the load starts, so that bone i sits at index i.
            if (i > 0 && parent >= i)
                return Fail("a bone names a parent that is not an earlier bone");
            b->index = i;
            // The rest frame is nine rotation floats followed by three of translation, which is
            // why the translation is taken from rest + 9.
            QuaternionFromFrame(b->restRotation, b->rest);
            std::memcpy(b->restTranslation, b->rest + 9, sizeof b->restTranslation);
            // The three working frames start as plain copies of the rest frame; no parent frame is
            // multiplied in here.
            std::memcpy(b->local, b->rest, sizeof b->rest);
            std::memcpy(b->world, b->rest, sizeof b->rest);
            std::memcpy(b->camera, b->rest, sizeof b->rest);
            if (i > 0) {
                ZBone* p = model.bones[size_t(parent)].get();
                b->parent = p;
                // Links the bone in at the head of the parent's list, so siblings run in reverse
                // file order. If bones 1 and 2 both hang on 0, then 0's child is 2 and 2's sibling
                // is 1.
                b->sibling = p->child;
                p->child = b.get();
            }
            // Moving the unique_ptr does not move the bone, so the raw parent, child and sibling
            // pointers stay valid as the vector grows.
            model.bones.push_back(std::move(b));
        }
        return true;
    }

    bool ReadAnim() {
        if (!spans[Anim].found)
            return true;
        ZByteReader r = ChunkReader(Anim);
        // Gathers the latest key time over the three kinds of list. fmax ignores a NaN operand,
        // and an infinite result is replaced by 0 at the end.
        float length = 0;
        // There is no record count: records follow one another until the bytes run out, so
        // leftover bytes are parsed as another record.
        while (r.Remaining() > 0) {
            const int32_t bone = r.U8();
            if (size_t(bone) >= model.bones.size())
                return Fail("a key record names no bone");
            // Filled apart from the bone and attached only when the whole record has been read.
            auto keys = std::make_shared<ZBoneKeys>();
            const int32_t p = r.I32();
            // A position key is 16 bytes: time and three floats.
            if (!r.Ok() || p < 0 || size_t(p) > r.Remaining() / 16)
                return Fail("a position key count passes the end of the ANIM chunk");
            keys->positions.resize(size_t(p));
            // Reals writes four floats starting at time, so the key struct must keep time first
            // with its values directly behind it. The rotation and scalar loops rely on the same
            // layout.
            for (auto& k : keys->positions)
                Reals(r, &k.time, 4), length = std::fmax(length, k.time);
            const int32_t q = r.I32();
            // A rotation key is 20 bytes: time and four quaternion floats.
            if (!r.Ok() || q < 0 || size_t(q) > r.Remaining() / 20)
                return Fail("a rotation key count passes the end of the ANIM chunk");
            keys->rotations.resize(size_t(q));
            for (auto& k : keys->rotations)
                Reals(r, &k.time, 5), length = std::fmax(length, k.time);
            const int32_t s = r.I32();
            if (!r.Ok() || s < 0 || size_t(s) > r.Remaining() / 8)
                return Fail("a scalar key count passes the end of the ANIM chunk");
            keys->scalars.resize(size_t(s));
            for (auto& k : keys->scalars)
                Reals(r, &k.time, 2), length = std::fmax(length, k.time);
            // One bit for each list that has keys, so an empty list can be told without looking at
            // its vector.
            keys->lists = (q ? ZBoneKeys::Rotation : 0) | (p ? ZBoneKeys::Position : 0) |
                          (s ? ZBoneKeys::Scalar : 0);
            // A record with three empty lists leaves the bone's keys as they were; a later record
            // with keys replaces an earlier one for the same bone.
            if (keys->lists)
                model.bones[size_t(bone)]->keys = std::move(keys);
        }
        // The largest key time over all records: a short last record no longer cuts the line.
        model.timeline->length = std::isfinite(length) ? length : 0.0f;
        return true;
    }

    bool ReadMeshes() {
        ZByteReader r = ChunkReader(Mesh);
        const int32_t v = r.I32();
        if (!r.Ok() || v < 0 || size_t(v) > r.Remaining() / MinVertexBytes)
            return Fail("the vertex count does not fit the MESH chunk");
        // Vertices and triangles are gathered in local tables, which ZBuildMeshes then turns into
        // the model's meshes.
        std::vector<ZSourceVertex> vertices(static_cast<size_t>(v));
        for (auto& vx : vertices) {
            Reals(r, vx.p, 3);
            int32_t sum = 0;
            // No pair count is stored; the weights themselves end the list. Pairs (200, 3) and
            // (55, 7) reach 255 after two rounds, which gives 0.784 for bone 3 and 0.216 for bone
            // 7.
            for (int32_t pair = 0; sum < FullWeight; ++pair) {
                // Tested before reading, so 16 pairs are accepted and a 17th is refused. Zero
                // weights add nothing to sum, and without this limit could keep the loop going.
                if (pair == MaxWeightPairs)
                    return Fail("a vertex's weights never add up to 255");
                const int32_t weight = r.U8();
                const int32_t bone = r.U8();
                if (!r.Ok())
                    return Fail("a vertex passes the end of the MESH chunk");
                if (size_t(bone) >= model.bones.size())
                    return Fail("a vertex weight names no bone");
                vx.weights.emplace_back(bone, float(weight) / 255.0f);
                sum += weight;
            }
            // A vertex with a single pair is followed by two extra bytes. Without this skip the
            // following vertices would be read two bytes off.
            if (vx.weights.size() == 1)
                r.Skip(2);
            if (!r.Ok())
                return Fail("a vertex passes the end of the MESH chunk");
        }
        const int32_t f = r.I32();
        // Each triangle needs 72 bytes for its three corners (index, normal and u, v make 24 each)
        // plus one texture byte from the table behind all the corners.
        if (!r.Ok() || f < 0 || size_t(f) > r.Remaining() / (TriangleBytes + 1))
            return Fail("the triangle count does not fit the MESH chunk");
        std::vector<ZTriangle> triangles(static_cast<size_t>(f));
        for (auto& t : triangles)
            for (auto& c : t.c) {
                c.vertex = r.I32();
                Reals(r, c.normal, 3);
                c.u = r.F32();
                c.v = r.F32();
                // Checked here because the later mesh steps receive this index together with the
                // vertex table.
                if (c.vertex < 0 || c.vertex >= v)
                    return Fail("a triangle names a vertex past the vertex table");
            }
        // The texture bytes form their own table after the last corner, hence a second pass over
        // the triangles.
        for (auto& t : triangles) {
            const int32_t index = r.U8();
            t.texture = index;
            // An unknown texture does not refuse the file: the triangle takes entry 0 and
            // LoadBytes shows a warning.
            if (size_t(index) >= model.textures.size())
                t.texture = 0, badTexture = true;
        }
        if (!r.Ok())
            return Fail("the triangles pass the end of the MESH chunk");
        ZFillNormals(vertices, triangles);
        model.fileVertices = v;
        model.fileTriangles = f;
        // error is handed over so that a refusal by the mesh builder can reach the caller like one
        // from Fail.
        return ZBuildMeshes(model, vertices, triangles, error);
    }

    bool ReadFaceAnims() {
        if (!spans[Fanm].found)
            return true;
        ZByteReader r = ChunkReader(Fanm);
        const int32_t a = r.I32();
        if (!r.Ok() || a < 0 || size_t(a) > r.Remaining() / FaceAnimBytes)
            return Fail("the face-animation count does not fit the FANM chunk");
        for (int32_t i = 0; i < a; ++i) {
            // One byte of group, 32 of name and 32 of texture name make the 65 bytes; the count
            // check above guarantees that they are there.
            auto rec = r.Span(FaceAnimBytes);
            auto anim = std::make_unique<ZFaceAnim>();
            anim->group = rec[0];
            FixedName(rec.data() + 1, 32, anim->name, sizeof anim->name);
            char texture[32];
            FixedName(rec.data() + 33, 32, texture, sizeof texture);
            const ZModel::TextureRecord* match = nullptr;
            // The first record with this name wins, compared without regard to case.
            for (const auto& t : model.textures)
                if (ZEqualsNoCase(t.name, texture)) {
                    match = &t;
                    break;
                }
            if (!match)
                continue; // a face animation onto no texture of the table is skipped
            anim->texture = match->handle;
            anim->offset[0] = match->offset[0];
            anim->offset[1] = match->offset[1];
            // Collects the meshes of the same group from all bones, which works only after
            // ReadMeshes. The pointers do not own: the meshes belong to their bones.
            for (auto& b : model.bones)
                for (auto& m : b->meshes)
                    if (m->group == anim->group)
                        anim->meshes.push_back(m.get());
            model.AddFaceAnim(std::move(anim));
        }
        return true;
    }

    bool ReadEvents() {
        if (!spans[Fram].found)
            return true;
        ZByteReader r = ChunkReader(Fram);
        const int32_t e = r.I32();
        if (!r.Ok() || e < 0 || size_t(e) > r.Remaining() / MinEventBytes)
            return Fail("the event count does not fit the FRAM chunk");
        ZModelTimeline& t = *model.timeline;
        for (int32_t i = 0; i < e; ++i) {
            const int32_t frame = r.I32();
            std::string text, unused;
            // The second and third strings are read only to get past them; limit 0 keeps none of
            // their text.
            if (!ReadString(r, text, TextLimit) || !ReadString(r, unused, 0) ||
                !ReadString(r, unused, 0))
                return Fail("an event text passes the end of the FRAM chunk");
            const int32_t value = r.I32();
            if (!r.Ok())
                return Fail("an event record passes the end of the FRAM chunk");
            // Records beyond the limit are still parsed, so a damaged one among them still refuses
            // the file.
            if (i >= ZModel::MaxEvents)
                continue; // only the first 256 events are kept
            // ZSplitEventText ends an argument at a NUL, so "msg(sfx,5)" yields "5". The
            // std::string keeps its full length, and entries behind the first NUL are still found.
            for (char& c : text)
                if (c == ')')
                    c = 0;
            // The three vectors are parallel and must grow together, since ZPassFrames reads them
            // with one index.
            t.eventFrames.push_back(frame);
            // A stored 0 becomes -1. Neither is above 0, so ZPassFrames reports no contact for
            // such an event.
            t.eventValues.push_back(value == 0 ? -1 : value);
            t.eventTexts.push_back(std::move(text));
        }
        return true;
    }

    bool ReadMotions() {
        if (!spans[Moti].found)
            return true;
        ZByteReader r = ChunkReader(Moti);
        const int32_t m = r.I32();
        if (!r.Ok() || m < 0 || size_t(m) > r.Remaining() / MinMotionBytes)
            return Fail("the motion count does not fit the MOTI chunk");
        ZModelTimeline& t = *model.timeline;
        for (int32_t i = 0; i < m; ++i) {
            auto motion = std::make_unique<ZMotion>();
            std::string name, next, mode, remark;
            if (!ReadString(r, name, NameLimit))
                return Fail("a motion record passes the end of the MOTI chunk");
            // Start and end lie between the strings in the record, so the reads must keep this
            // order.
            motion->start = r.F32();
            motion->end = r.F32();
            if (!ReadString(r, next, NameLimit) || !ReadString(r, mode, NameLimit))
                return Fail("a motion record passes the end of the MOTI chunk");
            motion->blend = r.F32();
            if (!ReadString(r, remark, RemarkLimit) || !r.Ok())
                return Fail("a motion record passes the end of the MOTI chunk");
            CopyInto(motion->name, sizeof motion->name, name);
            CopyInto(motion->next, sizeof motion->next, next);
            CopyInto(motion->remark, sizeof motion->remark, remark);
            // "blending" in either case gives 0; another word, or none, gives 1.
            motion->endMode = ZEqualsNoCase(mode.c_str(), "blending") ? 0 : 1;
            // The table receives a raw pointer while t.motions becomes the owner. The motion stays
            // at its address when the unique_ptr is moved, so the pointer remains good.
            t.motionTable.Append(motion.get(), motion->name);
            t.motions.push_back(std::move(motion));
        }
        return true;
    }

    bool ReadColl() {
        if (!spans[Coll].found)
            return true;
        ZByteReader r = ChunkReader(Coll);
        const int32_t c = r.I32();
        if (!r.Ok() || c < 0 || size_t(c) > r.Remaining() / MinCollBytes)
            return Fail("the node count does not fit the COLL chunk");
        for (int32_t i = 0; i < c; ++i) {
            const int32_t v1 = r.I32(), v2 = r.I32();
            std::string name, boneName, text, text2;
            if (!ReadString(r, name, NameLimit) || !ReadString(r, boneName, NameLimit) ||
                !ReadString(r, text, TextLimit) || !ReadString(r, text2, Text2Limit))
                return Fail("a node record passes the end of the COLL chunk");
            float box[6];
            Reals(r, box, 6);
            if (!r.Ok())
                return Fail("a node record passes the end of the COLL chunk");
            // A record whose own name is that of a bone makes no node. Its box goes to the bone
            // named by boneName, if there is one, and its values and texts are dropped.
            if (model.FindBone(name.c_str())) {
                if (ZBone* b = model.FindBone(boneName.c_str()))
                    b->SetBox(box, box + 3);
                continue;
            }
            auto node = std::make_unique<ZModelNode>();
            CopyInto(node->name, sizeof node->name, name);
            CopyInto(node->text, sizeof node->text, text);
            CopyInto(node->text2, sizeof node->text2, text2);
            // Null when no bone has that name; the node is added all the same.
            node->bone = model.FindBone(boneName.c_str());
            // The radius reaches from the centre to a corner. A box from (0, 0, 0) to (2, 4, 4)
            // has its centre at (1, 2, 2), so d2 is 1 + 4 + 4 = 9 and the radius 3.
            float d2 = 0;
            for (int k = 0; k < 3; ++k) {
                node->boxMin[k] = box[k];
                node->boxMax[k] = box[3 + k];
                node->centre[k] = (box[k] + box[3 + k]) * 0.5f;
                d2 += (node->centre[k] - box[k]) * (node->centre[k] - box[k]);
            }
            node->radius = std::sqrt(d2);
            node->value1 = v1;
            node->value2 = v2;
            model.AddNode(std::move(node));
        }
        return true;
    }

    ZModel& model;
    const uint8_t* data;
    size_t size;
    ZByteReader file;
    // Filled by Locate and indexed by Chunk; the optional steps test found before they read.
    Span spans[ChunkCount];
};

} // namespace

// Returns 0 on success and 1 on refusal, with the reason in error. The name is not opened here; it
// supplies the path and the texture folder.
int32_t ZModel::LoadBytes(const uint8_t* data, size_t size, const char* name) {
    error.clear();
    ZCopyText(path, sizeof path, name ? name : "");
    std::string folder;
    // "pets/cat.pet" gives the folder "pets"; a name without a slash leaves it empty.
    if (const char* slash = name ? std::strrchr(name, '/') : nullptr)
        folder.assign(name, size_t(slash - name));
    PetReader reader(*this, data, size);
    if (!reader.Read(folder.c_str())) {
        error = reader.error;
        return 1;
    }
    // Shown only when the whole file was read, and the load still succeeds.
    if (reader.badTexture) {
        char text[PathCapacity + 64];
        std::snprintf(text, sizeof text, "%s 의 텍스쳐 정보가 잘못 되었습니다.", path);
        ZMessageBox(nullptr, text, "주의", ZMessageBoxKind::Warning);
    }
    // Reached only when every chunk was accepted, so it never runs on a partly filled model.
    FinishLoad();
    return 0;
}

bool ZModel::ReadModelFile(const char* name, std::vector<uint8_t>& bytes) {
    switch (ZReadWholeFile(name, MaxFileBytes, bytes)) {
        case ZWholeFile::Missing:
            error = "cannot open the file";
            return false;
        case ZWholeFile::TooLarge:
            error = "the file is empty or too large";
            return false;
        case ZWholeFile::Unreadable:
            error = "cannot read the file";
            return false;
        case ZWholeFile::Read:
            break;
    }
    // A file of no bytes can be read without error, so it has to be refused separately.
    if (bytes.empty()) {
        error = "the file is empty or too large";
        return false;
    }
    return true;
}

int32_t ZModel::Load(const char* name) {
    if (!name)
        return 1;
    std::vector<uint8_t> bytes;
    if (!ReadModelFile(name, bytes))
        return 1;
    // The bytes are freed on return, so whatever the model keeps must have been copied out of
    // them.
    return LoadBytes(bytes.data(), bytes.size(), name);
}
