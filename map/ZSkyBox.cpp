#include "map/ZSkyBox.h"

#include <cstdio>

#include "render/ZRenderer.h"
#include "render/ZView.h"

namespace {

constexpr const char* kSuffixes[6] = {"ft", "bk", "lf", "rt", "dn", "up"};
constexpr float kHalf = 100.0f;

// Corners of each face seen from inside, top-left first, as signs on x, y, z (y up). Front is
// +z, right +x.
constexpr float kCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},     // ft
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}}, // bk
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}}, // lf
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},     // rt
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}}, // dn
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},     // up
};
constexpr float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

} // namespace

ZSkyBox* ZSkyBox::Load(ZRenderer* renderer, const char* name) {
    if (!renderer || !name)
        return nullptr;
    ZSkyBox* sky = new ZSkyBox(renderer);
    for (int i = 0; i < 6; ++i) {
        char file[300];
        std::snprintf(file, sizeof file, "%s%s.bmp", name, kSuffixes[i]);
        sky->handles[i] = renderer->LoadTexture(file, 0);
        if (!sky->handles[i]) {
            delete sky;
            return nullptr;
        }
    }
    return sky;
}

ZSkyBox::~ZSkyBox() {
    for (int32_t h : handles)
        if (h)
            renderer->ReleaseTextureByHandle(h);
}

void ZSkyBox::Draw(ZView* view, uint32_t clipFlags, uint32_t drawFlags) const {
    for (int f = 0; f < 6; ++f) {
        ZVertex v[4];
        ZVertex* list[5];
        for (int k = 0; k < 4; ++k) {
            float p[3];
            for (int c = 0; c < 3; ++c)
                p[c] = view->position[c] + kCorners[f][k][c] * kHalf;
            v[k] = ZVertex{};
            view->TransformPoint(p, v[k]);
            view->ComputeOutcode(v[k]);
            v[k].colour = 0xFFFFFFFFu;
            // Half a texel in from every edge, so that neighbouring faces do not bleed.
            v[k].u = kUV[k][0] * 255.0f / 256.0f + 1.0f / 512.0f;
            v[k].v = kUV[k][1] * 255.0f / 256.0f + 1.0f / 512.0f;
            list[k] = &v[k];
        }
        list[4] = nullptr;
        view->DrawPolygon(list, (clipFlags & 0xFF) + 0x11,
                          drawFlags + uint32_t(handles[f]) + (1u << 30));
    }
}
