/*
 * Draws a lamp's light as glowing quads laid where a fan of traced rays meets the world, and a row
 * of flare sprites when the viewer looks into the beam. Messages set the switch and the holder;
 * Draw fetches the holder's frame, has PlacePatch rebuild the quads, draws them, then asks
 * FlareVisible whether to go on to the flare. The quads are rebuilt on each draw, so none outlive
 * a frame in which the holder is missing. Textures and billboards are loaded on attach and given
 * back by the destructor.
 */
#include "objects/ZObjFlash.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "devices/ZVideoDevice.h"
#include "render/ZBillboard.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "render/ZWorldQuad.h"
#include "world/ZWorld.h"

namespace {

// The texture flags of the flare images: colour key black-red, one level.
constexpr uint32_t kFlareTextureFlags = 0xF800800u;
// Patches stand off the surface so that they do not fight its depth.
constexpr float kStandOff = 0.3f;
// A patch's half size per unit of distance to the lamp.
constexpr float kCentreSpread = 0.25f;
constexpr float kSideSpread = 0.2f;

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Returns false and leaves the vector as it was when its length is near zero or not finite, so
// callers can give up before dividing by it.
bool Normalise(float* v) {
    const float len = std::sqrt(Dot(v, v));
    if (!(len > 1e-6f) || !std::isfinite(len))
        return false;
    for (int k = 0; k < 3; ++k)
        v[k] /= len;
    return true;
}

void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

} // namespace

ZObjFlash::ZObjFlash() {
    // The big glow at the lamp, then smaller rings toward and beyond the view's centre.
    const FlareSprite s[kFlareSprites] = {{0, 0.0f, 9.0f, kFlareColour},
                                          {1, 0.5f, 2.5f, kFlareColour},
                                          {2, 1.0f, 4.0f, kFlareColour},
                                          {1, 1.6f, 1.5f, kFlareColour}};
    std::copy(s, s + kFlareSprites, sprites);
}

ZObjFlash::~ZObjFlash() {
    ClearDecals();
    for (ZBillboard*& b : flares) {
        // A billboard that belongs to a renderer must be destroyed through it; one without is
        // deleted here, and a null entry falls through to a harmless delete.
        if (b && b->renderer)
            b->renderer->DestroyObject(b);
        else
            delete b;
        b = nullptr;
    }
    if (coneTexture)
        if (ZRenderer* r = ZCurrentRenderer())
            r->ReleaseTextureByHandle(coneTexture);
}

ZObjBase* ZObjFlash::Create(const char*) {
    return new ZObjFlash();
}

void ZObjFlash::OnAttach() {
    // Without a renderer the handle stays 0 and the flares stay null, which Draw skips.
    ZRenderer* r = ZCurrentRenderer();
    if (!r)
        return;
    coneTexture = r->LoadTexture(kConeTexture, 0);
    for (int i = 0; i < 3; ++i) {
        flares[i] = r->LoadBillboard(kFlareImages[i], kFlareTextureFlags);
        if (flares[i])
            flares[i]->SetSize(2, 2, 1, 1); // resized for each sprite as it is drawn
    }
}

void ZObjFlash::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjFlash \"\"%s%s\n", name ? " as " : "", name ? name : "");
    // The switch is restored by a message, which needs a name to address, so an unnamed lamp saves
    // no lit state.
    if (name && On())
        out.Format("Message %s \"켜기\"\n", name);
}

ZObjBase* ZObjFlash::Holder() const {
    return world && holderId ? world->FindById(holderId) : nullptr;
}

