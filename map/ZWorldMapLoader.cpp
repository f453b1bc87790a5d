// Reading the lumps of a BSP map into a world map: every lump and index is checked against the
// file before it is used.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "foundation/ZFile.h"
#include "foundation/ZText.h"
#include "map/ZBspFile.h"
#include "map/ZLightmapAllocator.h"
#include "map/ZLightmapBlocks.h"
#include "map/ZMapMath.h"
#include "map/ZSkyBox.h"
#include "map/ZWorldMap.h"
#include "map/ZWorldMapLoader.h"
#include "render/ZBillboard.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"

namespace {

// Counted in nodes with the root at depth 1. CheckTrees applies the same limit to the drawing tree
// and to the three collision hulls.
constexpr int32_t kMaxTreeDepth = 1024;
constexpr int32_t kMaxTextureSide = 8192;
// Limit per axis for the light map of one face. With up to four styles side by side a face asks
// the allocator for a strip of at most 16 * 4 = 64 luxels, and both sides fit the uint8_t fields
// of ZMapFaceLight.
constexpr int32_t kMaxLuxels = 16;
// Texture flags of light-map pages: deepest RGB format, light-map slot.
constexpr uint32_t kPageFlags = 0xA0000000u;
constexpr uint32_t kWadFlags = 0x40000000u;

// File coordinates have z up; the engine's have y up.
void ToEngine(const float* in, float* out) {
    // The input is copied before anything is written, so in and out may be the same array.
    // Swapping two axes mirrors space: (1, 2, 3) becomes (1, 3, 2), and a cross product taken over
    // the same vertex order points to the other side than it would in file coordinates.
    float x = in[0], y = in[1], z = in[2];
    out[0] = x;
    out[1] = z;
    out[2] = y;
}

void ReadVector(ZByteReader& r, size_t at, float* out) {
    float v[3] = {r.F32At(at), r.F32At(at + 4), r.F32At(at + 8)};
    ToEngine(v, out);
}

// The box is six 16-bit integers, the three minimums at at and the three maximums six bytes
// further on.
void ReadShortBox(ZByteReader& r, size_t at, float* mins, float* maxs) {
    float a[3] = {float(r.I16At(at)), float(r.I16At(at + 2)), float(r.I16At(at + 4))};
    float b[3] = {float(r.I16At(at + 6)), float(r.I16At(at + 8)), float(r.I16At(at + 10))};
    ToEngine(a, mins);
    ToEngine(b, maxs);
    // Swapping y and z keeps minimum and maximum apart per axis; only order can differ.
    for (int i = 0; i < 3; ++i)
        if (mins[i] > maxs[i])
            std::swap(mins[i], maxs[i]);
}

using ZMapMath::Dot;

// The palette of version-29 textures, read once and kept for the whole run.
const uint8_t* Version29Palette() {
    static uint8_t palette[768];
    static int state = 0; // 0 not tried, 1 loaded, 2 missing
    if (state == 0) {
        // Set to missing before the attempt, so a file that cannot be opened or is shorter than
        // 768 bytes is tried once and not again for every texture. Callers must expect a null
        // pointer.
        state = 2;
        std::unique_ptr<ZFile> f(ZOpenFile("data/test/quake.pal", kFileReadBlock));
        if (f && f->Read(palette, 768) == 768)
            state = 1;
    }
    return state == 1 ? palette : nullptr;
}

} // namespace

// Keeps the reason in the map and hands back its result, so a loading step can end with "return
// Fail(...)". MakeLightmap returns nothing, so LoadFaces looks at map.error after calling it.
bool ZWorldMapLoader::Fail(const std::string& reason) {
    return map.Fail(reason);
}

// Fills the map in an order in which each step can check its indices against what earlier steps
// stored. Lumps are read and checked first, lights and the player start follow, and the geometry
// is tidied last. A false result leaves the map partly filled, with the reason kept by Fail.
bool ZWorldMapLoader::Load() {
    map.version = bsp.Version();

    const char* text =
        reinterpret_cast<const char*>(bsp.LumpReader(ZBspFile::Entities).Bytes().data());
    map.entities.Parse(text, static_cast<size_t>(bsp.LumpLength(ZBspFile::Entities)));

    // Has to come before LoadTextures, which asks the renderer for version-30 textures by name
    // alone.
    if (map.version == 30)
        LoadNamedArchives();
    if (!LoadPlanes() || !LoadTextures())
        return false;

    const int32_t vertexCount = bsp.Count(ZBspFile::Vertices);
    map.vertices.resize(static_cast<size_t>(vertexCount));
    for (int32_t i = 0; i < vertexCount; ++i) {
        ZByteReader r = bsp.Record(ZBspFile::Vertices, i);
        ReadVector(r, 0, map.vertices[static_cast<size_t>(i)].position);
        map.vertices[static_cast<size_t>(i)].lightIndex = -1;
    }

    const std::span<const uint8_t> vis = bsp.LumpReader(ZBspFile::Visibility).Bytes();
    map.visibility.assign(vis.begin(), vis.end());

    // The order matters. Nodes need the planes; faces need planes, textures and vertices; leaves
    // check their mark surfaces against the faces and get their parents from the nodes; roots are
    // checked against nodes and clip nodes. CheckTrees must pass before LoadBrushModels, the first
    // step that walks the tree with LeafOfPoint.
    if (!LoadNodes() || !LoadFaces() || !LoadClipNodes() || !LoadLeaves() || !LoadRoots() ||
        !CheckTrees() || !LoadBrushModels())
        return false;

    LoadLights();

    // A map without this entity still loads; hasStart is set only when the origin could be
    // scanned. The angle is taken as written, with no change of axes.
    if (const ZEntityList::Entity* player = map.entities.FindEntity("info_player_start")) {
        float origin[3] = {0, 0, 0};
        if (ZEntityList::ScanEntity(player, "origin %f %f %f", &origin[0], &origin[1],
                                    &origin[2])) {
            ToEngine(origin, map.start);
            map.hasStart = true;
        }
        ZEntityList::ScanEntity(player, "angle %f", &map.startAngle);
    }

    // Vertices in the middle of straight edges must be gone before the planes are computed,
    // because ComputeFacePlanes takes the first three vertices of a face and three points on one
    // line have no normal.
    CleanUp();
    ComputeFacePlanes();
    return true;
}

