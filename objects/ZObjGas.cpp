/*
 * Animates a fixed set of puffs that rise, grow and fade through a box, each looping on its own
 * period. Create reads and cleans the numbers, OnAttach places the object and has MakePuffs roll
 * each puff's path once, and Draw then works out the puffs afresh from the current time. No state
 * is stepped per puff: PuffAt depends only on the rolled records and the time, which Update
 * advances and velocity scales.
 */
#include "objects/ZObjGas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/ZMath.h"
#include "foundation/ZRandom.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZWorldQuad.h"
#include "world/ZWorld.h"

namespace {

constexpr float kTurnToRadians = 6.2831853f / 131072.0f;
constexpr float kAngleScale = 10922.667f;

// Replaces NaN, infinities and magnitudes of a million or more, so that one bad number in the text
// cannot spread through the frame.
float Sane(float v, float fallback) {
    return std::isfinite(v) && std::fabs(v) < 1e6f ? v : fallback;
}

} // namespace

ZObjGas::~ZObjGas() {
    if (texture)
        if (ZRenderer* r = ZCurrentRenderer())
            r->ReleaseTextureByHandle(texture);
}

ZObjBase* ZObjGas::Create(const char* args) {
    auto* g = new ZObjGas();
    const char* a = args ? args : "";
    float* c = g->columns;
    // A matrix takes precedence; the rotation is read only when no matrix was.
    if (!GetArg(a, "*matrix", "%f %f %f %f %f %f %f %f %f", &c[0], &c[1], &c[2], &c[3], &c[4],
                &c[5], &c[6], &c[7], &c[8])) {
        float rot[3] = {0, 0, 0};
        if (GetArg(a, "*rot", "%f %f %f", &rot[0], &rot[1], &rot[2])) {
            float frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
            RotateXYZ(frame, Sane(rot[0], 0), Sane(rot[1], 0), Sane(rot[2], 0));
            // The frame's rows are the gas's axes: they are the matrix's columns.
            std::copy(frame, frame + 9, c);
        }
    }
    // Elements 0, 4 and 8 are the diagonal, so a bad number falls back to its value in the
    // identity matrix.
    for (int k = 0; k < 9; ++k)
        c[k] = Sane(c[k], (k % 4) == 0 ? 1.0f : 0.0f);
    GetArg(a, "*pos", "%f %f %f", &g->origin[0], &g->origin[1], &g->origin[2]);
    float* b = g->box;
    GetArg(a, "*aabb", "%f %f %f %f %f %f", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
    GetArg(a, "*velocity", "%f", &g->velocity);
    for (int k = 0; k < 3; ++k) {
        g->origin[k] = Sane(g->origin[k], 0.0f);
        b[k] = Sane(b[k], 0.0f);
        b[3 + k] = Sane(b[3 + k], 0.0f);
        // The corners may come in either order; MakePuffs needs a width and height that are not
        // negative.
        if (b[k] > b[3 + k])
            std::swap(b[k], b[3 + k]);
    }
    // A negative velocity is kept and runs the puffs backwards, which PuffAt handles.
    g->velocity = Sane(g->velocity, 0.0f);
    return g;
}

void ZObjGas::Save(ZSaveText& out, const char* name) {
    const float* c = columns;
    // A gas made from a rotation is written as its matrix. The clock and the rolled puffs are not
    // written, so a loaded gas rolls new ones.
    out.Format("Create ZObjGas \"*matrix %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f *pos %.3f "
               "%.3f %.3f *aabb %.3f %.3f %.3f %.3f %.3f %.3f *velocity %.2f\"%s%s\n",
               c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], origin[0], origin[1],
               origin[2], box[0], box[1], box[2], box[3], box[4], box[5], velocity,
               name ? " as " : "", name ? name : "");
}

void ZObjGas::ToWorld(const float* local, float* out) const {
    for (int a = 0; a < 3; ++a)
        out[a] = origin[a] + columns[a] * local[0] + columns[3 + a] * local[1] +
                 columns[6 + a] * local[2];
}

void ZObjGas::OnAttach() {
    SetFlags(kFlagDrawMain, 1);
    // The box is in the gas's own frame, so its middle must go through ToWorld before it can serve
    // as a position.
    const float mid[3] = {0.5f * (box[0] + box[3]), 0.5f * (box[1] + box[4]),
                          0.5f * (box[2] + box[5])};
    float p[3];
    ToWorld(mid, p);
    SetPosition(p);
    // The clock runs with the world's updates, never with the wall clock.
    SetFlags(kFlagUpdate, 1);
    if (ZRenderer* r = ZCurrentRenderer())
        texture = r->LoadTexture(kTexture, 0);
    // Without a world there is no random source; made stays false and Draw shows nothing.
    if (world)
        MakePuffs(world->Random());
}

