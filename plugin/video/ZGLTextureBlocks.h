#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "plugin/video/ZGL.h"

// The texture storage of the hardware devices. Textures of one size, texel format and mipmap count
// share the layers of GL array textures ("blocks"), so that primitives whose textures differ can
// still reach GL in one draw call: each vertex names its layer, and only a change of block needs a
// new batch. A map's textures come in a few sizes and its light-map pages in one.
class ZGLTextureBlocks {
  public:
    struct Place {
        int16_t block = -1;
        uint16_t layer = 0;
    };
    struct Block {
        GLuint name = 0;
        int32_t width = 0, height = 0;
        int32_t slot = 0, levels = 1;
        int32_t layers = 0, used = 0;
        std::vector<uint8_t> taken;
    };

    ZGLTextureBlocks() = default;
    ZGLTextureBlocks(const ZGLTextureBlocks&) = delete;
    ZGLTextureBlocks& operator=(const ZGLTextureBlocks&) = delete;

    // A free layer for a texture of that kind, in a block that has room or a new one. Uses the
    // given texture unit for GL's binding. False when GL gives no storage.
    bool Allocate(int32_t width, int32_t height, int slot, int levels, GLenum unit, Place& place);
    // Frees a layer; returns the GL name of the block when the block went with it (0 otherwise).
    GLuint Free(const Place& place);
    const Block& Get(int16_t block) const { return blocks[static_cast<size_t>(block)]; }
    // Deletes every block (the context must be current).
    void DeleteAll();
    // Blocks in use, for tests.
    int32_t BlockCount() const;
    // Pixel format and type of a texel slot's packed texels.
    static void TexelLayout(int slot, GLenum& format, GLenum& type);

  private:
    std::vector<Block> blocks;
};