// A version-30 map names its texture archives in the world entity's "wad" value (paths of the
// machine it was built on, separated by ';'). Each is looked for by its file name beside the map
// and in the game's texture folder, so that a map brought along with its archives shows its
// textures; the game's own archive stays loaded either way.
void ZWorldMapLoader::LoadNamedArchives() {
    if (!map.renderer)
        return;
    const char* wads = ZEntityList::GetEntityValue(map.entities.At(0), "wad");
    if (!wads)
        return;
    // The folder keeps its trailing slash: "maps/a.bsp" gives "maps/". Without a slash
    // find_last_of returns npos, npos + 1 wraps to 0, and the folder is empty, so the name is
    // looked up as it stands.
    std::string folder = map.path.substr(0, map.path.find_last_of('/') + 1);
    std::string list = wads;
    // The end position is allowed in, so a list without a closing ';' still yields its last item:
    // for "a;b" the start goes 0, 2, 4 and the loop ends. A trailing ';' or an empty value only
    // gives an empty name, which is skipped.
    for (size_t at = 0; at <= list.size();) {
        size_t end = list.find(';', at);
        if (end == std::string::npos)
            end = list.size();
        std::string item = list.substr(at, end - at);
        at = end + 1;
        // Both kinds of slash are cut at, since the paths may come from another system:
        // "\\tools\\wads\\x.wad" and "tools/x.wad" both leave "x.wad".
        size_t slash = item.find_last_of("/\\");
        std::string name = slash == std::string::npos ? item : item.substr(slash + 1);
        if (name.empty() || name.find("..") != std::string::npos)
            continue;
        // The copy beside the map wins over the one in the texture folder. The file is opened only
        // to see whether it exists, and the break leaves this inner loop, so the next name in the
        // list is still handled.
        for (const std::string& candidate : {folder + name, "data/map/texture/" + name}) {
            std::unique_ptr<ZFile> probe(ZOpenFile(candidate.c_str(), 16));
            if (probe) {
                map.renderer->LoadArchive(candidate.c_str());
                break;
            }
        }
    }
}

bool ZWorldMapLoader::LoadPlanes() {
    const int32_t count = bsp.Count(ZBspFile::Planes);
    if (count == 0)
        return Fail("the map has no planes");
    map.planes.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ZByteReader r = bsp.Record(ZBspFile::Planes, i);
        ZMapPlane& p = map.planes[static_cast<size_t>(i)];
        ReadVector(r, 0, p.normal);
        // The file stores d with dot(n, p) = d, while the engine's planes satisfy dot(n, p) + dist
        // = 0, the form ComputeFacePlanes also writes. A floor at height 64 has normal (0, 0, 1)
        // and distance 64 in the file and becomes (0, 1, 0) with dist -64.
        p.dist = -r.F32At(12);
    }
    return true;
}

bool ZWorldMapLoader::LoadTextures() {
    const int32_t length = bsp.LumpLength(ZBspFile::Textures);
    ZByteReader lump = bsp.LumpReader(ZBspFile::Textures);
    // An empty lump is accepted here and leaves no textures; if the map has any face, LoadFaces
    // then fails on its texture index.
    if (length == 0)
        return true;
    if (length < 4)
        return Fail("the texture lump is shorter than its count");
    int32_t count = lump.I32At(0);
    // Dividing the length instead of multiplying the count keeps a huge count from overflowing. A
    // lump of 12 bytes has room for (12 - 4) / 4 = 2 offsets.
    if (count < 0 || count > (length - 4) / 4)
        return Fail("the texture count does not fit its lump");
    map.textures.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ZMapTexture& t = map.textures[static_cast<size_t>(i)];
        t = ZMapTexture{};
        int32_t offset = lump.I32At(size_t(4 + 4 * i));
        // Even a hole needs a size other than zero, because LoadFaces divides the texture
        // coordinates by width and height.
        if (offset == -1) {
            // A directory hole: the texture is drawn untextured.
            t.width = t.height = 64;
            continue;
        }
        // Each record starts with a 40-byte header that must fit whole. The sum is made in 64 bits
        // so that an offset near the top of the 32-bit range cannot wrap round and pass.
        if (offset < 0 || int64_t(offset) + 40 > length)
            return Fail("texture " + std::to_string(i) + " lies outside its lump");
        ZByteReader r = lump.Range(size_t(offset), size_t(length - offset));
        r.Read(t.name, 16);
        // A name may fill all 16 bytes without a terminator, so one is added behind them before
        // the string functions below run.
        t.name[16] = 0;
        uint32_t w = r.U32At(16), h = r.U32At(20);
        if (w == 0 || h == 0 || w > uint32_t(kMaxTextureSide) || h > uint32_t(kMaxTextureSide))
            return Fail("texture " + std::string(t.name) + " has an unusable size");
        t.width = int32_t(w);
        t.height = int32_t(h);
        if (std::strchr(t.name, '~'))
            t.kind = kTextureTranslucent;
        // Tested after '~', so a name holding both ends up as sky. The match may be anywhere in
        // the name, not just at its start.
        if (std::strstr(t.name, "sky"))
            t.kind = kTextureSky;
        // Without a renderer the sizes and kinds are still filled in, since the face coordinates
        // depend on them; only the handles are left out.
        if (!map.renderer)
            continue;
        if (map.version == 30) {
            t.handle = map.renderer->LoadTexture(t.name, kWadFlags);
            continue;
        }
        // Version 29 embeds its pixels; a record with only a header has none.
        uint32_t mip = r.U32At(24);
        if (mip == 0)
            continue;
        // The pixel offset counts from the texture's own record, not from the lump, so both
        // offsets are added. The 64-bit sum holds even the largest 32-bit offset plus 8192 * 8192
        // pixels.
        if (int64_t(offset) + mip + int64_t(w) * h > length)
            return Fail("texture " + std::string(t.name) + " has pixels outside its lump");
        const uint8_t* palette = Version29Palette();
        if (!palette)
            continue;
        ZBitmap* bitmap = ZBitmap::Create(t.width, t.height, 8);
        if (!bitmap)
            continue;
        ZRgbQuad* quads = bitmap->Palette();
        // The palette file holds red, green, blue triples, while the bitmap's entries start with
        // blue, so the first and third bytes change places.
        for (int c = 0; c < 256; ++c)
            quads[c] = ZRgbQuad{palette[3 * c + 2], palette[3 * c + 1], palette[3 * c], 0};
        const uint8_t* pixels = r.Range(mip, size_t(w) * h).Bytes().data();
        // Copied row by row through Row, so the bitmap's own row order and spacing are respected,
        // while the source rows are packed w bytes apart.
        for (int32_t y = 0; y < t.height; ++y)
            std::memcpy(bitmap->Row(y), pixels + size_t(y) * w, w);
        // The bitmap is released as soon as the texture is made, unlike the light-map pages, which
        // stay in map.pages and are sent to their textures again later.
        t.handle = map.renderer->CreateTextureFromBitmap(nullptr, bitmap, 0);
        delete bitmap;
    }
    return true;
}

