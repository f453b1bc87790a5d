/*
 * Turns parsed text sections into a pet model: bones, painted textures, skinned triangles, motions
 * on one shared time line, face animations and nodes. BuildModel starts a Builder whose Run drops
 * replaced sections, then reads bones, then textures, then the rest in file order, because later
 * readers look bones and textures up by name. Shapes go through AddGrid to AddVertex and
 * AddTriangle, while motions gather keys in maps that FinishKeys completes once the last motion is
 * known. Reading stops at the first problem, with the message left in the shared error string.
 * Names are looked up in UTF-8 and stored in the model as CP949.
 */
#include "tools/mkpet/PetBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "foundation/ZMath.h"
#include "platform/ZCodePage.h"
#include "tools/mkpet/ModelPainter.h"

namespace mkpet {

namespace {

using Vec = std::array<float, 3>;

constexpr float Pi = 3.14159265f;
// A full turn is 131072 units, so 90 degrees becomes 32768.
constexpr float TurnUnitsPerDegree = 131072.0f / 360.0f;
constexpr float FramesPerSecond = 30.0f;
// A vertex weight stores its bone in one byte.
constexpr size_t MaxBones = 255;
constexpr size_t MaxTextures = 255; // a triangle names its texture in one byte
constexpr size_t MaxEvents = 256;
constexpr int32_t AttackOn = 1, AttackOff = 2;
// Samples a swing takes per cycle.
constexpr int SwingSteps = 8;

Vec Add(Vec a, Vec b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec Sub(Vec a, Vec b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec Scale(Vec a, float s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}
float Dot(Vec a, Vec b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec Cross(Vec a, Vec b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Unit(Vec a) {
    // A zero vector comes back unchanged, since it has no direction and dividing by its length
    // would give NaN.
    const float l = std::sqrt(Dot(a, a));
    return l > 0 ? Scale(a, 1.0f / l) : a;
}

std::string Cp949(const std::string& utf8) {
    // CP949 uses at most two bytes for a character and UTF-8 at least one, so twice the input plus
    // a terminator has room. The resize then cuts the buffer to the length the converter reports.
    std::string out(utf8.size() * 2 + 1, '\0');
    const size_t n = ZUtf8ToCp949(utf8.c_str(), out.data(), out.size());
    out.resize(n);
    return out;
}

// Reads a line's words: numbers where asked, with the line's place in messages.
class Words {
  public:
    // Keeps references to the entry and the error string, so both must outlive this object.
    Words(const Entry& e, std::string& error) : entry(e), err(error) {
        std::istringstream in(e.value);
        std::string w;
        while (in >> w)
            words.push_back(w);
    }
    size_t Count() const { return words.size(); }
    const std::string& Word(size_t i) const { return words[i]; }
    bool Number(size_t i, float& out) {
        // The count is checked here so that callers may ask for a word that is not there and get a
        // message instead of an out-of-range read.
        if (i >= words.size())
            return Fail("wants more values");
        char* end = nullptr;
        // The whole word has to be consumed: 1.5 passes, 1.5m does not. Words such as inf and nan
        // parse as floats, hence the finite test.
        out = std::strtof(words[i].c_str(), &end);
        if (!end || *end || !std::isfinite(out))
            return Fail("'" + words[i] + "' is not a number");
        return true;
    }
    bool Numbers(size_t from, size_t n, float* out) {
        // Stops at the first bad word, so out may be partly overwritten on failure.
        for (size_t i = 0; i < n; ++i)
            if (!Number(from + i, out[i]))
                return false;
        return true;
    }
    bool Fail(const std::string& why) {
        // Returns false so that a caller can report and leave in one statement.
        err = entry.where + ": " + entry.key + ": " + why;
        return false;
    }
    // Everything after the first n words, as written.
    std::string Rest(size_t n) const {
        // Works on the raw value because the split words have lost their spacing. Skipping one
        // word of "0.5 step left" gives "step left"; a value that ends within the skipped words
        // gives an empty text.
        size_t at = 0;
        const std::string& v = entry.value;
        for (size_t i = 0; i < n; ++i) {
            at = v.find_first_not_of(" \t", at);
            at = v.find_first_of(" \t", at);
            if (at == std::string::npos)
                return "";
        }
        at = v.find_first_not_of(" \t", at);
        return at == std::string::npos ? "" : v.substr(at);
    }

  private:
    const Entry& entry;
    std::string& err;
    std::vector<std::string> words;
};

struct Bone {
    std::string name; // CP949
    // An index into the bones read so far; -1 marks the root.
    int32_t parent = -1;
    Vec at{0, 0, 0};     // relative to the parent
    // The sum of the at offsets from the root down to this bone.
    Vec origin{0, 0, 0}; // at rest, in model space
};

// A rotation (degrees about x, then y, then z) as the engine's quaternion.
void EulerQuaternion(const float* degrees, float* q) {
    // An identity 3 x 3 rotation followed by a zero offset.
    float frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    RotateXYZ(frame, degrees[0] * TurnUnitsPerDegree, degrees[1] * TurnUnitsPerDegree,
              degrees[2] * TurnUnitsPerDegree);
    QuaternionFromFrame(q, frame);
    NormalizeQuaternion(q);
}

class Builder {
  public:
    Builder(BuiltModel& m, std::string& e) : model(m), error(e) {}

    bool Run(const std::vector<Section>& sections) {
        // A later section of the same kind and name replaces an earlier one in its place.
        std::vector<const Section*> ordered;
        // Maps kind and name to a place in ordered. Taking over the old place matters for bones: a
        // redefined parent still comes before its children. Boxes, cylinders and spheres are not
        // replaceable, so repeated ones add up.
        std::map<std::string, size_t> named;
        static const char* replaceable[] = {"texture", "bone", "face", "motion", "node", "bonebox"};
        for (const Section& s : sections) {
            const bool keyed =
                std::find_if(std::begin(replaceable), std::end(replaceable),
                             [&](const char* k) { return s.kind == k; }) != std::end(replaceable);
            if (keyed) {
                const std::string key = s.kind + " " + s.name;
                auto it = named.find(key);
                if (it != named.end()) {
                    ordered[it->second] = &s;
                    continue;
                }
                named[key] = ordered.size();
            }
            ordered.push_back(&s);
        }
        // Bones first and textures second, whatever the file order, so that the main pass below
        // can resolve names of either kind. Bones among themselves keep file order and must follow
        // their parents.
        for (const char* kind : {"bone", "texture"})
            for (const Section* s : ordered)
                if (s->kind == kind && !(kind[0] == 'b' ? ReadBone(*s) : ReadTexture(*s)))
                    return false;
        // Nodes that name no bone fall back to bones[0], so the list must not be empty from here
        // on.
        if (bones.empty())
            return Fail(sections.empty() ? "" : sections[0].where, "the model has no bone");
        for (const Section* s : ordered) {
            bool ok = true;
            if (s->kind == "box" || s->kind == "cylinder" || s->kind == "sphere")
                ok = ReadShape(*s);
            else if (s->kind == "motion")
                ok = ReadMotion(*s);
            else if (s->kind == "face")
                ok = ReadFace(*s);
            else if (s->kind == "node" || s->kind == "bonebox")
                ok = ReadNode(*s);
            else if (s->kind != "bone" && s->kind != "texture")
                ok = Fail(s->where, "unknown section [" + s->kind + "]");
            if (!ok)
                return false;
        }
        // Needs the span of the last motion too, so it has to wait until the loop has ended.
        FinishKeys();
        return FinishEvents();
    }

  private:
    BuiltModel& model;
    std::string& error;
    // In the same order as model.pet.bones, so one index serves both.
    std::vector<Bone> bones;
    std::map<std::string, int32_t> boneIndex;    // by UTF-8 name
    std::map<std::string, int32_t> textureIndex; // by UTF-8 name
    // Key lists on the whole time line, by bone.
    std::map<int32_t, std::vector<ZRotationKey>> rotations;
    std::map<int32_t, std::vector<ZPositionKey>> positions;
    struct Span {
        float start, end;
    };
    std::vector<Span> spans; // every motion's place on the time line
    std::map<int32_t, std::vector<size_t>> rotatedIn, movedIn; // bone -> motions keying it
    // Where the next motion begins on the time line, in seconds.
    float nextStart = 0.0f;

    bool Fail(const std::string& where, const std::string& why) {
        error = where.empty() ? why : where + ": " + why;
        return false;
    }

    // The pointer leads into s.entries and is null when the key is absent.
    const Entry* Find(const Section& s, const char* key) const {
        const Entry* found = nullptr;
        for (const Entry& e : s.entries)
            if (e.key == key)
                found = &e; // the last one counts
        return found;
    }
    bool NumbersOf(const Section& s, const char* key, size_t n, float* out, bool required) {
        const Entry* e = Find(s, key);
        // A missing optional key succeeds and leaves out as it was, so callers put the default
        // there first.
        if (!e)
            return required ? Fail(s.where, "[" + s.kind + "] needs " + key) : true;
        Words w(*e, error);
        if (w.Count() != n)
            return w.Fail("wants " + std::to_string(n) + " numbers");
        return w.Numbers(0, n, out);
    }
    std::string TextOf(const Section& s, const char* key, const std::string& fallback = "") {
        const Entry* e = Find(s, key);
        return e ? e->value : fallback;
    }
    bool BoneOf(const std::string& where, const std::string& name, int32_t& out) {
        auto it = boneIndex.find(name);
        if (it == boneIndex.end())
            return Fail(where, "no bone '" + name + "'");
        out = it->second;
        return true;
    }

    bool ReadBone(const Section& s) {
        if (s.name.empty())
            return Fail(s.where, "a bone needs a name");
        if (bones.size() >= MaxBones)
            return Fail(s.where, "more than 255 bones");
        Bone b;
        b.name = Cp949(s.name);
        const std::string parent = TextOf(s, "parent");
        // The first bone read becomes the root and keeps parent -1. A later one must name a bone
        // already in boneIndex, which keeps a parent's index below its child's and rules out
        // loops.
        if (bones.empty()) {
            if (!parent.empty())
                return Fail(s.where, "the first bone is the root and has no parent");
        } else if (!BoneOf(s.where, parent.empty() ? "?" : parent, b.parent)) {
            return Fail(s.where, "parent '" + parent + "' is not a bone defined before");
        }
        if (!NumbersOf(s, "at", 3, b.at.data(), false))
            return false;
        // The parent's origin is final by now, so one addition is enough: a parent at (0, 1, 0)
        // and an offset of (0.2, 0.3, 0) give (0.2, 1.3, 0).
        b.origin = b.parent >= 0 ? Add(bones[size_t(b.parent)].origin, b.at) : b.at;
        boneIndex[s.name] = int32_t(bones.size());
        bones.push_back(b);
        ZPetData::Bone out;
        out.name = b.name;
        // The model stores the root with parent 0, its own index, where Bone uses -1.
        out.parent = b.parent < 0 ? 0 : b.parent;
        // The last three numbers of the rest frame are the offset from the parent.
        out.rest[9] = b.at[0], out.rest[10] = b.at[1], out.rest[11] = b.at[2];
        model.pet.bones.push_back(out);
        return true;
    }

    bool ColourOf(const Section& s, const char* key, Colour& c) {
        // Passes the current colour in as the default. Fractions are cut off, and the channels are
        // not limited here; Canvas::Set clamps what it writes.
        float v[3] = {float(c.r), float(c.g), float(c.b)};
        if (!NumbersOf(s, key, 3, v, false))
            return false;
        c = {int(v[0]), int(v[1]), int(v[2])};
        return true;
    }
    bool ByteOf(const Section& s, const char* key, uint8_t& out) {
        float v = float(out);
        if (!NumbersOf(s, key, 1, &v, false))
            return false;
        // Tested before the cast, because turning an out-of-range float into a byte is undefined.
        // A fraction is cut off, so 254.6 becomes 254.
        if (v < 0 || v > 255)
            return Fail(s.where, std::string(key) + " is 0-255");
        out = uint8_t(v);
        return true;
    }

    bool ReadTexture(const Section& s) {
        if (model.pet.textures.size() >= MaxTextures)
            return Fail(s.where, "more than 255 textures");
        if (s.name.empty() || s.name.find_first_of("/\\ ") != std::string::npos)
            return Fail(s.where, "a texture needs a name without spaces or slashes");
        // The mark is optional and becomes the first character of the file name.
        const std::string mark = TextOf(s, "mark");
        if (mark.size() > 1 ||
            (mark.size() == 1 && std::string("#@[{}~").find(mark) == std::string::npos))
            return Fail(s.where, "mark is one of # @ [ { } ~");
        ZPetData::Texture t;
        t.name = Cp949(mark + s.name + ".bmp");
        // Counted in CP949 bytes with the mark and .bmp included: a marked name has 31 - 1 - 4 =
        // 26 bytes left, or 13 Hangul syllables at two bytes each.
        if (t.name.size() > 31)
            return Fail(s.where, "the file name " + t.name + " is longer than 31 bytes");
        if (!ByteOf(s, "own", t.own) || !ByteOf(s, "group", t.group) ||
            !ByteOf(s, "opacity", t.opacity))
            return false;
        float size[2] = {64, 64};
        Colour colour, second{40, 40, 40};
        if (!NumbersOf(s, "size", 2, size, false) || !ColourOf(s, "colour", colour) ||
            !ColourOf(s, "colour2", second))
            return false;
        const std::string paint = TextOf(s, "paint", "solid");
        PaintedTexture p;
        p.file = t.name;
        // The painter checks the pattern name and the size limits and answers null for either, so
        // one message names both.
        p.image = PaintModelTexture(paint, int(size[0]), int(size[1]), colour, second);
        if (!p.image)
            return Fail(s.where, "cannot paint '" + paint + "' at " + std::to_string(int(size[0])) +
                                     " x " + std::to_string(int(size[1])) +
                                     " (patterns: " + KnownModelPatterns() + "; sizes 8-256)");
        // Registered last, after the checks have passed, so textures and images stay in step:
        // entry n of one belongs to entry n of the other.
        textureIndex[s.name] = int32_t(model.pet.textures.size());
        model.pet.textures.push_back(t);
        model.images.push_back(std::move(p));
        return true;
    }

    bool TextureOf(const Section& s, const char* key, int32_t& out, bool required) {
        const std::string name = TextOf(s, key);
        // An absent optional texture leaves out alone, which is how a box's front and back fall
        // back to its main texture.
        if (name.empty()) {
            if (required)
                return Fail(s.where, "[" + s.kind + "] needs " + key);
            return true;
        }
        auto it = textureIndex.find(name);
        if (it == textureIndex.end())
            return Fail(s.where, "no texture '" + name + "'");
        out = it->second;
        return true;
    }

    // --- Meshes -------------------------------------------------------------------------

    struct Shape {
        int32_t bone = 0;
        // Half the length of the soft zone around the joint, in model units; 0 ties the shape
        // wholly to its bone.
        float blend = 0;
        // Has to be set before AddGrid runs, since AddVertex takes the bone's direction from it.
        Vec centre{0, 0, 0};
    };

    // The vertex's weights: wholly the shape's bone, or near its joint shared with the parent
    // in proportion to how far past the joint it lies.
    int32_t AddVertex(const Shape& shape, Vec p) {
        ZPetData::Vertex v;
        v.p[0] = p[0], v.p[1] = p[1], v.p[2] = p[2];
        const Bone& b = bones[size_t(shape.bone)];
        // A bone has no stored direction, so the line from its joint to the shape's centre serves
        // as one. With the centre on the joint there is no such line, and the vertex goes wholly
        // to the bone.
        const Vec axis = Sub(shape.centre, b.origin);
        float w = 1.0f;
        if (b.parent >= 0 && shape.blend > 0 && Dot(axis, axis) > 1e-8f) {
            const float s = Dot(Sub(p, b.origin), Unit(axis));
            // At the joint the weight is one half, and it reaches 0 and 1 at a distance of blend
            // before and after it. With blend 0.1 and a vertex 0.05 past the joint: (0.05 + 0.1) /
            // 0.2 = 0.75.
            w = std::clamp((s + shape.blend) / (2 * shape.blend), 0.0f, 1.0f);
        }
        // The two bytes add up to 255: 0.75 rounds to 191 and leaves 64 for the parent. The floor
        // of 1 keeps the shape's own bone in the list even far behind the joint. A root bone gets
        // the full 255, so its parent of -1 is not written.
        const int byte = std::clamp(int(std::lround(w * 255)), 1, 255);
        v.weights.push_back({uint8_t(byte), uint8_t(shape.bone)});
        if (byte < 255)
            v.weights.push_back({uint8_t(255 - byte), uint8_t(b.parent)});
        model.pet.vertices.push_back(v);
        return int32_t(model.pet.vertices.size() - 1);
    }

    // One triangle facing along its corners' normals: (p1 - p0) x (p2 - p0) points out.
    void AddTriangle(const int32_t (&v)[3], const Vec (&n)[3], const float (&uv)[3][2],
                     int32_t texture) {
        ZPetData::Triangle t;
        int order[3] = {0, 1, 2};
        const auto P = [&](int i) {
            const float* p = model.pet.vertices[size_t(v[i])].p;
            return Vec{p[0], p[1], p[2]};
        };
        // The winding is taken from the positions and compared with the summed normals, so shape
        // code need not care which way its grid runs. Corners (0,0,0), (0,1,0), (1,0,0) with
        // normals along +z give a face of (0,0,-1); swapping the last two turns it to +z.
        const Vec face = Cross(Sub(P(1), P(0)), Sub(P(2), P(0)));
        if (Dot(face, Add(Add(n[0], n[1]), n[2])) < 0)
            std::swap(order[1], order[2]);
        for (int k = 0; k < 3; ++k) {
            // Position, normal and texture coordinates move together when corners are swapped.
            const int i = order[k];
            t.c[k] = ZCorner{v[i], {n[i][0], n[i][1], n[i][2]}, uv[i][0], uv[i][1]};
        }
        t.texture = uint8_t(texture);
        model.pet.triangles.push_back(t);
    }

    // A grid of (cols + 1) x (rows + 1) vertices given by a function of (s, t) in 0..1.
    template <class F> void AddGrid(const Shape& shape, int cols, int rows, int32_t texture, F at) {
        // Adds the vertices of the whole grid first, then cuts its cells into triangles by index.
        // The seam of a closed shape appears twice, at s = 0 and s = 1, so that the texture runs
        // on to 1 there rather than back to 0.
        std::vector<int32_t> ids;
        std::vector<Vec> normals;
        std::vector<std::array<float, 2>> uvs;
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                Vec p, n;
                const float s = float(c) / float(cols), t = float(r) / float(rows);
                // The callback has to fill in p and n completely, as they start uninitialised. The
                // normal may have another length than 1, since Unit follows.
                at(s, t, p, n);
                ids.push_back(AddVertex(shape, p));
                normals.push_back(Unit(n));
                uvs.push_back({s, t});
            }
        // Vertices are numbered row by row: with one column, id(1, 2) is 2 * 2 + 1 = 5.
        const auto id = [&](int c, int r) { return size_t(r * (cols + 1) + c); };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                const size_t q[4] = {id(c, r), id(c + 1, r), id(c + 1, r + 1), id(c, r + 1)};
                for (int half = 0; half < 2; ++half) {
                    // The halves are corners 0, 1, 2 and 0, 2, 3, which share the diagonal.
                    const size_t k[3] = {q[0], q[half ? 2 : 1], q[half ? 3 : 2]};
                    const int32_t v[3] = {ids[k[0]], ids[k[1]], ids[k[2]]};
                    const Vec n[3] = {normals[k[0]], normals[k[1]], normals[k[2]]};
                    const float uv[3][2] = {{uvs[k[0]][0], uvs[k[0]][1]},
                                            {uvs[k[1]][0], uvs[k[1]][1]},
                                            {uvs[k[2]][0], uvs[k[2]][1]}};
                    // A degenerate corner (a sphere's pole) gives no triangle.
                    const auto P = [&](int i) {
                        const float* p = model.pet.vertices[size_t(v[i])].p;
                        return Vec{p[0], p[1], p[2]};
                    };
                    const Vec cr = Cross(Sub(P(1), P(0)), Sub(P(2), P(0)));
                    // The squared length of the cross product is four times the squared area, so
                    // triangles under about 5e-7 in area are dropped. At a sphere's pole or a
                    // cap's centre that is one half of a cell; the other half is kept.
                    if (Dot(cr, cr) > 1e-12f)
                        AddTriangle(v, n, uv, texture);
                }
            }
    }

    bool ReadShape(const Section& s) {
        Shape shape;
        int32_t texture = 0;
        const std::string bone = TextOf(s, "bone");
        if (!BoneOf(s.where, bone.empty() ? "?" : bone, shape.bone) ||
            !TextureOf(s, "texture", texture, true) ||
            !NumbersOf(s, "blend", 1, &shape.blend, false))
            return false;
        if (s.kind == "box")
            return Box(s, shape, texture);
        if (s.kind == "cylinder")
            return Cylinder(s, shape, texture);
        return Sphere(s, shape, texture);
    }

    bool Box(const Section& s, Shape& shape, int32_t texture) {
        float lo[3], hi[3], slices = 1;
        int32_t front = texture, back = texture;
        if (!NumbersOf(s, "from", 3, lo, true) || !NumbersOf(s, "to", 3, hi, true) ||
            !NumbersOf(s, "slices", 1, &slices, false) || !TextureOf(s, "front", front, false) ||
            !TextureOf(s, "back", back, false))
            return false;
        // Sorts the ends on each axis, so from and to may be opposite corners in whichever order.
        for (int k = 0; k < 3; ++k)
            if (lo[k] > hi[k])
                std::swap(lo[k], hi[k]);
        if (slices < 1 || slices > 32)
            return Fail(s.where, "slices is 1-32");
        shape.centre = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
        const int n = int(slices);
        // Each side: its normal axis and sign, and the two axes across it (u to the viewer's
        // right seen from outside, v down), v running along y where the side has it.
        struct Side {
            int axis;
            float sign;
            int uAxis;
            float uSign;
            int vAxis;
        };
        static const Side sides[6] = {{2, 1, 0, -1, 1},  {2, -1, 0, 1, 1}, {0, 1, 2, 1, 1},
                                      {0, -1, 2, -1, 1}, {1, 1, 0, 1, 2},  {1, -1, 0, 1, 2}};
        for (const Side& side : sides) {
            // Slices cut just the four upright sides, adding rows of vertices along y where a
            // blended joint can bend; top and bottom stay single cells. A box of n slices has 8n +
            // 16 vertices: 24 for one slice, 48 for four.
            const int rows = side.vAxis == 1 ? n : 1;
            // The +z side is the front and the -z side the back.
            const int32_t sideTexture = side.axis != 2 ? texture : side.sign > 0 ? front : back;
            AddGrid(shape, 1, rows, sideTexture, [&](float u, float v, Vec& p, Vec& nrm) {
                // The side's axis, uAxis and vAxis are three different axes, so the assignments
                // below fill p completely.
                p[side.axis] = side.sign > 0 ? hi[side.axis] : lo[side.axis];
                // Mirrors u where it runs against its axis: on the front, u = 0 lands on the
                // largest x.
                const float uu = side.uSign > 0 ? u : 1 - u;
                p[side.uAxis] = lo[side.uAxis] + uu * (hi[side.uAxis] - lo[side.uAxis]);
                // v = 0 at the top (largest y) or at the far end (largest z).
                p[side.vAxis] = hi[side.vAxis] - v * (hi[side.vAxis] - lo[side.vAxis]);
                nrm = {0, 0, 0};
                nrm[side.axis] = side.sign;
            });
        }
        return true;
    }

    // Two unit vectors across an axis.
    static void Across(Vec d, Vec& a, Vec& b) {
        // The helper must not be nearly parallel to d, or the cross product would shrink towards
        // zero. For d = (0, 1, 0) the helper is the x axis, a becomes (0, 0, 1) and b (1, 0, 0).
        const Vec helper = std::fabs(d[1]) < 0.9f ? Vec{0, 1, 0} : Vec{1, 0, 0};
        a = Unit(Cross(helper, d));
        b = Unit(Cross(d, a));
    }

    bool Cylinder(const Section& s, Shape& shape, int32_t texture) {
        Vec a, b;
        float sides = 8, rings = 4, caps = 1;
        const Entry* re = Find(s, "radius");
        if (!NumbersOf(s, "from", 3, a.data(), true) || !NumbersOf(s, "to", 3, b.data(), true) ||
            !NumbersOf(s, "sides", 1, &sides, false) || !NumbersOf(s, "rings", 1, &rings, false) ||
            !NumbersOf(s, "caps", 1, &caps, false))
            return false;
        if (!re)
            return Fail(s.where, "[cylinder] needs radius");
        Words rw(*re, error);
        float r[2];
        // The count is tested before reading because r holds two values. Numbers writes its own
        // message on failure, so Fail is called just for a wrong count.
        if (rw.Count() < 1 || rw.Count() > 2 || !rw.Numbers(0, rw.Count(), r))
            return rw.Count() < 1 || rw.Count() > 2 ? rw.Fail("wants one or two radii") : false;
        // r[0] belongs to the from end and r[1] to the to end; a single radius gives a straight
        // tube.
        if (rw.Count() == 1)
            r[1] = r[0];
        if (sides < 3 || sides > 64 || rings < 1 || rings > 64)
            return Fail(s.where, "sides is 3-64 and rings 1-64");
        const Vec axis = Sub(b, a);
        // Without a length there is no direction for Unit, and the slope below would divide by
        // zero.
        if (Dot(axis, axis) < 1e-8f)
            return Fail(s.where, "from and to are the same point");
        const Vec d = Unit(axis);
        Vec x, y;
        Across(d, x, y);
        shape.centre = Scale(Add(a, b), 0.5f);
        // How far the side leans: radii 0.3 and 0.1 over a length of 0.4 give 0.5, so the normal
        // tips half a unit towards the narrow end for one unit outwards. Equal radii give 0.
        const float slope = (r[0] - r[1]) / std::sqrt(Dot(axis, axis));
        AddGrid(shape, int(sides), int(rings), texture, [&](float u, float v, Vec& p, Vec& n) {
            const float angle = u * 2 * Pi;
            const Vec radial = Add(Scale(x, std::cos(angle)), Scale(y, std::sin(angle)));
            const float radius = r[0] + v * (r[1] - r[0]);
            p = Add(Add(a, Scale(axis, v)), Scale(radial, radius));
            n = Add(radial, Scale(d, slope));
        });
        if (caps != 0)
            for (int end = 0; end < 2; ++end) {
                // A cap is a flat disc: v = 0 is the rim and v = 1 the centre, where the row
                // collapses to a point. Both caps run round in the same direction, and AddTriangle
                // sets their winding from the opposite normals.
                const Vec c = end ? b : a;
                const Vec n = end ? d : Scale(d, -1);
                const float radius = r[end];
                AddGrid(shape, int(sides), 1, texture, [&](float u, float v, Vec& p, Vec& nrm) {
                    const float angle = u * 2 * Pi;
                    const Vec radial = Add(Scale(x, std::cos(angle)), Scale(y, std::sin(angle)));
                    p = Add(c, Scale(radial, radius * (1 - v)));
                    nrm = n;
                });
            }
        return true;
    }

    bool Sphere(const Section& s, Shape& shape, int32_t texture) {
        Vec c;
        float sides = 10;
        const Entry* re = Find(s, "radius");
        if (!NumbersOf(s, "centre", 3, c.data(), true) || !NumbersOf(s, "sides", 1, &sides, false))
            return false;
        if (!re)
            return Fail(s.where, "[sphere] needs radius");
        Words rw(*re, error);
        float r[3];
        // Checked before reading, because r has room for three values: the radii along x, y and z.
        if (rw.Count() != 1 && rw.Count() != 3)
            return rw.Fail("wants one radius or three");
        if (!rw.Numbers(0, rw.Count(), r))
            return false;
        if (rw.Count() == 1)
            r[1] = r[2] = r[0];
        if (sides < 4 || sides > 64)
            return Fail(s.where, "sides is 4-64");
        shape.centre = c;
        // Half as many rows as columns, since v spans half a turn and u a whole one: 10 sides give
        // 5 rows, and the smallest count, 4, gives 2.
        AddGrid(shape, int(sides), int(sides) / 2, texture, [&](float u, float v, Vec& p, Vec& n) {
            // u around y from the front (+z), v from the top pole down.
            const float around = u * 2 * Pi, down = v * Pi;
            const Vec unit{std::sin(down) * std::sin(around), std::cos(down),
                           std::sin(down) * std::cos(around)};
            p = {c[0] + unit[0] * r[0], c[1] + unit[1] * r[1], c[2] + unit[2] * r[2]};
            // On a stretched sphere the normal is not the direction from the centre. Dividing by
            // the radii corrects it: with radii 2, 1, 1 the unit point (0.71, 0.71, 0) gets (0.35,
            // 0.71, 0), leaning to the short axis.
            n = {unit[0] / r[0], unit[1] / r[1], unit[2] / r[2]};
        });
        return true;
    }

    // --- Motions ------------------------------------------------------------------------

    bool ReadMotion(const Section& s) {
        if (s.name.empty())
            return Fail(s.where, "a motion needs a name");
        float length = 1, blend = 0;
        if (!NumbersOf(s, "length", 1, &length, false) || !NumbersOf(s, "blend", 1, &blend, false))
            return false;
        if (length < 0 || length > 600)
            return Fail(s.where, "length is 0-600 seconds");
        ZPetData::Motion m;
        m.name = Cp949(s.name);
        // Motions lie one after another on a single time line. One from 0 to 1 second ends on
        // frame 30, and the next starts on frame 31, at 1.033 seconds.
        m.start = nextStart;
        m.end = nextStart + length;
        // Without a next line the motion names itself as its follower.
        m.next = Cp949(TextOf(s, "next", s.name));
        m.mode = TextOf(s, "mode", "blending");
        m.blend = blend;
        m.remark = Cp949(TextOf(s, "remark"));
        // This motion's number, taken before the push; rotatedIn and movedIn refer to it.
        const size_t index = spans.size();
        spans.push_back({m.start, m.end});
        // Each motion starts on a whole frame at least one frame after the one before, so no
        // two motions share a key time or an event frame.
        nextStart = (std::floor(m.end * FramesPerSecond + 0.5f) + 1) / FramesPerSecond;

        // Angles are summed in degrees before the conversion, because adding quaternions does not
        // combine turns. A new time starts from zero angles, as the map value-initialises its
        // entries.
        std::map<int32_t, std::map<float, Vec>> eulers; // swings, summed
        std::map<int32_t, std::vector<ZRotationKey>> explicitRot;
        std::map<int32_t, std::vector<ZPositionKey>> moves;
        for (const Entry& e : s.entries) {
            Words w(e, error);
            int32_t bone = 0;
            const auto boneWord = [&]() {
                return w.Count() > 0 && BoneOf(e.where, w.Word(0), bone);
            };
            // Times in the file count from the motion's start, not from the start of the time
            // line.
            const auto inside = [&](float t) {
                return t >= 0 && t <= length ? true : w.Fail("time is outside 0..length");
            };
            float v[6];
            if (e.key == "rot" || e.key == "pos") {
                if (w.Count() != 5)
                    return w.Fail("wants BONE TIME X Y Z");
                // v[0] is the time, v[1] to v[3] the angles or the position.
                if (!boneWord() || !w.Numbers(1, 4, v) || !inside(v[0]))
                    return false;
                if (e.key == "rot") {
                    ZRotationKey k{m.start + v[0], {}};
                    EulerQuaternion(v + 1, k.q);
                    explicitRot[bone].push_back(k);
                } else {
                    // The position is relative to the parent and replaces the bone's rest offset,
                    // unlike travel, which adds to it.
                    moves[bone].push_back({m.start + v[0], v[1], v[2], v[3]});
                }
            } else if (e.key == "swing") {
                if (w.Count() < 4 || w.Count() > 6)
                    return w.Fail("wants BONE AXIS DEGREES PHASE [CYCLES [OFFSET]]");
                float cycles = 1, offset = 0;
                if (!boneWord() || !w.Numbers(2, 2, v) || (w.Count() > 4 && !w.Number(4, cycles)) ||
                    (w.Count() > 5 && !w.Number(5, offset)))
                    return false;
                const std::string& ax = w.Word(1);
                if (ax != "x" && ax != "y" && ax != "z")
                    return w.Fail("the axis is x, y or z");
                if (cycles <= 0 || cycles > 16)
                    return w.Fail("cycles is above 0, at most 16");
                // The number of steps follows the cycles: one cycle gives 8 steps and 9 keys. The
                // minimum of 1 covers small values such as 0.05, where rounding gives 0 and f
                // would divide by zero.
                const int steps = std::max(1, int(std::lround(SwingSteps * cycles)));
                for (int k = 0; k <= steps; ++k) {
                    const float f = float(k) / float(steps);
                    const float a =
                        offset + v[0] * std::sin(2 * Pi * cycles * f + v[1] * Pi / 180.0f);
                    // A swing of 30 degrees with phase 0 and one cycle over 2 seconds reaches 30
                    // at k = 2, time 0.5. The axis letter picks the slot: x is 0, y is 1, z is 2.
                    // Swings of one bone with the same number of cycles hit the same times and add
                    // up.
                    eulers[bone][f * length][size_t(ax[0] - 'x')] += a;
                }
            } else if (e.key == "travel") {
                // From one offset of the rest position to another, with an optional bob.
                float t[8] = {0, 0, 0, 0, 0, 0, 0, 1};
                // Six numbers, or eight with a bob; the array's defaults mean no bob and one
                // cycle.
                if (w.Count() != 7 && w.Count() != 9)
                    return w.Fail("wants BONE X0 Y0 Z0 X1 Y1 Z1 [BOB CYCLES]");
                if (!boneWord() || !w.Numbers(1, w.Count() - 1, t))
                    return false;
                const float bob = t[6], cycles = t[7];
                if (cycles <= 0 || cycles > 16)
                    return w.Fail("cycles is above 0, at most 16");
                // A straight path needs just a key at both ends; a bob curves it and is sampled
                // like a swing.
                const int steps = bob != 0 ? std::max(1, int(std::lround(SwingSteps * cycles))) : 1;
                const Vec rest = bones[size_t(bone)].at;
                for (int k = 0; k <= steps; ++k) {
                    const float f = float(k) / float(steps);
                    // Rises from 0 to bob halfway through a cycle and returns to 0, so a positive
                    // bob stays on or above the straight path: 0.2 gives 0.1 at a quarter and 0.2
                    // at a half.
                    const float up = bob * (1 - std::cos(2 * Pi * cycles * f)) / 2;
                    Vec p;
                    for (int a = 0; a < 3; ++a)
                        p[size_t(a)] = rest[size_t(a)] + t[a] + (t[3 + a] - t[a]) * f;
                    moves[bone].push_back({m.start + f * length, p[0], p[1] + up, p[2]});
                }
            } else if (e.key == "event" || e.key == "attack") {
                // Number and inside leave a message of their own, so an error that is still empty
                // means too few words. This depends on BuildModel clearing the string at the
                // start.
                if (w.Count() < 2 || !w.Number(0, v[0]) || !inside(v[0]))
                    return error.empty() ? w.Fail("wants TIME and a text") : false;
                ZPetData::Event ev;
                // Frames count along the whole time line: half a second into a motion that starts
                // on frame 31 is frame 46.
                ev.frame = int32_t(std::lround((m.start + v[0]) * FramesPerSecond));
                if (e.key == "attack") {
                    if (w.Word(1) != "on" && w.Word(1) != "off")
                        return w.Fail("is TIME on or TIME off");
                    ev.value = w.Word(1) == "on" ? AttackOn : AttackOff;
                } else {
                    ev.text = Cp949(w.Rest(1));
                }
                model.pet.events.push_back(ev);
            } else if (e.key != "length" && e.key != "blend" && e.key != "next" &&
                       e.key != "mode" && e.key != "remark") {
                // The keys excluded above were read before the loop; a misspelt key ends up here.
                return w.Fail("unknown key in [motion]");
            }
        }
        for (auto& [bone, samples] : eulers) {
            // Rot keys are finished orientations while swings are angles still to be summed, so
            // the two are not merged for one bone.
            if (explicitRot.count(bone))
                return Fail(s.where, "a bone is turned both by rot and by swing keys");
            for (auto& [t, angles] : samples) {
                ZRotationKey k{m.start + t, {}};
                EulerQuaternion(angles.data(), k.q);
                explicitRot[bone].push_back(k);
            }
        }
        for (auto& [bone, keys] : explicitRot) {
            // Hold needs at least one key. That is given, because a bone enters these maps when
            // its first key is added.
            Hold(keys, m.start, m.end);
            rotations[bone].insert(rotations[bone].end(), keys.begin(), keys.end());
            rotatedIn[bone].push_back(index);
        }
        for (auto& [bone, keys] : moves) {
            Hold(keys, m.start, m.end);
            positions[bone].insert(positions[bone].end(), keys.begin(), keys.end());
            movedIn[bone].push_back(index);
        }
        model.pet.motions.push_back(m);
        return true;
    }

    // Sorted, with keys at the motion's start and end (the nearest key held).
    template <class K> static void Hold(std::vector<K>& keys, float start, float end) {
        // Keys with equal times stay in file order. A lone key 0.5 seconds into a 2 second motion
        // gets copies at 0 and 2, so the pose holds instead of drifting towards keys outside the
        // motion.
        std::stable_sort(keys.begin(), keys.end(),
                         [](const K& a, const K& b) { return a.time < b.time; });
        if (keys.front().time > start) {
            K k = keys.front();
            k.time = start;
            keys.insert(keys.begin(), k);
        }
        if (keys.back().time < end) {
            K k = keys.back();
            k.time = end;
            keys.push_back(k);
        }
    }

    // A bone keyed in some motions rests in the others, so that no motion borrows another's
    // keys across the time line.
    void FinishKeys() {
        // With three motions and a bone turned in the second alone, the first and third get the
        // identity rotation at their start and end.
        for (auto& [bone, keys] : rotations) {
            const auto& keyed = rotatedIn[bone];
            for (size_t i = 0; i < spans.size(); ++i)
                if (std::find(keyed.begin(), keyed.end(), i) == keyed.end())
                    for (float t : {spans[i].start, spans[i].end})
                        keys.push_back({t, {0, 0, 0, 1}});
            // The rest keys were added at the back, so the list has to be put in time order again.
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; });
        }
        for (auto& [bone, keys] : positions) {
            const auto& keyed = movedIn[bone];
            // A position key replaces the offset, so resting means the bone's own at, not zero.
            const Vec rest = bones[size_t(bone)].at;
            for (size_t i = 0; i < spans.size(); ++i)
                if (std::find(keyed.begin(), keyed.end(), i) == keyed.end())
                    for (float t : {spans[i].start, spans[i].end})
                        keys.push_back({t, rest[0], rest[1], rest[2]});
            std::stable_sort(keys.begin(), keys.end(),
                             [](const auto& a, const auto& b) { return a.time < b.time; });
        }
        // Going by bone index puts the key lists in bone order; bones without keys get no entry.
        for (size_t b = 0; b < bones.size(); ++b) {
            const int32_t i = int32_t(b);
            if (!rotations.count(i) && !positions.count(i))
                continue;
            ZPetData::Keys k;
            k.bone = i;
            if (rotations.count(i))
                k.rotations = rotations[i];
            if (positions.count(i))
                k.positions = positions[i];
            model.pet.keys.push_back(std::move(k));
        }
    }

    bool FinishEvents() {
        auto& ev = model.pet.events;
        // Events arrive in section order, which need not be time order within a motion. The stable
        // sort keeps events on the same frame in the order they were written.
        std::stable_sort(ev.begin(), ev.end(),
                         [](const auto& a, const auto& b) { return a.frame < b.frame; });
        if (ev.size() > MaxEvents)
            return Fail("", "more than 256 frame events");
        return true;
    }

    // --- Faces and nodes ----------------------------------------------------------------

    bool ReadFace(const Section& s) {
        int32_t texture = 0;
        // The name is tested first, and a failed TextureOf has set its own message.
        if (s.name.empty() || !TextureOf(s, "texture", texture, true))
            return s.name.empty() ? Fail(s.where, "a face needs a name") : false;
        ZPetData::FaceAnim f;
        f.name = Cp949(s.name);
        // The face refers to its texture by file name. Its group starts as the texture's, and a
        // group line overrides it.
        f.texture = model.pet.textures[size_t(texture)].name;
        f.group = model.pet.textures[size_t(texture)].group;
        if (!ByteOf(s, "group", f.group))
            return false;
        model.pet.faceAnims.push_back(f);
        return true;
    }

    bool ReadNode(const Section& s) {
        ZPetData::Node n;
        const bool boneBox = s.kind == "bonebox";
        if (s.name.empty())
            return Fail(s.where, "a node needs a name");
        int32_t bone = 0;
        // A bonebox takes its own name as the bone; a node reads the bone key, and without one
        // hangs on the root.
        const std::string boneName = boneBox ? s.name : TextOf(s, "bone", "");
        if (boneName.empty())
            n.bone = bones[0].name;
        else if (BoneOf(s.where, boneName, bone))
            n.bone = bones[size_t(bone)].name;
        else
            return false;
        if (!boneBox && boneIndex.count(s.name))
            return Fail(s.where, "a node named like a bone would be read as that bone's box");
        // A bonebox carries its bone's name, which is why the check above keeps plain nodes from
        // using one.
        n.name = boneBox ? n.bone : Cp949(s.name);
        float sphere[4];
        // A sphere line takes precedence over a box line.
        if (Find(s, "sphere")) {
            // The reader's radius is the distance from the box's corner to its centre.
            if (!NumbersOf(s, "sphere", 4, sphere, true))
                return false;
            // A cube with half side h has its corners at h times the root of 3, so radius 0.3
            // gives h = 0.173, and the corner distance comes back as 0.3.
            const float h = sphere[3] / std::sqrt(3.0f);
            for (int k = 0; k < 3; ++k) {
                // box holds the three low bounds, then the three high ones.
                n.box[k] = sphere[k] - h;
                n.box[3 + k] = sphere[k] + h;
            }
        } else if (!NumbersOf(s, "box", 6, n.box, true)) {
            return false;
        }
        n.text = Cp949(TextOf(s, "text"));
        n.text2 = Cp949(TextOf(s, "text2"));
        float values[2] = {0, 0};
        if (!NumbersOf(s, "values", 2, values, false))
            return false;
        // Fractions are cut off towards zero.
        n.value1 = int32_t(values[0]);
        n.value2 = int32_t(values[1]);
        model.pet.nodes.push_back(n);
        return true;
    }
};

} // namespace

bool BuildModel(const std::vector<Section>& sections, BuiltModel& out, std::string& error) {
    // Clearing is needed, since ReadMotion tests the string for emptiness. The model is not
    // cleared: the builder adds to it and counts bones from zero, so out should arrive empty.
    // After a failure it holds whatever was read up to that point.
    error.clear();
    Builder b(out, error);
    return b.Run(sections);
}

} // namespace mkpet