int32_t ZObjFlash::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (std::strcmp(verb, "켜기") == 0) {
        SetFlags(kFlagDrawBefore, 1);
    } else if (std::strcmp(verb, "끄기") == 0) {
        SetFlags(~kFlagDrawBefore, 3);
        // Draw clears these too, but it may not run again once the flag is off, so DecalCount and
        // FlareShown would keep reporting the last lit frame.
        ClearDecals();
        flareShown = false;
    } else if (std::strcmp(verb, "attached") == 0) {
        char word[32] = {};
        const char* rest = NextWord(args ? args : "", word);
        const unsigned long id = std::strtoul(word, nullptr, 10);
        // Id 0 means no holder; a missing number, text without digits or a value too big for 32
        // bits all end up there.
        holderId = id <= 0xFFFFFFFFul ? uint32_t(id) : 0;
        NextWord(rest, word);
        attachPoint = BodyPartCode(word);
    }
    return 0;
}

// Rebuilds the quads from nothing on each call: six rays round the cone and one down its axis,
// each giving at most one quad. A frame with a degenerate axis leaves no quads.
void ZObjFlash::PlacePatch(const float* f) {
    ClearDecals();
    if (!world)
        return;
    // The frame's rows are side, up and forward, followed by the origin.
    float forward[3] = {f[6], f[7], f[8]}, side[3] = {f[0], f[1], f[2]}, up[3] = {f[3], f[4], f[5]};
    if (!Normalise(forward) || !Normalise(side) || !Normalise(up))
        return;
    const float* origin = f + 9;
    ZObjBase* holder = Holder();
    for (int32_t ray = 0; ray <= kRays && decalCount < kMaxDecals; ++ray) {
        float dir[3];
        // The centre ray comes last, as ray 6, which makes seven rays in all and matches
        // kMaxDecals.
        const bool centre = ray == kRays;
        const float a = float(ray) * 6.2831853f / float(kRays);
        // The rim rays lean 1.92 sideways for each unit forward, about 62 degrees off the axis,
        // spaced 60 degrees apart around it.
        for (int k = 0; k < 3; ++k)
            dir[k] = centre
                         ? forward[k]
                         : forward[k] + kConeRadius * (std::cos(a) * side[k] + std::sin(a) * up[k]);
        Normalise(dir);
        const float move[3] = {dir[0] * kReach, dir[1] * kReach, dir[2] * kReach};
        ZHitPlane plane{};
        ZObjBase* hit = holder;
        const float t = world->Trace(origin, move, &plane, &hit, 0.0f, holder);
        // 1 means nothing within reach and 0 a start already touching a surface; neither leaves a
        // place for a patch. NaN fails both tests and is skipped as well.
        if (!(t < 1.0f) || !(t > 0.0f))
            continue;
        float n[3] = {plane.normal[0], plane.normal[1], plane.normal[2]};
        if (!Normalise(n))
            continue;
        // The normal must face the lamp, or the stand-off below would push the patch behind the
        // surface.
        if (Dot(n, dir) > 0)
            for (float& c : n)
                c = -c;
        const float distance = t * kReach;
        Decal& d = decals[decalCount++];
        // For a centre hit at t = 0.25 the distance is 160, so the half size is 40 and the
        // brightness 0.825; a rim hit there gets 32 and 0.495. The floor of 2 matters only for
        // hits closer than 8 at the centre or 10 at the rim.
        d.halfSize = std::max(2.0f, distance * (centre ? kCentreSpread : kSideSpread));
        // Nearer patches are brighter; the centre is the brightest.
        const float bright = (centre ? 1.0f : 0.6f) * (1.0f - 0.7f * t);
        d.colour = ZScaleColour(0xFFFFF4D8u, bright);
        float u[3], v[3];
        // The cross product vanishes if the helper is parallel to the normal, so a mostly vertical
        // normal takes the lamp's side axis instead of its up axis, and the forward axis is the
        // last resort.
        const float* helper = std::fabs(n[1]) < 0.9f ? up : side;
        Cross(n, helper, u);
        if (!Normalise(u))
            Cross(n, forward, u), Normalise(u);
        // n and u are perpendicular unit vectors, so v needs no normalising.
        Cross(n, u, v);
        for (int k = 0; k < 3; ++k)
            d.centre[k] = origin[k] + move[k] * t + n[k] * kStandOff;
        // The signs walk round the quad's outline, so neighbouring corners share an edge.
        const float su[4] = {-1, 1, 1, -1}, sv[4] = {1, 1, -1, -1};
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 3; ++k)
                d.corners[c][k] = d.centre[k] + d.halfSize * (su[c] * u[k] + sv[c] * v[k]);
    }
}