bool ZWorldMapLoader::LoadNodes() {
    const int32_t count = bsp.Count(ZBspFile::Nodes);
    const int32_t leafCount = bsp.Count(ZBspFile::Leaves);
    const int32_t faceCount = bsp.Count(ZBspFile::Faces);
    if (count == 0)
        return Fail("the map has no nodes");
    map.nodes.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ZByteReader r = bsp.Record(ZBspFile::Nodes, i);
        ZMapNode& n = map.nodes[static_cast<size_t>(i)];
        n.plane = r.I32At(0);
        // Children are signed: zero and above is a node index, a negative value is the complement
        // of a leaf index, so -1 means leaf 0 and -5 means leaf 4. The range check below uses the
        // same rule.
        n.children[0] = r.I16At(4);
        n.children[1] = r.I16At(6);
        n.firstFace = r.U16At(20);
        n.faceCount = r.U16At(22);
        n.parent = -1;
        if (n.plane < 0 || n.plane >= int32_t(map.planes.size()))
            return Fail("node " + std::to_string(i) + " names a missing plane");
        for (int32_t child : n.children) {
            if (child >= count || (child < 0 && ~child >= leafCount))
                return Fail("node " + std::to_string(i) + " names a missing child");
        }
        if (int32_t(n.firstFace) + n.faceCount > faceCount)
            return Fail("node " + std::to_string(i) + " lists missing faces");
    }
    // Parents need a second pass, since the first resets parent on every node it reads and would
    // wipe out a link set by an earlier node. A node named by several parents keeps the one with
    // the highest index; a node nobody names keeps -1.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t child : map.nodes[static_cast<size_t>(i)].children)
            if (child >= 0)
                map.nodes[static_cast<size_t>(child)].parent = i;
    return true;
}

bool ZWorldMapLoader::LoadClipNodes() {
    const int32_t count = bsp.Count(ZBspFile::ClipNodes);
    map.clipNodes.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ZByteReader r = bsp.Record(ZBspFile::ClipNodes, i);
        ZMapClipNode& c = map.clipNodes[static_cast<size_t>(i)];
        c.plane = r.I32At(0);
        c.children[0] = r.I16At(4);
        c.children[1] = r.I16At(6);
        if (c.plane < 0 || c.plane >= int32_t(map.planes.size()))
            return Fail("clip node " + std::to_string(i) + " names a missing plane");
        // Only the upper end is checked, because a negative child of a clip node is a contents
        // code that ends the walk, not an index.
        for (int32_t child : c.children)
            if (child >= count)
                return Fail("clip node " + std::to_string(i) + " names a missing child");
    }
    return true;
}

bool ZWorldMapLoader::LoadLeaves() {
    const int32_t count = bsp.Count(ZBspFile::Leaves);
    if (count == 0)
        return Fail("the map has no leaves");
    const int32_t marks = bsp.Count(ZBspFile::MarkSurfaces);
    map.markSurfaces.resize(static_cast<size_t>(marks));
    for (int32_t i = 0; i < marks; ++i) {
        // Mark surfaces are the list through which leaves name their faces. With every entry
        // checked here, CleanUp can index map.faces with them directly.
        map.markSurfaces[static_cast<size_t>(i)] = bsp.Record(ZBspFile::MarkSurfaces, i).U16At(0);
        if (map.markSurfaces[static_cast<size_t>(i)] >= map.faces.size())
            return Fail("mark surface " + std::to_string(i) + " names a missing face");
    }
    map.leaves.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        ZByteReader r = bsp.Record(ZBspFile::Leaves, i);
        ZMapLeaf& l = map.leaves[static_cast<size_t>(i)];
        l.contents = r.I32At(0);
        l.visOffset = r.I32At(4);
        ReadShortBox(r, 8, l.mins, l.maxs);
        l.firstMark = r.U16At(20);
        l.markCount = r.U16At(22);
        l.parent = -1;
        l.firstBrush = -1;
        // The middle of the box is only a first value: it may lie in a neighbouring leaf, and
        // CleanUp then replaces it.
        for (int k = 0; k < 3; ++k)
            l.centre[k] = (l.mins[k] + l.maxs[k]) * 0.5f;
        // A negative offset and a map without visibility data both become -1, so there is one mark
        // for a leaf with no visibility list.
        if (l.visOffset < 0 || map.visibility.empty())
            l.visOffset = -1;
        else if (l.visOffset >= int32_t(map.visibility.size()))
            return Fail("leaf " + std::to_string(i) + " has visibility outside its lump");
        if (int32_t(l.firstMark) + l.markCount > marks)
            return Fail("leaf " + std::to_string(i) + " lists missing mark surfaces");
    }
    // Runs after all leaves are read, because reading a leaf resets its parent. ~child turns the
    // negative value back into a leaf index that LoadNodes has already checked. A leaf shared by
    // several nodes keeps the last one.
    for (int32_t i = 0; i < int32_t(map.nodes.size()); ++i)
        for (int32_t child : map.nodes[static_cast<size_t>(i)].children)
            if (child < 0)
                map.leaves[static_cast<size_t>(~child)].parent = i;
    return true;
}

