#pragma once

#include <cstdint>

class ZRenderer;
class ZView;

// A cube of six pictures drawn around the camera behind everything else.
class ZSkyBox {
  public:
    // The faces are "<name>ft.bmp", "bk", "lf", "rt", "dn" and "up", loaded in that order;
    // null when one is missing.
    static ZSkyBox* Load(ZRenderer* renderer, const char* name);
    ~ZSkyBox();
    ZSkyBox(const ZSkyBox&) = delete;
    ZSkyBox& operator=(const ZSkyBox&) = delete;

    void Draw(ZView* view, uint32_t clipFlags, uint32_t drawFlags) const;
    int32_t Handle(int32_t face) const { return handles[face]; }

  private:
    explicit ZSkyBox(ZRenderer* renderer) : renderer(renderer) {}
    ZRenderer* renderer;
    int32_t handles[6] = {0, 0, 0, 0, 0, 0};
};
