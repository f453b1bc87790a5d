/*
 * Draws a lit scene in two steps with one texture unit: the base class draws the first texture,
 * then the same triangles are drawn again with their light map, multiplied into the picture.
 * Polygons drawn at once leave a copy in the scratch buffer, chained per light map until Flush or
 * a full table draws them. Indexed lists and replayed records get their light map straight after
 * their own drawing.
 */
#include "plugin/video/ZD3DMultipassDevice.h"

#include <cstring>

ZD3DMultipassDevice::ZD3DMultipassDevice(const char* rendererName) : ZD3DDevice(rendererName) {
    // Zero is a valid record index, so -1 marks an empty list.
    for (int16_t& head : listHeads)
        head = -1;
}

uint32_t ZD3DMultipassDevice::VertexFormat(uint32_t drawFlags) const {
    uint32_t format = (drawFlags & ZDraw::NoColour) ? 0 : kFormatColour;
    if (drawFlags & ZDraw::TextureMask)
        format |= kFormatTex1;
    return format;
}

void ZD3DMultipassDevice::BindTextures(uint32_t drawFlags) {
    BindTexture(0, ZDraw::TextureOf(drawFlags));
}

// Depth equal limits the multiply to pixels where these triangles' own depth is stored. Call it
// before appending light-map vertices, which carry only the first coordinate set.
void ZD3DMultipassDevice::EnterLightMapState(int32_t lightMap) {
    SetDepthWrite(false);
    SetDepthFunc(GL_EQUAL);
    SetPointSample(false);
    SetBlend(ZDraw::BlendMultiply);
    SetFormat(kFormatTex1);
    BindTexture(0, lightMap);
    lastLightMap = lightMap;
    // The flag cache now describes this state, so the next primitive restores what it needs.
    cachedKey = (cachedKey & (ZDraw::NoPerspective | ZDraw::AlphaRef128)) |
                ZDraw::Depth(ZDraw::DepthEqual) | ZDraw::NoDepthWrite;
}

void ZD3DMultipassDevice::RecordLightMap(int32_t lightMap, const GLVertex* vertices,
                                         int32_t count) {
    // A full record table gets its pass early; multiplying commutes, so the picture is the same.
    if (recordCount >= kLightRecords)
        DrawLightMapPass();
    uint32_t offset = 0;
    GLVertex* at = ScratchAlloc(count, offset);
    if (!at)
        return;
    LightCopy(vertices, count, at);
    // ScratchAlloc can flush, which empties the lists and resets recordCount, so both are read
    // only after it. New records go in front: if records 0 and 5 share a light map, the head is 5,
    // its next is 0, and the next of 0 is -1.
    records[recordCount] = {static_cast<uint32_t>(count), offset, listHeads[lightMap]};
    listHeads[lightMap] = static_cast<int16_t>(recordCount);
    ++recordCount;
}

void ZD3DMultipassDevice::DrawLightMapPass() {
    if (recordCount == 0)
        return;
    for (int32_t lightMap = kFirstLightMap; lightMap <= kLastLightMap; ++lightMap) {
        if (listHeads[lightMap] < 0)
            continue;
        EnterLightMapState(lightMap);
        for (int32_t r = listHeads[lightMap]; r >= 0; r = records[r].next)
            AppendPrimitive(ScratchAt(records[r].offset), static_cast<int32_t>(records[r].count),
                            kFan);
        listHeads[lightMap] = -1;
    }
    // Only the records are released here; the scratch bytes stay taken, as queued primitives share
    // that buffer.
    recordCount = 0;
}

void ZD3DMultipassDevice::PolygonDrawn(const GLVertex* vertices, int32_t count, uint32_t type,
                                       uint32_t drawFlags) {
    const int32_t lightMap = ZDraw::LightMapOf(drawFlags);
    if (lightMap && type == kFan)
        RecordLightMap(lightMap, vertices, count);
}

void ZD3DMultipassDevice::DrawIndexed(ZVertex** vertices, int32_t vertexCount,
                                      const uint16_t* indices, int32_t indexCount,
                                      uint32_t drawFlags) {
    ZD3DDevice::DrawIndexed(vertices, vertexCount, indices, indexCount, drawFlags);
    const int32_t lightMap = ZDraw::LightMapOf(drawFlags);
    const uint32_t type = ZDraw::KindOf(drawFlags);
    // Deferred lists are left out because ReplayRecord adds the light map to queued records.
    if (!isDevice || !vertices || !indices || !lightMap || type != kFan ||
        (drawFlags & ZDraw::Deferred))
        return;
    // Indexed meshes take their light map at once, over the triangles just drawn.
    EnterLightMapState(lightMap);
    AppendIndexedTriangles(vertices, vertexCount, indices, indexCount, drawFlags, kFormatTex1,
                           true);
}

void ZD3DMultipassDevice::ReplayRecord(const QueueRecord& record) {
    ZD3DDevice::ReplayRecord(record);
    const int32_t lightMap = ZDraw::LightMapOf(record.flags);
    if (!lightMap || record.type != kFan)
        return;
    // A queued primitive is drawn after the frame's light-map pass: its light map follows it.
    const int32_t count = static_cast<int32_t>(record.count);
    // The copy goes through convertBuffer, which holds kMaxPolygonVertices vertices, and leaves
    // the queued record unchanged.
    LightCopy(ScratchAt(record.offset), count, convertBuffer.get());
    EnterLightMapState(lightMap);
    AppendPrimitive(convertBuffer.get(), count, kFan);
}

int32_t ZD3DMultipassDevice::Flush() {
    if (!isDevice)
        return 0;
    // Taken before the replay, so the result counts queued records and not light-map polygons.
    const int32_t drawn = queueLength;
    DrawLightMapPass();
    ReplayQueue();
    return drawn;
}