bool ZWorldMapLoader::LoadFaces() {
    const int32_t count = bsp.Count(ZBspFile::Faces);
    const int32_t texInfoCount = bsp.Count(ZBspFile::TexInfo);
    const int32_t surfEdgeCount = bsp.Count(ZBspFile::SurfEdges);
    const int32_t edgeCount = bsp.Count(ZBspFile::Edges);
    const int32_t lightBytes = bsp.LumpLength(ZBspFile::Lighting);
    map.faces.resize(static_cast<size_t>(count));
    map.faceLights.resize(static_cast<size_t>(count));
    map.faceVertices.clear();
    for (int32_t i = 0; i < count; ++i) {
        ZByteReader r = bsp.Record(ZBspFile::Faces, i);
        ZMapFace& f = map.faces[static_cast<size_t>(i)];
        f = ZMapFace{};
        int32_t plane = r.U16At(0);
        // Any value other than zero counts as the back side, so side is 0 or 1.
        f.side = static_cast<uint8_t>(r.U16At(2) != 0);
        int32_t firstEdge = r.I32At(4);
        int32_t edges = r.U16At(8);
        int32_t texInfo = r.U16At(10);
        if (plane >= int32_t(map.planes.size()))
            return Fail("face " + std::to_string(i) + " names a missing plane");
        if (firstEdge < 0 || int64_t(firstEdge) + edges > surfEdgeCount)
            return Fail("face " + std::to_string(i) + " lists missing edges");
        if (texInfo >= texInfoCount)
            return Fail("face " + std::to_string(i) + " names missing texture axes");
        // The record holds the s axis at 0 and its offset at 12, the t axis at 16 and its offset
        // at 28, then the texture index at 32. Only the axes are turned to engine order; the
        // offsets are plain distances along them.
        ZByteReader ti = bsp.Record(ZBspFile::TexInfo, texInfo);
        float sAxis[3], tAxis[3];
        ReadVector(ti, 0, sAxis);
        ReadVector(ti, 16, tAxis);
        f.s[0] = sAxis[0];
        f.s[1] = sAxis[1];
        f.s[2] = sAxis[2];
        f.s[3] = ti.F32At(12);
        f.t[0] = tAxis[0];
        f.t[1] = tAxis[1];
        f.t[2] = tAxis[2];
        f.t[3] = ti.F32At(28);
        f.texture = ti.I32At(32);
        if (f.texture < 0 || f.texture >= int32_t(map.textures.size()))
            return Fail("texture axes " + std::to_string(texInfo) + " name a missing texture");
        const ZMapPlane& p = map.planes[static_cast<size_t>(plane)];
        // The stored plane is taken as it is, whatever side says. ComputeFacePlanes later replaces
        // it for each face that still has three vertices; an emptied face keeps this one.
        f.plane[0] = p.normal[0];
        f.plane[1] = p.normal[1];
        f.plane[2] = p.normal[2];
        f.plane[3] = p.dist;

        // Vertices of all faces share one list, and a face owns the run from firstVertex on.
        // MakeLightmap relies on this run being complete and on vertexCount being set before it is
        // called.
        f.firstVertex = int32_t(map.faceVertices.size());
        const ZMapTexture& tex = map.textures[static_cast<size_t>(f.texture)];
        for (int32_t e = 0; e < edges; ++e) {
            int32_t surfEdge = bsp.Record(ZBspFile::SurfEdges, firstEdge + e).I32At(0);
            // The sign gives the direction: 7 walks edge 7 from its first vertex, -7 walks the
            // same edge from its second. Negating in 64 bits matters for the lowest 32-bit value,
            // which has no positive counterpart in 32 bits.
            int64_t index = surfEdge < 0 ? -int64_t(surfEdge) : surfEdge;
            if (index >= edgeCount)
                return Fail("face " + std::to_string(i) + " walks a missing edge");
            ZByteReader edge = bsp.Record(ZBspFile::Edges, int32_t(index));
            int32_t vertex = surfEdge >= 0 ? edge.U16At(0) : edge.U16At(2);
            if (vertex >= int32_t(map.vertices.size()))
                return Fail("an edge of face " + std::to_string(i) + " names a missing vertex");
            const float* v = map.vertices[static_cast<size_t>(vertex)].position;
            ZMapFaceVertex fv{};
            fv.vertex = vertex;
            // Dividing by the texture size turns texels into repeats: at s = 96 on a texture 64
            // wide, u is 1.5.
            fv.u = (Dot(sAxis, v) + f.s[3]) / float(tex.width);
            fv.v = (Dot(tAxis, v) + f.t[3]) / float(tex.height);
            map.faceVertices.push_back(fv);
        }
        f.vertexCount = edges;

        ZMapFaceLight& light = map.faceLights[static_cast<size_t>(i)];
        light = ZMapFaceLight{};
        light.page = -1;
        light.block = -1;
        int styles = 0;
        // 255 marks an unused slot. Styles 0, 3, 255, 255 give styles = 2 and a mask of 1 + 8 = 9.
        // Styles from 8 up have a light map but no bit in the mask.
        for (int k = 0; k < 4; ++k) {
            light.styles[k] = r.U8At(size_t(12 + k));
            if (light.styles[k] != 255) {
                ++styles;
                if (light.styles[k] < 8)
                    light.styleMask = uint8_t(light.styleMask | (1u << light.styles[k]));
            }
        }
        int32_t lightOffset = r.I32At(16);
        if (lightOffset >= 0 && styles > 0 && edges > 0) {
            if (lightOffset >= lightBytes)
                return Fail("face " + std::to_string(i) + " has its light map outside its lump");
            // Called only for a face with at least one vertex and one style, so the extents are
            // measured over real points. Running out of page space is not an error there: the face
            // then keeps page -1.
            MakeLightmap(i, lightOffset, sAxis, tAxis);
            if (!map.error.empty())
                return false;
        }
    }
    // The pages were made black; now that every face is in, they go to their textures.
    if (map.renderer)
        for (size_t k = 0; k < map.pages.size(); ++k)
            if (map.pages[k] && map.pageHandles[k])
                map.renderer->ReloadTexture(map.pageHandles[k], map.pages[k]);
    return true;
}

