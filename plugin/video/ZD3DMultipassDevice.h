#pragma once

#include "plugin/video/ZD3DDevice.h"

// The hardware device for drivers with a single texture unit: every primitive is drawn with its
// first texture alone, and light maps are collected per light map during the frame and multiplied
// in afterwards, one pass per light map, so each light map is bound once a frame.
class ZD3DMultipassDevice : public ZD3DDevice {
  public:
    explicit ZD3DMultipassDevice(const char* rendererName);

    void DrawIndexed(ZVertex** vertices, int32_t vertexCount, const uint16_t* indices,
                     int32_t indexCount, uint32_t drawFlags) override;
    int32_t Flush() override;

    static constexpr int32_t kLightRecords = 2048;

  protected:
    ZD3DDevice* NewDevice() const override { return new ZD3DMultipassDevice(name.c_str()); }
    uint32_t VertexFormat(uint32_t drawFlags) const override;
    int32_t MaxOutlineVertices() const override { return 31; }
    void BindTextures(uint32_t drawFlags) override;
    void ReplayRecord(const QueueRecord& record) override;
    void PolygonDrawn(const GLVertex* vertices, int32_t count, uint32_t type,
                      uint32_t drawFlags) override;

  private:
    struct LightRecord {
        uint32_t count;
        uint32_t offset; // scratch byte offset of the light-map copy
        int16_t next;    // next record of the same light map, -1 at the end
    };

    // Depth writes off, depth equal, bilinear, light map selected, multiply blend.
    void EnterLightMapState(int32_t lightMap);
    void RecordLightMap(int32_t lightMap, const GLVertex* vertices, int32_t count);
    void DrawLightMapPass();

    int16_t listHeads[64];
    LightRecord records[kLightRecords] = {};
    int32_t recordCount = 0;
    int32_t lastLightMap = 0;
};
