/*
 * Each call the render code makes on the device becomes a plain record in a vector, which a test
 * reads afterwards. Vertices, indices, palettes and pixels are copied by value, so the records
 * stay valid after the caller frees or reuses its buffers. CreateTexture deals out handles from a
 * counter, and the other texture calls just note the handle they are given, without checking that
 * it exists.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "devices/ZVideoDevice.h"

// A video device that draws nothing and records what it was asked to do.
class FakeVideoDevice : public ZVideoDevice {
  public:
    struct Texture {
        int32_t handle;
        ZBitmapInfoHeader header;
        uint32_t flags;
    };
    struct Upload {
        int32_t handle;
        ZBitmapInfoHeader header;
        std::vector<uint8_t> palette; // 1024 bytes for 8-bit images
        std::vector<uint8_t> pixels;
        uint32_t flags;
    };
    struct Polygon {
        std::vector<ZVertex> vertices;
        uint32_t drawFlags;
        int32_t count;
        // True when the pointer list had a null right after its last vertex. DrawPolygon reads
        // vertices[count] to find out, so the caller's list needs count + 1 slots.
        bool terminated;
    };
    struct Indexed {
        std::vector<ZVertex> vertices;
        std::vector<uint16_t> indices;
        uint32_t drawFlags;
    };
    struct Frame {
        uint32_t colour, flags;
        float depth;
    };

    int32_t width = 640, height = 480;
    // Starts above 0 because the texture tests take handle 0 as a failed load. The first texture
    // gets 64, the next 65.
    int32_t nextHandle = 64;
    std::vector<Texture> created;
    std::vector<Upload> uploads;
    std::vector<int32_t> released;
    std::vector<Polygon> polygons;
    std::vector<Indexed> indexed;
    std::vector<Frame> frames;
    std::vector<int32_t> commands;
    int32_t endFrames = 0;

    void DrawPolygon(ZVertex** vertices, uint32_t drawFlags, int32_t count) override {
        Polygon p{{}, drawFlags, count, vertices[count] == nullptr};
        for (int32_t i = 0; i < count; ++i)
            p.vertices.push_back(*vertices[i]);
        polygons.push_back(p);
    }
    void DrawIndexed(ZVertex** vertices, int32_t vertexCount, const uint16_t* indices,
                     int32_t indexCount, uint32_t drawFlags) override {
        Indexed d;
        for (int32_t i = 0; i < vertexCount; ++i)
            d.vertices.push_back(*vertices[i]);
        d.indices.assign(indices, indices + indexCount);
        d.drawFlags = drawFlags;
        indexed.push_back(d);
    }
    // Reports success for any code; the two arguments are dropped, so a test can check just the
    // codes and their order.
    int32_t Command(int32_t code, intptr_t, intptr_t) override {
        commands.push_back(code);
        return 1;
    }
    int32_t CreateTexture(const ZBitmapInfoHeader* header, uint32_t flags) override {
        created.push_back({nextHandle, *header, flags});
        return nextHandle++;
    }
    void UploadTexture(int32_t handle, const ZBitmapInfoHeader* header, const void* pixels,
                       uint32_t flags) override {
        Upload u{handle, *header, {}, {}, flags};
        if (header->bitCount <= 8) {
            // The palette is read from the bytes right behind the header, 256 entries of 4 bytes.
            // The caller must provide all 1024 even if the picture uses fewer colours.
            auto* palette = reinterpret_cast<const uint8_t*>(header + 1);
            u.palette.assign(palette, palette + 1024);
        }
        // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes and give a
        // stride of 12.
        int32_t stride = (header->width * header->bitCount / 8 + 3) & ~3;
        auto* bytes = static_cast<const uint8_t*>(pixels);
        // The height is multiplied as a size_t, so it must not be negative here.
        u.pixels.assign(bytes, bytes + size_t(stride) * header->height);
        uploads.push_back(u);
    }
    void ReleaseTexture(int32_t handle) override { released.push_back(handle); }
    void BeginFrame(uint32_t colour, uint32_t flags, float depth) override {
        frames.push_back({colour, flags, depth});
    }
    void EndFrame() override { ++endFrames; }
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
};
