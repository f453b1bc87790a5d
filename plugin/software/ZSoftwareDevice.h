#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "devices/ZMessageHook.h"
#include "devices/ZVideoDevice.h"
#include "plugin/software/ZPixelLayout.h"
#include "plugin/software/ZSoftwareDepth.h"
#include "plugin/software/ZSoftwareTextures.h"
#include "plugin/software/ZSpanWalker.h"

// What the two software devices share: a 16-bit colour buffer, the two-half depth buffer, the
// texture table and the span walker. It draws into memory only; presenting is left to the
// window and full-screen devices, so this part runs (and is tested) without any display.
class ZSoftwareDevice : public ZVideoDevice, public ZMessageHook {
  public:
    ZSoftwareDevice(int width, int height, const ZPixelLayout& layout = ZPixelLayout());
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
    void EndFrame() override {}
    // The last column and row: the views work in inclusive pixel coordinates.
    int32_t GetWidth() override { return width - 1; }
    int32_t GetHeight() override { return height - 1; }
    float QueryFloat() override { return 0.0f; }
    void SetFog(float start, float end, uint32_t colour) override {}

    int32_t OnMessage(uint32_t message, uint32_t wParam, int32_t lParam) override { return 0; }

    // Inspection, for presenting and for tests.
    const uint16_t* Pixels() const { return colour.data(); }
    int BufferWidth() const { return width; }
    int BufferHeight() const { return height; }
    const ZPixelLayout& Layout() const { return walker.Layout(); }
    const ZSoftwareDepth& Depth() const { return depth; }
    const ZSoftwareTextures& Textures() const { return textures; }
    // Bytes held by the colour, depth and texture buffers.
    size_t MemoryBytes() const;
    // Pixels that passed the depth test since the device was made.
    uint64_t PixelsDrawn() const { return pixelsDrawn; }

  protected:
    // Makes the colour buffer (black) and the depth buffer anew at a size.
    void MakeBuffers(int newWidth, int newHeight);
    // Takes another pixel layout (the full-screen surface's); existing textures keep theirs.
    void SetLayout(const ZPixelLayout& layout) { walker.SetLayout(layout); }

  private:
    ZSpanTarget Target();

    int width = 0;
    int height = 0;
    std::vector<uint16_t> colour;
    ZSoftwareDepth depth;
    ZSoftwareTextures textures;
    ZSpanWalker walker;
    uint64_t pixelsDrawn = 0;
};
