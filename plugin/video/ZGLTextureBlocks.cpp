/*
 * Hands out single layers of GL array textures and takes them back. Allocate looks for a block of
 * matching size, slot and level count with room, and creates one if there is none; Free clears the
 * layer and deletes the block with its last user. A Place holds an index into the block list, so
 * entries are emptied and reused but not erased until DeleteAll. Calls that create or delete
 * storage need the GL context current.
 */
#include "plugin/video/ZGLTextureBlocks.h"

#include <algorithm>

#include "plugin/video/ZTexels.h"

namespace {

// internal is how GL keeps the texels; format and type describe the memory handed over at upload.
// The table's pair reads 32-bit words with alpha in the top byte, then red, green and blue, which
// is what ZExpandTexels writes.
struct UploadFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};

// Every slot is stored as 8-bit channels: the texels keep the precision of their slot (they are
// packed first and widened again), but the rasteriser reads this layout several times faster
// than the 16-bit ones.
constexpr UploadFormat kStorage[kTexelSlots] = {
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
    {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV},
};

// Layers per block: up to 64, fewer for big textures so that a block stays near 8 MiB.
int32_t LayersFor(int32_t width, int32_t height, int slot) {
    // Worked in 64 bits so that large sides cannot overflow. 256 x 256 takes 262144 bytes and gets
    // 32 layers, 64 x 64 would get 512 and is held to 64, and 2048 x 2048 gives 0 and is raised to
    // 1. Mipmaps are not counted.
    const int64_t bytes = static_cast<int64_t>(width) * height * 4;
    const int64_t layers = (int64_t{8} << 20) / std::max<int64_t>(bytes, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(layers, 1, 64));
}

} // namespace

bool ZGLTextureBlocks::Allocate(int32_t width, int32_t height, int slot, int levels, GLenum unit,
                                Place& place) {
    // Earlier errors are not this allocation's.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // -1 means no block yet. The test for used below layers is what guarantees that the search for
    // a free layer further down succeeds.
    int16_t chosen = -1;
    for (size_t i = 0; i < blocks.size() && chosen < 0; ++i) {
        const Block& b = blocks[i];
        if (b.name && b.width == width && b.height == height && b.slot == slot &&
            b.levels == levels && b.used < b.layers)
            chosen = static_cast<int16_t>(i);
    }
    if (chosen < 0) {
        Block b;
        b.width = width;
        b.height = height;
        b.slot = slot;
        b.levels = levels;
        b.layers = LayersFor(width, height, slot);
        b.taken.assign(static_cast<size_t>(b.layers), 0);
        // The slot indexes the table directly here, so it must be from 0 to kTexelSlots - 1.
        const UploadFormat& f = kStorage[slot];
        glGenTextures(1, &b.name);
        // A new block stays bound on this unit after the call, while reusing a block leaves the
        // bindings alone. A caller that tracks bindings has to allow for both.
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D_ARRAY, b.name);
        for (int level = 0; level < levels; ++level)
            glTexImage3D(GL_TEXTURE_2D_ARRAY, level, f.internal, std::max(1, width >> level),
                         std::max(1, height >> level), b.layers, 0, f.format, f.type, nullptr);
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BASE_LEVEL, 0);
        // GL's default maximum level is far higher; without this limit a texture with fewer levels
        // would be incomplete under mipmap filtering.
        glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, levels - 1);
        if (glGetError() != GL_NO_ERROR) {
            glDeleteTextures(1, &b.name);
            return false;
        }
        // Reuse the entry of a block that went away.
        for (size_t i = 0; i < blocks.size() && chosen < 0; ++i)
            if (!blocks[i].name)
                chosen = static_cast<int16_t>(i);
        if (chosen < 0) {
            // Place stores the index as int16_t, so the list must not outgrow that type.
            if (blocks.size() >= 0x7FFF) {
                glDeleteTextures(1, &b.name);
                return false;
            }
            chosen = static_cast<int16_t>(blocks.size());
            blocks.push_back(std::move(b));
        } else {
            blocks[static_cast<size_t>(chosen)] = std::move(b);
        }
    }
    // Taken only now, because push_back may have moved the blocks.
    Block& b = blocks[static_cast<size_t>(chosen)];
    const auto free = std::find(b.taken.begin(), b.taken.end(), 0);
    *free = 1;
    ++b.used;
    place.block = chosen;
    place.layer = static_cast<uint16_t>(free - b.taken.begin());
    return true;
}

// A default Place, an index out of range or a layer already free changes nothing and returns 0.
// The name of a deleted block is returned because GL may give it to a later texture, so a
// remembered binding of that name must be forgotten.
GLuint ZGLTextureBlocks::Free(const Place& place) {
    if (place.block < 0 || static_cast<size_t>(place.block) >= blocks.size())
        return 0;
    Block& b = blocks[static_cast<size_t>(place.block)];
    if (!b.name || place.layer >= b.layers || !b.taken[place.layer])
        return 0;
    b.taken[place.layer] = 0;
    if (--b.used > 0)
        return 0;
    const GLuint name = b.name;
    glDeleteTextures(1, &b.name);
    // Emptied in place: erasing the entry would shift the indices held by other Places.
    b = Block{};
    return name;
}

void ZGLTextureBlocks::DeleteAll() {
    for (Block& b : blocks)
        if (b.name)
            glDeleteTextures(1, &b.name);
    blocks.clear();
}

int32_t ZGLTextureBlocks::BlockCount() const {
    int32_t n = 0;
    for (const Block& b : blocks)
        n += b.name ? 1 : 0;
    return n;
}

void ZGLTextureBlocks::TexelLayout(int slot, GLenum& format, GLenum& type) {
    const UploadFormat& f = kStorage[std::clamp(slot, 0, kTexelSlots - 1)];
    format = f.format;
    type = f.type;
}
