/*
 * Draws polygons and lines into a 16-bit colour buffer and the current depth half. With one thread
 * each primitive goes straight to the walker; with more, it is copied into a queue that DrawQueued
 * replays band by band on the pool. Whatever changes the buffers, layout, textures or depth bias
 * flushes the queue first, so queued primitives meet the state they were issued under.
 */
#include "plugin/software/ZSoftwareDevice.h"

#include <algorithm>

ZSoftwareDevice::ZSoftwareDevice(int w, int h, const ZPixelLayout& layout, int threads)
    : pool(threads > 0 ? threads : ZBandPool::DefaultThreads()) {
    // One walker and one counter for each thread, the caller included, so walkers[0] exists even
    // with a single thread and Layout() can rely on it.
    walkers.assign(static_cast<size_t>(pool.Threads()), ZSpanWalker(layout));
    drawnBy.assign(walkers.size(), 0);
    MakeBuffers(w, h);
}

ZSoftwareDevice::~ZSoftwareDevice() = default;

void ZSoftwareDevice::SetLayout(const ZPixelLayout& layout) {
    DrawQueued();
    for (ZSpanWalker& w : walkers)
        w.SetLayout(layout);
}

void ZSoftwareDevice::MakeBuffers(int newWidth, int newHeight) {
    DrawQueued();
    width = std::max(newWidth, 0);
    height = std::max(newHeight, 0);
    colour.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    depth.Make(width, height);
    const int bands = pool.Threads() * BandsPerThread;
    // Rounds up so that the bands cover the whole height: 480 rows on 4 threads give 16 bands of
    // 30 rows. Small pictures keep the minimum band height and get fewer bands.
    bandRows = std::max(MinBandRows, (height + bands - 1) / std::max(bands, 1));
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
    const ZTexelBlock texture = textures.Block(ZDraw::TextureOf(drawFlags));
    const ZTexelBlock lightMap = textures.Block(ZDraw::LightMapOf(drawFlags));
    const bool additive = blend == ZDraw::BlendAdd;
    if (pool.Threads() == 1) {
        pixelsDrawn +=
            walkers[0].DrawPolygon(Target(), vertices, texture, lightMap, additive, depth.Bias());
        return;
    }
    if (!vertices)
        return;
    int n = 0;
    int top = 0, bottom = 0;
    while (vertices[n]) {
        if (n == ZSpanWalker::MaxVertices)
            return; // longer lists are not drawn
        const int row = ZSpanWalker::Row(vertices[n]->sy);
        top = n == 0 ? row : std::min(top, row);
        bottom = n == 0 ? row : std::max(bottom, row);
        ++n;
    }
    if (n == 0 || top >= height || bottom < 0)
        return;
    // Must come before the push: a flush empties vertexStore, and the entry's first index is its
    // size at that moment.
    if (queue.size() >= MaxQueued || vertexStore.size() + n > MaxQueuedVertices)
        DrawQueued();
    queue.push_back(Queued{texture, lightMap, depth.Bias(),
                           static_cast<uint32_t>(vertexStore.size()), static_cast<uint16_t>(n),
                           false, additive, top, bottom});
    // Copies the vertices, so the caller may reuse its own before the flush.
    for (int i = 0; i < n; ++i)
        vertexStore.push_back(*vertices[i]);
}

void ZSoftwareDevice::DrawLine(ZVertex** vertices, uint32_t drawFlags) {
    if (!vertices || !vertices[0] || !vertices[1])
        return;
    // Line pixels are not added to pixelsDrawn, here or in DrawBand.
    if (pool.Threads() == 1) {
        walkers[0].DrawLine(Target(), *vertices[0], *vertices[1]);
        return;
    }
    if (queue.size() >= MaxQueued || vertexStore.size() + 2 > MaxQueuedVertices)
        DrawQueued();
    // A line steps in fixed point from end to end: any row may be its own, so every band looks.
    queue.push_back(Queued{
        {}, {}, 0, static_cast<uint32_t>(vertexStore.size()), 2, true, false, 0, height - 1});
    vertexStore.push_back(*vertices[0]);
    vertexStore.push_back(*vertices[1]);
}

void ZSoftwareDevice::DrawQueued() {
    if (queue.empty())
        return;
    // Pointers are made only now: the store may have moved while it grew.
    pointerStore.clear();
    for (const Queued& q : queue) {
        for (uint32_t i = 0; i < q.count; ++i)
            pointerStore.push_back(&vertexStore[q.first + i]);
        // Ends the list as the walker gets it in the single-thread path; DrawBand steps over it
        // with count + 1.
        pointerStore.push_back(nullptr);
    }
    std::fill(drawnBy.begin(), drawnBy.end(), 0);
    const int bands = bandRows > 0 ? (height + bandRows - 1) / bandRows : 0;
    pool.Run(bands, [this](int band, int thread) { DrawBand(band, thread); });
    // Run has returned, so no thread still writes to these counters.
    for (uint64_t n : drawnBy)
        pixelsDrawn += n;
    queue.clear();
    vertexStore.clear();
}

void ZSoftwareDevice::DrawBand(int band, int thread) {
    ZSpanTarget target = Target();
    target.firstRow = band * bandRows;
    // The last row is inclusive, and the minimum trims the final band: 50 rows in bands of 4 end
    // with band 12 covering rows 48 to 49.
    target.lastRow = std::min(target.firstRow + bandRows, height) - 1;
    ZSpanWalker& walker = walkers[static_cast<size_t>(thread)];
    uint64_t drawn = 0;
    size_t pointer = 0;
    for (const Queued& q : queue) {
        ZVertex* const* list = &pointerStore[pointer];
        // Advances before the row test, since a skipped primitive still owns its pointers and the
        // next one would otherwise read them.
        pointer += q.count + 1u;
        if (q.bottomRow < target.firstRow || q.topRow > target.lastRow)
            continue;
        if (q.line)
            walker.DrawLine(target, *list[0], *list[1]);
        else
            drawn += walker.DrawPolygon(target, list, q.texture, q.lightMap, q.additive, q.bias);
    }
    // Adds rather than assigns because one thread may draw several bands in a flush.
    drawnBy[static_cast<size_t>(thread)] += drawn;
}

int32_t ZSoftwareDevice::CreateTexture(const ZBitmapInfoHeader* header, uint32_t textureFlags) {
    DrawQueued();
    return textures.Create(header, textureFlags);
}

void ZSoftwareDevice::UploadTexture(int32_t handle, const ZBitmapInfoHeader* header,
                                    const void* pixels, uint32_t textureFlags) {
    DrawQueued();
    textures.Upload(handle, header, pixels, Layout());
}

void ZSoftwareDevice::ReleaseTexture(int32_t handle) {
    DrawQueued();
    textures.Release(handle);
}

void ZSoftwareDevice::BeginFrame(uint32_t clearColour, uint32_t clearFlags, float clearDepth) {
    DrawQueued();
    if (clearFlags & ZClear::Colour)
        std::fill(colour.begin(), colour.end(), 0);
    // Called even when depth is not to be cleared, because the idle half still needs its share of
    // rows cleared in each frame.
    depth.BeginFrame((clearFlags & ZClear::Depth) != 0);
}

size_t ZSoftwareDevice::MemoryBytes() const {
    return colour.size() * sizeof(uint16_t) + depth.Bytes() + textures.Bytes();
}
