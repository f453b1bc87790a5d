#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "devices/ZMessageHook.h"
#include "devices/ZVideoDevice.h"
#include "plugin/software/ZBandPool.h"
#include "plugin/software/ZPixelLayout.h"
#include "plugin/software/ZSoftwareDepth.h"
#include "plugin/software/ZSoftwareTextures.h"
#include "plugin/software/ZSpanWalker.h"

// What the two software devices share: a 16-bit colour buffer, the two-half depth buffer, the
// texture table and the span walker. It draws into memory only; presenting is left to the
// window and full-screen devices, so this part runs (and is tested) without any display.
//
// With more than one thread, primitives are queued as they come and drawn when the picture is
// needed (the end of the frame, a texture change, a look at the pixels): the picture is cut
// into horizontal bands, and the threads of a pool made with the device each draw whole bands,
// every primitive in order. A pixel belongs to one band, so the picture is the very one a single
// thread draws.
class ZSoftwareDevice : public ZVideoDevice, public ZMessageHook {
  public:
    // threads: 0 takes ZBandPool::DefaultThreads (DUSK_SOFT_THREADS or the processor count).
    ZSoftwareDevice(int width, int height, const ZPixelLayout& layout = ZPixelLayout(),
                    int threads = 0);
    ~ZSoftwareDevice() override;

    ZMessageHook* GetMessageHook() override { return this; }
    void DrawPolygon(ZVertex** vertices, uint32_t drawFlags, int32_t count) override;
    void DrawLine(ZVertex** vertices, uint32_t drawFlags) override;
    int32_t Command(int32_t code, intptr_t first, intptr_t second) override { return 0; }
    int32_t CreateTexture(const ZBitmapInfoHeader* header, uint32_t textureFlags) override;
    void UploadTexture(int32_t handle, const ZBitmapInfoHeader* header, const void* pixels,
                       uint32_t textureFlags) override;
    void ReleaseTexture(int32_t handle) override;
    // Clear flag bit 0 blackens the colour buffer (the colour is not used); bit 1 advances the
    // depth bias. Every frame clears a few more rows of the idle depth half.
    void BeginFrame(uint32_t clearColour, uint32_t clearFlags, float clearDepth) override;
    void EndFrame() override { DrawQueued(); }
    // The last column and row: the views work in inclusive pixel coordinates.
    int32_t GetWidth() override { return width - 1; }
    int32_t GetHeight() override { return height - 1; }
    float QueryFloat() override { return 0.0f; }
    void SetFog(float start, float end, uint32_t colour) override {}

    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override { return 0; }

    // Inspection, for presenting and for tests; the picture and depth are those of every
    // primitive drawn so far.
    const uint16_t* Pixels() {
        DrawQueued();
        return colour.data();
    }
    int BufferWidth() const { return width; }
    int BufferHeight() const { return height; }
    const ZPixelLayout& Layout() const { return walkers[0].Layout(); }
    const ZSoftwareDepth& Depth() {
        DrawQueued();
        return depth;
    }
    const ZSoftwareTextures& Textures() const { return textures; }
    // Bytes held by the colour, depth and texture buffers.
    size_t MemoryBytes() const;
    // Pixels that passed the depth test since the device was made.
    uint64_t PixelsDrawn() {
        DrawQueued();
        return pixelsDrawn;
    }
    int Threads() const { return pool.Threads(); }
    // Draws every queued primitive.
    void DrawQueued();

  protected:
    // Makes the colour buffer (black) and the depth buffer anew at a size.
    void MakeBuffers(int newWidth, int newHeight);
    // Takes another pixel layout (the full-screen surface's); existing textures keep theirs.
    void SetLayout(const ZPixelLayout& layout);

  private:
    // A queued primitive: its vertices are vertexStore[first..first+count).
    struct Queued {
        ZTexelBlock texture;
        ZTexelBlock lightMap;
        uint32_t bias;
        uint32_t first;
        uint16_t count;
        bool line;
        bool additive;
        int topRow, bottomRow; // rows it may touch
    };
    // Queues above these sizes are drawn at once, which bounds their memory.
    static constexpr size_t MaxQueued = 16384;
    static constexpr size_t MaxQueuedVertices = 65536;
    // Bands per thread: more bands than threads even out the work.
    static constexpr int BandsPerThread = 4;
    static constexpr int MinBandRows = 4;

    ZSpanTarget Target();
    void DrawBand(int band, int thread);

    int width = 0;
    int height = 0;
    std::vector<uint16_t> colour;
    ZSoftwareDepth depth;
    ZSoftwareTextures textures;
    ZBandPool pool;
    // One per thread: the walker keeps per-polygon state.
    std::vector<ZSpanWalker> walkers;
    uint64_t pixelsDrawn = 0;

    std::vector<Queued> queue;
    std::vector<ZVertex> vertexStore;
    std::vector<ZVertex*> pointerStore; // each polygon's vertices, then a null
    std::vector<uint64_t> drawnBy;      // per thread, during a flush
    int bandRows = 0;
};