// The viewer must be inside a narrow cone about the beam and have a clear line to the lamp.
bool ZObjFlash::FlareVisible(const float* f, const float* viewer) {
    if (!world || !viewer)
        return false;
    float forward[3] = {f[6], f[7], f[8]};
    float v[3] = {viewer[0] - f[9], viewer[1] - f[10], viewer[2] - f[11]};
    const float distance = std::sqrt(Dot(v, v));
    if (!Normalise(forward) || !(distance > 1e-3f))
        return false;
    // v keeps its full length for the trace below, so the cosine is found by dividing by the
    // distance. The limit is just under 10 degrees from the beam.
    if (Dot(forward, v) / distance <= kFlareCosine)
        return false;
    // The player does not hide the lamp from its own eye, nor does the hand that holds it.
    ZObjBase* player = world->FindObject("유저");
    ZObjBase* holder = Holder();
    ZHitPlane plane{};
    ZObjBase* hit = player;
    // The move reaches exactly to the viewer, so t >= 1 means nothing stands between. A hit on the
    // holder is let through, and the null test stops a lamp without a holder from matching an
    // empty hit.
    const float t = world->Trace(f + 9, v, &plane, &hit, 0.0f, player);
    return t >= 1.0f || (hit == holder && holder);
}

void ZObjFlash::Draw(ZView* view) {
    // Cleared first, so that each early return below reports no flare.
    flareShown = false;
    ZObjBase* holder = Holder();
    const float* f = holder ? holder->GetTransform(attachPoint) : nullptr;
    if (!f || !view) {
        ClearDecals();
        return;
    }
    // The copy lets Frame() go on giving the last lamp frame after the holder is gone.
    std::copy(f, f + 12, frame);
    SetPosition(frame + 9);
    PlacePatch(frame);
    const uint32_t patchFlags = ZGlowDrawFlags(coneTexture);
    for (int32_t i = 0; i < decalCount; ++i)
        ZDrawWorldQuad(view, decals[i].corners, decals[i].colour, patchFlags);
    if (!FlareVisible(frame, view->position))
        return;
    flareShown = true;
    // The flare's sprites lie on the line from the lamp to the point of the view's axis at the
    // lamp's depth, and beyond it.
    float toLamp[3] = {frame[9] - view->position[0], frame[10] - view->position[1],
                       frame[11] - view->position[2]};
    // Measured in lengths of the view's forward vector, so axisPoint is right even if that vector
    // is not of unit length; the floor avoids dividing by zero.
    const float depth =
        Dot(toLamp, view->forward) / std::max(1e-6f, Dot(view->forward, view->forward));
    float axisPoint[3];
    for (int k = 0; k < 3; ++k)
        axisPoint[k] = view->position[k] + view->forward[k] * depth;
    for (const FlareSprite& s : sprites) {
        ZBillboard* b = flares[s.image];
        if (!b)
            continue;
        float at[3];
        for (int k = 0; k < 3; ++k)
            at[k] = frame[9 + k] + s.along * (axisPoint[k] - frame[9 + k]);
        // Sizes grow with the distance so that the flare keeps its size on the screen.
        const float half = s.halfSize * std::max(0.05f, depth / 64.0f);
        // Two sprites share image 1, so the size must be set just before each draw. At depth 128
        // the big glow's half size of 9 becomes 18.
        b->SetSize(2 * half, 2 * half, half, half);
        // FlareVisible has already settled what hides the lamp, so the sprites ignore the depth
        // buffer.
        const uint32_t flags = ZDraw::Depth(ZDraw::DepthAlways) | ZDraw::NoDepthWrite |
                               ZDraw::Deferred | ZDraw::Blend(ZDraw::BlendAdd);
        b->Draw(view, at, s.colour, flags);
    }
}