// Measures the face in luxels of 16 texture units, reserves one strip for all its styles, copies
// the light data into the page and gives each vertex its light-map coordinates. The axes come in
// already turned to engine order, matching the stored vertices.
void ZWorldMapLoader::MakeLightmap(int32_t faceIndex, int32_t lightOffset, const float* sAxis,
                                   const float* tAxis) {
    ZMapFace& f = map.faces[static_cast<size_t>(faceIndex)];
    ZMapFaceLight& light = map.faceLights[static_cast<size_t>(faceIndex)];
    float smin = 1e30f, smax = -1e30f, tmin = 1e30f, tmax = -1e30f;
    for (int32_t k = 0; k < f.vertexCount; ++k) {
        const float* v =
            map.vertices[static_cast<size_t>(
                             map.faceVertices[static_cast<size_t>(f.firstVertex + k)].vertex)]
                .position;
        float s = (Dot(sAxis, v) + f.s[3]) / 16.0f;
        float t = (Dot(tAxis, v) + f.t[3]) / 16.0f;
        smin = std::min(smin, s);
        smax = std::max(smax, s);
        tmin = std::min(tmin, t);
        tmax = std::max(tmax, t);
    }
    // The compiler's light map starts at the luxel grid line below the face.
    float sBase = std::floor(smin), tBase = std::floor(tmin);
    // Limited in floating point first: damaged axes can give extents no integer holds.
    auto luxels = [](float extent) {
        // Written so that anything not at least 1, including a value that is not a number, falls
        // to one luxel.
        return extent >= 1.0f ? int32_t(std::min(extent, float(kMaxLuxels))) : 1;
    };
    int32_t width = luxels(std::ceil(smax) - sBase + 1.0f);
    int32_t height = luxels(std::ceil(tmax) - tBase + 1.0f);
    f.lightS = sBase * 16.0f;
    f.lightT = tBase * 16.0f;
    int styles = 0;
    for (uint8_t s : light.styles)
        styles += s != 255;

    const int32_t bytesPerLuxel = map.version == 29 ? 1 : 3;
    // A light map of 6 by 4 luxels with two styles needs 6 * 4 * 2 = 48 bytes in version 29 and
    // 144 with three bytes per luxel. It is checked before Place, so a failing face takes no
    // space, and the copy loop can then read without further tests.
    int64_t need = int64_t(width) * height * styles * bytesPerLuxel;
    if (lightOffset + need > bsp.LumpLength(ZBspFile::Lighting)) {
        Fail("face " + std::to_string(faceIndex) + " has a light map running past its lump");
        return;
    }

    ZLightmapAllocator::Placement place{};
    if (!map.allocator.Place(width * styles, height, place))
        return;
    // Pages are made as the allocator opens them. A page that could not be created is still stored
    // as null with handle 0, which keeps pages and pageHandles in step with the allocator's page
    // numbers.
    while (int32_t(map.pages.size()) < map.allocator.PageCount()) {
        ZBitmap* page =
            ZBitmap::Create(ZLightmapAllocator::PageWidth, ZLightmapAllocator::PageHeight, 24);
        map.pages.push_back(page);
        map.pageHandles.push_back(
            map.renderer && page ? map.renderer->CreateTextureFromBitmap(nullptr, page, kPageFlags)
                                 : 0);
    }
    ZBitmap* page = map.pages[static_cast<size_t>(place.page)];
    const uint8_t* src =
        bsp.LumpReader(ZBspFile::Lighting).Range(size_t(lightOffset), size_t(need)).Bytes().data();
    if (page) {
        for (int st = 0; st < styles; ++st)
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    // The file stores the styles one after another, each a full block of rows,
                    // while the page holds them side by side. With width 6, column 2 of the second
                    // style lands at place.x + 6 + 2.
                    uint8_t* dst = page->Row(place.y + y) + 3 * (place.x + st * width + x);
                    if (map.version == 29) {
                        dst[0] = dst[1] = dst[2] = *src++;
                    } else {
                        // The file has red first, the 24-bit page blue first. Version 29 above has
                        // a single brightness, written to all three channels.
                        dst[2] = src[0];
                        dst[1] = src[1];
                        dst[0] = src[2];
                        src += 3;
                    }
                }
    }
    light.page = place.page;
    light.pageX = place.x;
    light.pageY = place.y;
    // Bit 0 is set for a width above 7 and bit 1 for a height above 7, so 6 by 10 luxels gives
    // class 2.
    light.sizeClass = uint8_t((height > 7) * 2 + (width > 7));
    light.width = uint8_t(width);
    light.height = uint8_t(height);
    light.pageHandle = map.pageHandles[static_cast<size_t>(place.page)];
    light.pageU = float(place.x) / ZLightmapAllocator::PageWidth;
    light.pageV = float(place.y) / ZLightmapAllocator::PageHeight;
    for (int32_t k = 0; k < f.vertexCount; ++k) {
        ZMapFaceVertex& fv = map.faceVertices[static_cast<size_t>(f.firstVertex + k)];
        const float* v = map.vertices[static_cast<size_t>(fv.vertex)].position;
        // The half luxel moves the sample to the middle of a luxel, so filtering at a face edge
        // does not reach into the neighbouring block. With base 1, s = 20 gives 1.25 - 1 + 0.5 =
        // 0.75.
        float s = (Dot(sAxis, v) + f.s[3]) / 16.0f - sBase + 0.5f;
        float t = (Dot(tAxis, v) + f.t[3]) / 16.0f - tBase + 0.5f;
        // pageU and pageV point into the whole page, faceU and faceV count from the corner of the
        // block; they differ by light.pageU and light.pageV. All refer to the first style, and
        // each further style lies one width to the right.
        fv.pageU = (float(place.x) + s) / ZLightmapAllocator::PageWidth;
        fv.pageV = (float(place.y) + t) / ZLightmapAllocator::PageHeight;
        fv.faceU = s / ZLightmapAllocator::PageWidth;
        fv.faceV = t / ZLightmapAllocator::PageHeight;
    }
}

