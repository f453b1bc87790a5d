#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/ZVertex.h"
#include "foundation/ZList.h"
#include "map/ZEntityList.h"
#include "map/ZLightFlares.h"
#include "map/ZLightGroups.h"
#include "map/ZLightmapAllocator.h"
#include "map/ZPathFinder.h"
#include "map/ZWorldLighting.h"
#include "map/ZWorldMapTypes.h"
#include "map/ZWorldSideFiles.h"
#include "map/ZWorldTracer.h"

class ZBillboard;
class ZBitmap;
class ZBspFile;
class ZLightmapBlocks;
class ZRenderer;
class ZSkyBox;
class ZView;

// A BSP world map (version 29 or 30) in the engine's coordinates: geometry, light maps, lights
// and light groups, entities and brush models, for drawing, collision and path finding. Every
// count, index and offset of the file is checked while loading: a map that does not hold
// together is refused with a reason, and nothing is ever read outside the file.
class ZWorldMap {
  public:
    // The render scene makes the textures and light-map pages; it may be null (tools, tests),
    // in which case no textures are made.
    explicit ZWorldMap(ZRenderer* renderer);
    ~ZWorldMap();

    ZWorldMap(const ZWorldMap&) = delete;
    ZWorldMap& operator=(const ZWorldMap&) = delete;

    // Reads the file and builds everything. False on failure; Error() says why.
    bool LoadMap(const char* path);
    const std::string& Error() const { return error; }
    const std::string& Path() const { return path; }

    // Entities.
    const ZEntityList::Entity* FindEntity(const char* className) {
        return entities.FindEntity(className);
    }
    const ZEntityList& Entities() const { return entities; }
    const float* StartPosition() const { return start; }
    bool HasStart() const { return hasStart; }
    // The start's facing in degrees ("angle" of the start entity: 0 along +x, 90 along the
    // file's +y, which is the engine's +z); 0 when it has none.
    float StartAngle() const { return startAngle; }

    // Light groups: switching one marks the map for relighting.
    void SetLightGroup(const char* name, int32_t on) { groups.Set(name, on); }
    // 1 on, 0 off, -1 when the map has no such group.
    int32_t LightGroupState(const char* name) const { return groups.State(name); }
    bool NeedsRelight() const { return groups.NeedsRelight(); }
    void ClearRelight() { groups.SetRelight(false); }

    // Drawing. Draw returns false when the camera is inside solid.
    bool Draw(ZView* view);
    // 0 textures with light maps, 1 textures only, 2 light maps only, 3 wire frame, 4 again.
    void SetDrawMode(int32_t mode);
    // 1 draws without depth test, farthest first.
    void SetSortMode(int32_t mode) { sortMode = mode ? 1 : 0; }
    void SetSky(const char* name);
    void SetThunder(int32_t brightness) {
        thunder = brightness < 0 ? 0 : brightness > 255 ? 255 : brightness;
    }
    // Brightens light maps, lights and leaf lights once by the curve 256 x (i / 256)^(1 / g).
    void SetGamma(float g) { lighting.SetGamma(g); }
    // The light at a point for models: position of the chosen light, then the shadow-side and
    // lit-side colours (0xRRGGBB). Shared by all calls; null in solid.
    using LightAtPoint = ZMapLightAtPoint;
    const LightAtPoint* GetLightAt(const float* point) { return lighting.GetLightAt(point); }
    // True when the point's leaf and every node above it were visited in the current frame.
    bool IsPointVisible(const float* point) const;
    int32_t DrawModeNow() const { return drawMode; }
    const std::vector<int32_t>& VisibleLeaves() const { return visibleLeaves; }
    int32_t FacesDrawn() const { return facesDrawn; }
    // Light flares: the picture drawn over every light that is on, fading in when nothing is in
    // the way and out when something is.
    void SetFlareImage(const char* file) { flares.SetImage(renderer, file); }
    // Decides for each light that is on and was in view (or is still fading) whether the line
    // from the camera to it is free.
    void UpdateFlares(const float* camera) {
        flares.Update(lights, leafMarks, frame, tracer, camera);
    }
    void DrawFlares(ZView* view, float elapsed) { flares.Draw(lights, view, elapsed); }
    float FlareFade(int32_t light) const { return flares.Fade(light); }
    // The waypoint graph as lines, for debugging: links green, each waypoint a small cyan cross.
    void DrawDebugPaths(ZView* view) { paths.DrawDebug(view); }
    // Dynamic lights: added for the next relighting (at most 16); colour 0x00BBGGRR.
    int32_t AddDynamicLight(const float* position, uint32_t colour, int32_t radius) {
        return lighting.AddDynamicLight(position, colour, radius);
    }
    // Lights the faces near this round's dynamic lights (their leaves and the leaves next to
    // them) on temporary blocks, gives faces lit last round their own maps back, and starts a
    // new round.
    void UpdateDynamicLights() { lighting.UpdateDynamicLights(); }
    int32_t DynamicallyLitFaces() const { return lighting.LitFaces(); }
    // The visibility walk alone: marks this frame's visible leaves and collects their faces
    // facing the camera; the number of faces collected, or -1 with the camera in solid.
    int32_t CollectVisible(ZView* view);

