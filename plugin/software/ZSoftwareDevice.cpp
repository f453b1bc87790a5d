#include "plugin/software/ZSoftwareDevice.h"

#include <algorithm>

ZSoftwareDevice::ZSoftwareDevice(int w, int h, const ZPixelLayout& layout) : walker(layout) {
    MakeBuffers(w, h);
}

ZSoftwareDevice::~ZSoftwareDevice() = default;

void ZSoftwareDevice::MakeBuffers(int newWidth, int newHeight) {
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    colour.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    depth.Make(width, height);
}

ZSpanTarget ZSoftwareDevice::Target() {
    ZSpanTarget target;
    target.colour = colour.empty() ? nullptr : colour.data();
    target.depth = depth.Current();
    target.width = width;
    target.height = height;
    return target;
}

void ZSoftwareDevice::DrawPolygon(ZVertex** vertices, uint32_t drawFlags, int32_t count) {
    // Multiply blends have no software form and draw nothing.
    const uint32_t blend = ZDraw::BlendOf(drawFlags);
    if (blend >= ZDraw::BlendMultiply)
        return;
    const uint16_t* texture = textures.Texels(ZDraw::TextureOf(drawFlags));
    const uint16_t* lightMap = textures.Texels(ZDraw::LightMapOf(drawFlags));
    pixelsDrawn += walker.DrawPolygon(Target(), vertices, texture, lightMap,
                                      blend == ZDraw::BlendAdd, depth.Bias());
}

void ZSoftwareDevice::DrawLine(ZVertex** vertices, uint32_t drawFlags) {
    if (!vertices || !vertices[0] || !vertices[1])
        return;
    walker.DrawLine(Target(), *vertices[0], *vertices[1]);
}

int32_t ZSoftwareDevice::CreateTexture(const ZBitmapInfoHeader* header, uint32_t textureFlags) {
    return textures.Create(header, textureFlags);
}

void ZSoftwareDevice::UploadTexture(int32_t handle, const ZBitmapInfoHeader* header,
                                    const void* pixels, uint32_t textureFlags) {
    textures.Upload(handle, header, pixels, walker.Layout());
}

void ZSoftwareDevice::ReleaseTexture(int32_t handle) {
    textures.Release(handle);
}

void ZSoftwareDevice::BeginFrame(uint32_t clearColour, uint32_t clearFlags, float clearDepth) {
    if (clearFlags & ZClear::Colour)
        std::fill(colour.begin(), colour.end(), 0);
    depth.BeginFrame((clearFlags & ZClear::Depth) != 0);
}

size_t ZSoftwareDevice::MemoryBytes() const {
    return colour.size() * sizeof(uint16_t) + depth.Bytes() + textures.Bytes();
}