bool ZWorldMapLoader::LoadRoots() {
    if (bsp.Count(ZBspFile::Models) == 0)
        return Fail("the map has no world model");
    // Model 0 is the world. Its four roots start at byte 36: the first indexes the nodes, the
    // other three the clip nodes, so hull 2 is read from byte 44. A missing drawing root is an
    // error, while a missing hull becomes -1, which CheckTrees accepts as empty.
    ZByteReader world = bsp.Record(ZBspFile::Models, 0);
    map.roots[0] = world.I32At(36);
    if (map.roots[0] < 0 || map.roots[0] >= int32_t(map.nodes.size()))
        return Fail("the world model's root node is missing");
    for (int h = 1; h < 4; ++h) {
        int32_t root = world.I32At(36 + 4 * h);
        // A map without clip nodes (or a hull it does not build) has an empty hull.
        if (map.clipNodes.empty() || root < 0)
            root = -1;
        else if (root >= int32_t(map.clipNodes.size()))
            return Fail("the world model's collision hull " + std::to_string(h) +
                        " has a missing root");
        map.roots[h] = root;
    }
    return true;
}

// Keeps the models that need separate handling: breakables, buttons, and walls with a render mode
// other than 0. Each is tied to its entity by the name "*n" in the "model" value, where the first
// match counts. The face range is checked for every model, even those then skipped.
bool ZWorldMapLoader::LoadBrushModels() {
    const int32_t count = bsp.Count(ZBspFile::Models);
    for (int32_t n = 1; n < count; ++n) {
        ZByteReader r = bsp.Record(ZBspFile::Models, n);
        int32_t firstFace = r.I32At(56);
        int32_t faceCount = r.I32At(60);
        if (firstFace < 0 || faceCount < 0 ||
            int64_t(firstFace) + faceCount > int64_t(map.faces.size()))
            return Fail("model " + std::to_string(n) + " lists missing faces");
        std::string name = "*" + std::to_string(n);
        const ZEntityList::Entity* owner = nullptr;
        for (int32_t e = 0; e < map.entities.Count() && !owner; ++e) {
            const char* model = ZEntityList::GetEntityValue(map.entities.At(e), "model");
            if (model && name == model)
                owner = map.entities.At(e);
        }
        const char* cls = ZEntityList::GetEntityValue(owner, "classname");
        if (!cls)
            continue;
        const char* renderMode = ZEntityList::GetEntityValue(owner, "rendermode");
        // atoi gives 0 for text that is not a number, so such a render mode counts as an ordinary
        // wall.
        bool wall = std::strcmp(cls, "func_wall") == 0 && renderMode && std::atoi(renderMode) != 0;
        bool breakable = std::strcmp(cls, "func_breakable") == 0;
        bool button = std::strcmp(cls, "func_button") == 0;
        if (!wall && !breakable && !button)
            continue;
        ZMapBrushModel b{};
        b.firstFace = firstFace;
        b.faceCount = faceCount;
        ReadVector(r, 0, b.mins);
        ReadVector(r, 12, b.maxs);
        for (int k = 0; k < 3; ++k)
            if (b.mins[k] > b.maxs[k])
                std::swap(b.mins[k], b.maxs[k]);
        float centre[3] = {(b.mins[0] + b.maxs[0]) * 0.5f, (b.mins[1] + b.maxs[1]) * 0.5f,
                           (b.mins[2] + b.maxs[2]) * 0.5f};
        int32_t leaf = map.LeafOfPoint(map.roots[0], centre);
        b.next = -1;
        // Brushes in one leaf form a list linked by index, the newest first. The index is the size
        // before push_back, so the push must come after this. If brushes 0 and 2 share a leaf,
        // firstBrush is 2, its next is 0, and the next of 0 is -1. A brush outside all leaves is
        // stored but in no list.
        if (leaf >= 0) {
            b.next = map.leaves[static_cast<size_t>(leaf)].firstBrush;
            map.leaves[static_cast<size_t>(leaf)].firstBrush = int16_t(map.brushModels.size());
        }
        map.brushModels.push_back(b);
        // The kind belongs to the texture, not to the face, so other faces with the same texture
        // turn translucent too, and a kind set by LoadTextures is replaced.
        if (breakable)
            for (int32_t k = 0; k < faceCount; ++k)
                map.textures[static_cast<size_t>(
                                 map.faces[static_cast<size_t>(firstFace + k)].texture)]
                    .kind = kTextureTranslucent;
    }
    return true;
}