    // Collision and path finding.
    float TraceRay(const float* start, const float* displacement) {
        return tracer.TraceRay(start, displacement);
    }
    // hull -1 is the point hull of the node tree; 0, 1, 2 the collision hulls.
    float TraceHull(const float* start, const float* displacement, int32_t hull, float* outPlane) {
        return tracer.TraceHull(start, displacement, hull, outPlane);
    }
    bool IsClear(const float* from, const float* to) { return tracer.IsClear(from, to); }
    // Leaf index of a point, or -1 in solid.
    int32_t GetLeaf(const float* point) const { return tracer.GetLeaf(point); }
    // Points to walk through from start to end (ending with end), or false when no path.
    bool FindPath(const float* from, const float* to, std::vector<float>& points) {
        return paths.FindPath(tracer, from, to, points);
    }

    // Side data (read from side files when they match, computed otherwise).
    void ApplyFloorTable(const char* const* names, const uint8_t* materials, int32_t count) {
        sideFiles.ApplyFloorTable(names, materials, count);
    }
    void SetWaypoints(const float* positions, int32_t count, int32_t flags) {
        sideFiles.SetWaypoints(positions, count, flags);
    }
    uint8_t LeafMaterial(int32_t leaf) const;
    // Which side data came from files at the last load, for tools and tests.
    struct SideSources {
        bool neighbours = false;
        bool lights = false;
        bool floors = false;
        bool waypoints = false;
    };
    const SideSources& SideFilesUsed() const { return sideFilesUsed; }
    // Writes the side files of the computed data; only the side-file tool does this.
    bool WriteNeighbourFile(const std::string& file) const {
        return sideFiles.WriteNeighbourFile(file);
    }
    bool WriteLightFile(const std::string& file) const { return sideFiles.WriteLightFile(file); }
    bool WriteFloorFile(const std::string& file, const char* const* names, const uint8_t* materials,
                        int32_t count) const {
        return sideFiles.WriteFloorFile(file, names, materials, count);
    }
    bool WriteWaypointFile(const std::string& file) const {
        return sideFiles.WriteWaypointFile(file);
    }
    // The path of a side file: the map path with its extension replaced.
    std::string SideFilePath(const char* extension) const;

    // Data.
    int32_t Version() const { return version; }
    const std::vector<ZMapPlane>& Planes() const { return planes; }
    const std::vector<ZMapVertex>& Vertices() const { return vertices; }
    const std::vector<ZMapNode>& Nodes() const { return nodes; }
    const std::vector<ZMapClipNode>& ClipNodes() const { return clipNodes; }
    const std::vector<ZMapLeaf>& Leaves() const { return leaves; }
    const std::vector<uint16_t>& MarkSurfaces() const { return markSurfaces; }
    const std::vector<ZMapTexture>& Textures() const { return textures; }
    const std::vector<ZMapFace>& Faces() const { return faces; }
    const std::vector<ZMapFaceLight>& FaceLights() const { return faceLights; }
    const std::vector<ZMapFaceVertex>& FaceVertices() const { return faceVertices; }
    const std::vector<ZMapBrushModel>& BrushModels() const { return brushModels; }
    const std::vector<ZMapLight>& Lights() const { return lights; }
    const std::vector<uint8_t>& Visibility() const { return visibility; }
    int32_t LightmapPageCount() const { return static_cast<int32_t>(pages.size()); }
    const ZBitmap* LightmapPage(int32_t i) const;
    int32_t RootNode() const { return roots[0]; }
    int32_t HullRoot(int32_t hull) const { return roots[1 + hull]; }