// Each puff takes seven numbers from the caller's generator, 112 in all, so adding, dropping or
// reordering a draw changes every later one. For the default box, 16 wide and 16 high, c is 12.8:
// with numbers from 0 to 1 a puff starts about 2.3 to 2.6 in size and ends at 11.5 to 12.8.
void ZObjGas::MakePuffs(ZRandom& random) {
    const float w = box[3] - box[0], h = box[4] - box[1];
    const float c = 0.8f * std::min(w, h);
    const float cx = 0.5f * (box[0] + box[3]), cy = 0.5f * (box[1] + box[4]);
    for (Puff& p : puffs) {
        p.startSize = (0.1f * random.NextFloat() + 0.9f) * c * 0.2f;
        p.endSize = c * (0.1f * random.NextFloat() + 0.9f);
        // At least 1 for numbers from 0 up, so the division by the period in PuffAt is sound.
        p.period = 4.0f * random.NextFloat() + 1.0f;
        p.start[0] = cx;
        p.start[1] = cy;
        p.start[2] = box[2];
        // Within the box less the end size, so that the grown puff stays inside.
        const float roomX = std::max(0.0f, 0.5f * (w - p.endSize));
        const float roomY = std::max(0.0f, 0.5f * (h - p.endSize));
        p.end[0] = cx + roomX * (2.0f * random.NextFloat() - 1.0f);
        p.end[1] = cy + roomY * (2.0f * random.NextFloat() - 1.0f);
        p.end[2] = box[5];
        p.startAngle = 65536.0f * random.NextFloat() - 32768.0f;
        p.angleRate = 262144.0f * random.NextFloat() - 131072.0f;
    }
    // Time() counts from here, so new puffs begin at time 0.
    startTime = clock;
    made = true;
}

int32_t ZObjGas::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (std::strcmp(verb, "켜기") == 0) {
        SetFlags(kFlagDrawMain, 1);
    } else if (std::strcmp(verb, "끄기") == 0) {
        SetFlags(~kFlagDrawMain, 3);
    } else if (std::strcmp(verb, "attached") == 0) {
        char word[32] = {};
        const char* rest = NextWord(args ? args : "", word);
        holderId = uint32_t(std::strtoul(word, nullptr, 10));
        NextWord(rest, word);
        attachPoint = BodyPartCode(word);
    }
    return 0;
}

void ZObjGas::Update(float dt) {
    // A NaN added once would stay in the clock for good.
    if (std::isfinite(dt) && dt > 0.0f)
        clock += dt;
}

// MakePuffs must have run first, since the period is 0 until then. With period 2 and t = 5 the
// phase is 2.5 and b is 0.5: the puff is halfway along its path, midway in size, with a grey of
// 32.
void ZObjGas::PuffAt(int32_t index, float t, float* position, float* size, uint32_t* grey) const {
    const Puff& p = puffs[std::clamp(index, 0, kPuffs - 1)];
    const float phase = t / p.period;
    // floor rounds down for negative times too, so b stays a fraction running up from 0.
    const float b = phase - std::floor(phase);
    float local[3];
    for (int a = 0; a < 3; ++a)
        local[a] = p.start[a] + b * (p.end[a] - p.start[a]);
    ToWorld(local, position);
    *size = p.startSize + b * (p.endSize - p.startSize);
    *grey = uint32_t((1.0f - b) * 64.0f);
}

void ZObjGas::Draw(ZView* view) {
    if (!view || !made)
        return;
    const float t = Time();
    const uint32_t flags = ZGlowDrawFlags(texture);
    for (int32_t i = 0; i < kPuffs; ++i) {
        float at[3], size;
        uint32_t grey;
        PuffAt(i, t, at, &size, &grey);
        const Puff& p = puffs[i];
        const float angle = (p.startAngle + p.angleRate * kAngleScale) * kTurnToRadians;
        // The fade is carried by the grey in all three channels while alpha stays full; the puff
        // is black by the top, so its jump back to the bottom does not show.
        const uint32_t colour = 0xFF000000u | grey << 16 | grey << 8 | grey;
        ZDrawTurnedSprite(view, at, 0.5f * size, angle, colour, flags);
    }
}