// Trees must be trees a trace can walk: no child leads back to a node on its own path, and no
// path is so deep that walking it could exhaust the stack.
bool ZWorldMapLoader::CheckTrees() {
    // The walk uses its own stack instead of recursion, so a damaged, very deep tree cannot
    // exhaust the program's stack during the check itself. An entry with leaving set marks the
    // moment when both subtrees of a node are finished.
    struct Item {
        int32_t node;
        int32_t depth;
        bool leaving;
    };
    auto check = [&](int32_t root, bool clip) -> bool {
        if (root < 0)
            return true;
        size_t count = clip ? map.clipNodes.size() : map.nodes.size();
        std::vector<uint8_t> state(count, 0); // 0 unseen, 1 on the current path, 2 done
        std::vector<Item> stack{{root, 1, false}};
        while (!stack.empty()) {
            Item it = stack.back();
            stack.pop_back();
            if (it.leaving) {
                state[static_cast<size_t>(it.node)] = 2;
                continue;
            }
            uint8_t& s = state[static_cast<size_t>(it.node)];
            // Meeting a node that is still on the current path means a loop: with 0 -> 5 -> 0,
            // node 0 is in state 1 when it is taken off the stack again.
            if (s == 1 || it.depth > kMaxTreeDepth)
                return false;
            if (s == 2)
                continue; // a shared subtree is already known to be sound
            s = 1;
            // Pushed before the children, so it comes off the stack after everything below the
            // node, and the node counts as on the path until then.
            stack.push_back({it.node, it.depth, true});
            const int32_t* children = clip ? map.clipNodes[static_cast<size_t>(it.node)].children
                                           : map.nodes[static_cast<size_t>(it.node)].children;
            for (int k = 0; k < 2; ++k)
                if (children[k] >= 0)
                    stack.push_back({children[k], it.depth + 1, false});
        }
        return true;
    };
    if (!check(map.roots[0], false))
        return Fail("the node tree loops or is too deep");
    for (int h = 1; h < 4; ++h)
        if (!check(map.roots[h], true))
            return Fail("collision hull " + std::to_string(h) + " loops or is too deep");
    return true;
}

// Collects entities whose class is exactly "light"; longer class names that begin with it are not
// taken. Needs the checked tree, since every light is placed in a leaf through LeafOfPoint.
void ZWorldMapLoader::LoadLights() {
    map.lights.clear();
    for (int32_t e = 0; e < map.entities.Count(); ++e) {
        const ZEntityList::Entity* entity = map.entities.At(e);
        const char* cls = ZEntityList::GetEntityValue(entity, "classname");
        if (!cls || std::strcmp(cls, "light") != 0)
            continue;
        ZMapLight light{};
        int32_t origin[3] = {0, 0, 0};
        ZEntityList::ScanEntity(entity, "origin %d %d %d", &origin[0], &origin[1], &origin[2]);
        float o[3] = {float(origin[0]), float(origin[1]), float(origin[2])};
        ToEngine(o, light.position);
        // The -1 in the fourth place tells whether "_light" gave a brightness: if it stays
        // negative, the "light" level or the default of 200 is used.
        int32_t colour[4] = {255, 255, 255, -1};
        ZEntityList::ScanEntity(entity, "_light %d %d %d %d", &colour[0], &colour[1], &colour[2],
                                &colour[3]);
        // The brightness: the fourth "_light" value where given, else the "light" level.
        int32_t level = 200;
        if (colour[3] >= 0)
            level = colour[3];
        else
            ZEntityList::ScanEntity(entity, "light %d", &level);
        for (int k = 0; k < 3; ++k)
            light.colour[k] = uint8_t(std::clamp(colour[k], 0, 255));
        // "_light" values of 255 128 0 400 give a level of 400, stored as 255. Clamping before the
        // cast matters, as 400 would otherwise wrap to 144.
        light.colour[3] = uint8_t(std::clamp(level, 0, 255));
        int32_t style = 0;
        ZEntityList::ScanEntity(entity, "style %d", &style);
        light.style = uint8_t(std::clamp(style, 0, 255));
        // Uses the style as read, before clamping. Lights with style 0 or below share the group
        // "default", the others are grouped by their target name, which may be empty.
        const char* group =
            style < 1 ? "default" : ZEntityList::GetEntityValue(entity, "targetname");
        if (!group)
            group = "";
        // Group names are cut at 22 bytes, never inside a two-byte character.
        ZCopyText(light.group, sizeof light.group, group);
        light.leaf = map.LeafOfPoint(map.roots[0], light.position);
        map.lights.push_back(light);
    }
    map.groups.Build(map.lights);
}