    // Leaves visible from a leaf, as a bit set over leaf indices (bit k = leaf k).
    void DecodeVisibility(int32_t leaf, std::vector<uint8_t>& bits) const;

    struct LeafLightEntry {
        uint8_t style = 255;
        float position[3] = {0, 0, 0};
        int32_t light = -1;
        int32_t colour[3] = {0, 0, 0};
    };
    const std::vector<std::vector<int32_t>>& Neighbours() const { return neighbours; }
    const std::vector<LeafLightEntry>& LeafLights() const { return leafLights; } // 4 per leaf
    using Waypoint = ZMapWaypoint;
    using WaypointLink = ZMapWaypointLink;
    const std::vector<Waypoint>& Waypoints() const { return paths.Waypoints(); }
    const std::vector<WaypointLink>& WaypointLinks() const { return paths.Links(); }
    // LeafWaypointSlots per leaf.
    const std::vector<int16_t>& LeafWaypoints() const { return paths.LeafWaypoints(); }

    static constexpr int32_t LeafWaypointSlots = ZPathFinder::LeafSlots;

  private:
    friend class ZWorldMapLoader; // fills the geometry
    friend class ZWorldLighting;  // composes the light maps
    friend class ZWorldSideFiles; // reads, computes and writes the side data
    bool Fail(const std::string& reason);
    int32_t LeafOfPoint(int32_t root, const float* p) const { return tracer.LeafOfPoint(root, p); }
    void PrepareDrawing();
    void CollectFaces(int32_t node, const float* camera);
    void CollectNearFirst(int32_t node, const float* camera);
    void TakeNodeFaces(int32_t node, const float* camera, bool toHead);
    bool BoxOutside(const ZView* view, const float* mins, const float* maxs) const;
    ZVertex* Project(ZView* view, int32_t vertex);
    void DrawFace(ZView* view, int32_t face, uint32_t clipFlags, uint32_t extraFlags);
    void FaceDrawFlags(int32_t face);

    ZRenderer* renderer;
    std::string path;
    std::string error;
    int32_t version = 0;

    std::vector<uint8_t> visibility;
    std::vector<ZMapPlane> planes;
    std::vector<ZMapVertex> vertices;
    std::vector<ZMapNode> nodes;
    std::vector<ZMapClipNode> clipNodes;
    std::vector<ZMapLeaf> leaves;
    std::vector<uint16_t> markSurfaces;
    std::vector<ZMapTexture> textures;
    std::vector<ZMapFace> faces;
    std::vector<ZMapFaceLight> faceLights;
    std::vector<ZMapFaceVertex> faceVertices;
    std::vector<ZMapBrushModel> brushModels;
    std::vector<ZMapLight> lights;
    ZLightmapAllocator allocator;
    std::vector<ZBitmap*> pages;
    std::vector<int32_t> pageHandles;
    ZLightGroups groups;

    ZEntityList entities;
    float start[3] = {0, 0, 0};
    bool hasStart = false;
    float startAngle = 0.0f;
    int32_t roots[4] = {0, 0, 0, 0};

    // Side data.
    SideSources sideFilesUsed;
    std::vector<std::vector<int32_t>> neighbours;
    std::vector<LeafLightEntry> leafLights;
    std::vector<uint8_t> leafMaterials;
    ZWorldTracer tracer{*this};
    ZPathFinder paths;
    ZWorldSideFiles sideFiles{*this};

    // Drawing state.
    uint16_t frame = 2;
    std::vector<uint16_t> nodeMarks, leafMarks, faceCandidate, faceTaken, vertexMarks;
    std::vector<ZVertex> projected;
    std::vector<int32_t> visibleLeaves;
    std::vector<uint8_t> visibleBits;
    std::vector<int32_t> skyFaces;
    std::vector<int32_t> textureList;
    std::vector<int32_t> chainHead; // per texture, -1 = empty
    std::vector<int32_t> chainNext; // per face
    std::vector<int32_t> farFirst;  // sort mode 1
    int32_t drawMode = 0;
    int32_t sortMode = 0;
    int32_t thunder = 0;
    int32_t facesDrawn = 0;
    std::unique_ptr<ZSkyBox> sky;
    ZLightFlares flares;
    ZWorldLighting lighting{*this};
};
