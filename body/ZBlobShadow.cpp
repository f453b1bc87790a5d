#include "body/ZBlobShadow.h"

#include <algorithm>
#include <cmath>

#include "devices/ZVideoDevice.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZWorldQuad.h"
#include "world/ZWorld.h"

namespace {

constexpr float kLift = 0.16f; // above the floor, against depth fighting

} // namespace

ZBlobShadow::ZBlobShadow(int32_t kind, const float* b) : type(kind == 2 ? 2 : 1) {
    for (int k = 0; k < 6; ++k)
        box[k] = b && std::isfinite(b[k]) ? b[k] : 0.0f;
    if (ZRenderer* r = ZCurrentRenderer())
        texture = r->LoadTexture(type == 2 ? kRectangular : kRound, 0);
}

ZBlobShadow::~ZBlobShadow() {
    if (texture)
        if (ZRenderer* r = ZCurrentRenderer())
            r->ReleaseTextureByHandle(texture);
}

void ZBlobShadow::Draw(ZView* view, ZWorld* world, ZObjBase* owner, const float* position,
                       const float* rows) {
    hasFloor = false;
    if (!world || !position || !rows)
        return;
    const float cx = 0.5f * (box[0] + box[3]), cz = 0.5f * (box[2] + box[5]);
    float hx = 0.5f * (box[3] - box[0]), hz = 0.5f * (box[5] - box[2]);
    if (type == 1)
        hx = hz = std::max(hx, hz);
    // The box centre under the body, then straight down from the box's bottom.
    float from[3];
    for (int k = 0; k < 3; ++k)
        from[k] = position[k] + rows[k] * cx + rows[6 + k] * cz;
    from[1] = position[1] + box[1] + 1.0f;
    const float move[3] = {0.0f, -(kReach + 1.0f), 0.0f};
    ZHitPlane plane{};
    ZObjBase* hit = owner;
    const float t = world->Trace(from, move, &plane, &hit, 0.0f, owner);
    // Nothing below within reach, or a start inside solid space (outside the map): no floor.
    if (!(t < 1.0f) || !(t > 0.0f))
        return;
    hasFloor = true;
    floorHeight = from[1] + move[1] * t;
    if (!view)
        return;
    // Flat on the floor, turned with the body for the rectangular kind.
    float side[3] = {1, 0, 0}, ahead[3] = {0, 0, 1};
    if (type == 2) {
        const float sl = std::hypot(rows[0], rows[2]), al = std::hypot(rows[6], rows[8]);
        if (sl > 1e-6f && al > 1e-6f) {
            side[0] = rows[0] / sl, side[2] = rows[2] / sl;
            ahead[0] = rows[6] / al, ahead[2] = rows[8] / al;
        }
    }
    const float su[4] = {-1, 1, 1, -1}, sv[4] = {1, 1, -1, -1};
    float corners[4][3];
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 3; ++k)
            corners[c][k] = from[k] + su[c] * hx * side[k] + sv[c] * hz * ahead[k];
        corners[c][1] = floorHeight + kLift;
    }
    const uint32_t flags = uint32_t(texture) | ZDraw::Depth(ZDraw::DepthLessEqual) |
                           ZDraw::NoDepthWrite | ZDraw::Deferred |
                           ZDraw::Blend(ZDraw::BlendMultiply);
    // The texture is white around a dark middle: multiplied over the floor it darkens only
    // under the body.
    if (texture)
        ZDrawWorldQuad(view, corners, 0xFFFFFFFFu, flags);
}