void ZWorldMapLoader::CleanUp() {
    // (a) Vertices in the middle of a straight edge go; faces left with fewer than three
    // vertices are emptied (they are not drawn). (b) Texture coordinates are moved next to 0.
    std::vector<ZMapFaceVertex> compact;
    compact.reserve(map.faceVertices.size());
    for (ZMapFace& f : map.faces) {
        int32_t first = int32_t(compact.size());
        int32_t n = f.vertexCount;
        // Points into the old list, which stays untouched until the swap after the loop. The kept
        // vertices go to compact, so next can still be read from the original order.
        const ZMapFaceVertex* in = map.faceVertices.data() + f.firstVertex;
        for (int32_t i = 0; i < n; ++i) {
            // Compared with the last vertex kept, not the last one read, so a run of repeated or
            // straight points is measured from a point that remains. The first vertex has none yet
            // and takes the one that closes the polygon: for n = 4 and i = 0 that is index 3.
            const float* prev = compact.size() > size_t(first)
                                    ? map.vertices[size_t(compact.back().vertex)].position
                                    : map.vertices[size_t(in[(i + n - 1) % n].vertex)].position;
            const float* cur = map.vertices[size_t(in[i].vertex)].position;
            const float* next = map.vertices[size_t(in[(i + 1) % n].vertex)].position;
            float a[3] = {cur[0] - prev[0], cur[1] - prev[1], cur[2] - prev[2]};
            float b[3] = {next[0] - cur[0], next[1] - cur[1], next[2] - cur[2]};
            float la = std::sqrt(Dot(a, a)), lb = std::sqrt(Dot(b, b));
            // Skipping here also keeps the division by la * lb below from dividing by zero.
            if (la < 1e-6f || lb < 1e-6f)
                continue; // a repeated point
            // The quotient is the cosine of the turn, and 0.9999 is a turn of about 0.8 degrees.
            // For (0,0,0), (5,0,0), (10,0,0) it is 1 and the middle point goes; an edge that
            // doubles back gives -1 and its vertex stays.
            if (Dot(a, b) / (la * lb) >= 0.9999f)
                continue;
            compact.push_back(in[i]);
        }
        f.firstVertex = first;
        f.vertexCount = int32_t(compact.size()) - first;
        if (f.vertexCount < 3) {
            compact.resize(size_t(first));
            f.vertexCount = 0;
            continue;
        }
        float umin = 1e30f, vmin = 1e30f;
        for (int32_t i = first; i < first + f.vertexCount; ++i) {
            umin = std::min(umin, compact[size_t(i)].u);
            vmin = std::min(vmin, compact[size_t(i)].v);
        }
        // Only whole repeats are taken off, so the picture does not move on the face: u from 5.25
        // to 6.5 becomes 0.25 to 1.5. Light-map coordinates are left alone, as they are tied to a
        // place in the page.
        umin = std::floor(umin);
        vmin = std::floor(vmin);
        for (int32_t i = first; i < first + f.vertexCount; ++i) {
            compact[size_t(i)].u -= umin;
            compact[size_t(i)].v -= vmin;
        }
    }
    map.faceVertices.swap(compact);

    // (c) Planes no node or clip node uses go; the rest keep their order.
    std::vector<int32_t> renumber(map.planes.size(), -1);
    // 0 only marks a plane as used here; the real numbers follow below. Faces need no mark,
    // because they hold copies of their planes instead of indices.
    for (const ZMapNode& n : map.nodes)
        renumber[size_t(n.plane)] = 0;
    for (const ZMapClipNode& c : map.clipNodes)
        renumber[size_t(c.plane)] = 0;
    std::vector<ZMapPlane> kept;
    for (size_t i = 0; i < map.planes.size(); ++i)
        if (renumber[i] == 0) {
            // Each entry is tested before it gets its new number, so the new number 0 is not
            // mistaken for the mark. With planes 1 and 3 used out of four, the table ends as -1,
            // 0, -1, 1.
            renumber[i] = int32_t(kept.size());
            kept.push_back(map.planes[i]);
        }
    map.planes.swap(kept);
    // Must follow the swap directly: until both loops are done the trees hold old numbers, and
    // LeafOfPoint, used in the next step, would read the wrong planes. Every index met here was
    // marked above, so none becomes -1.
    for (ZMapNode& n : map.nodes)
        n.plane = renumber[size_t(n.plane)];
    for (ZMapClipNode& c : map.clipNodes)
        c.plane = renumber[size_t(c.plane)];

    // (d) A leaf whose box centre lies in another leaf takes the middle of its own vertices.
    for (int32_t i = 0; i < int32_t(map.leaves.size()); ++i) {
        ZMapLeaf& l = map.leaves[size_t(i)];
        if (map.LeafOfPoint(map.roots[0], l.centre) == i)
            continue;
        std::vector<int32_t> seen;
        float sum[3] = {0, 0, 0};
        for (int32_t m = 0; m < l.markCount; ++m) {
            const ZMapFace& f = map.faces[map.markSurfaces[size_t(l.firstMark + m)]];
            for (int32_t k = 0; k < f.vertexCount; ++k) {
                int32_t v = map.faceVertices[size_t(f.firstVertex + k)].vertex;
                // A vertex shared by several faces of the leaf counts once, so corners where many
                // faces meet do not pull the centre towards them.
                if (std::find(seen.begin(), seen.end(), v) != seen.end())
                    continue;
                seen.push_back(v);
                for (int c = 0; c < 3; ++c)
                    sum[c] += map.vertices[size_t(v)].position[c];
            }
        }
        // A leaf with no drawn vertices keeps the centre of its box.
        if (!seen.empty())
            for (int c = 0; c < 3; ++c)
                l.centre[c] = sum[c] / float(seen.size());
    }
}

// Face planes from the vertices as they now stand.
void ZWorldMapLoader::ComputeFacePlanes() {
    for (ZMapFace& f : map.faces) {
        if (f.vertexCount < 3)
            continue;
        const float* a =
            map.vertices[static_cast<size_t>(
                             map.faceVertices[static_cast<size_t>(f.firstVertex)].vertex)]
                .position;
        const float* b =
            map.vertices[static_cast<size_t>(
                             map.faceVertices[static_cast<size_t>(f.firstVertex + 1)].vertex)]
                .position;
        const float* c =
            map.vertices[static_cast<size_t>(
                             map.faceVertices[static_cast<size_t>(f.firstVertex + 2)].vertex)]
                .position;
        // The normal is the cross product of the first two edges. For (0,64,0), (0,64,10),
        // (10,64,10) the edges are (0,0,10) and (10,0,0), the product is (0,100,0), and the plane
        // becomes (0,1,0) with distance -64.
        float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        float e2[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        float len = std::sqrt(Dot(n, n));
        // Edges that still lie on one line give length 0; the normal then stays zero instead of
        // being divided by zero.
        if (len > 0) {
            n[0] /= len;
            n[1] /= len;
            n[2] /= len;
        }
        f.plane[0] = n[0];
        f.plane[1] = n[1];
        f.plane[2] = n[2];
        f.plane[3] = -Dot(n, a);
    }
}
