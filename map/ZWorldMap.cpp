// The world map's life: loading a file through the loader and the side data, and releasing
// what it made.
#include <algorithm>
#include <cstdio>
#include <memory>

#include "foundation/ZFile.h"
#include "map/ZBspFile.h"
#include "map/ZLightmapBlocks.h"
#include "map/ZSkyBox.h"
#include "map/ZWorldMap.h"
#include "map/ZWorldMapLoader.h"
#include "render/ZBillboard.h"
#include "render/ZBitmap.h"
#include "render/ZRenderer.h"

ZWorldMap::ZWorldMap(ZRenderer* renderer_) : renderer(renderer_) {}

ZWorldMap::~ZWorldMap() {
    for (ZBitmap* page : pages)
        delete page;
    if (renderer) {
        for (int32_t handle : pageHandles)
            if (handle)
                renderer->ReleaseTextureByHandle(handle);
        for (const ZMapTexture& t : textures)
            if (t.handle)
                renderer->ReleaseTextureByHandle(t.handle);
    }
}

const ZBitmap* ZWorldMap::LightmapPage(int32_t i) const {
    return i >= 0 && i < LightmapPageCount() ? pages[static_cast<size_t>(i)] : nullptr;
}

bool ZWorldMap::Fail(const std::string& reason) {
    error = reason;
    std::fprintf(stderr, "map %s: %s\n", path.c_str(), reason.c_str());
    return false;
}

bool ZWorldMap::LoadMap(const char* file) {
    path = file ? file : "";
    if (path.find(".zbsp") != std::string::npos)
        return Fail("the .zbsp format has no reader");
    std::unique_ptr<ZFile> stream(ZOpenFile(path.c_str(), kFileReadBlock));
    if (!stream)
        return Fail("cannot open the file");
    stream->Seek(0, 2);
    int32_t size = stream->Tell();
    stream->Seek(0, 0);
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(size, 0)));
    if (size <= 0 || stream->Read(bytes.data(), size) != size)
        return Fail("cannot read the file");
    stream.reset();

    ZBspFile bsp;
    std::string why;
    if (!bsp.Open(std::move(bytes), why))
        return Fail(why);
    ZWorldMapLoader loader(*this, bsp);
    if (!loader.Load())
        return false;

    sideFiles.ReadOrComputeNeighbours();
    sideFiles.ReadOrComputeLeafLights();
    PrepareDrawing();
    // Every group's light maps are made to match its state on the first frame: a switchable
    // group starts off, and a script that switches it off at once must find it off already.
    for (int32_t first : groups.FirstLights())
        lights[size_t(first)].changed = 1;
    groups.SetRelight(!groups.FirstLights().empty());
    SetLightGroup("default", 1);
    return true;
}

std::string ZWorldMap::SideFilePath(const char* extension) const {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

uint8_t ZWorldMap::LeafMaterial(int32_t leaf) const {
    return leaf >= 0 && size_t(leaf) < leafMaterials.size() ? leafMaterials[size_t(leaf)] : 0;
}
