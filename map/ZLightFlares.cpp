// Light flares over the lights of a map.
#include "map/ZLightFlares.h"

#include <algorithm>
#include <cmath>

#include "map/ZWorldTracer.h"
#include "render/ZBillboard.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"

ZLightFlares::ZLightFlares() = default;
ZLightFlares::~ZLightFlares() = default;

void ZLightFlares::SetImage(ZRenderer* renderer, const char* file) {
    flare.reset();
    if (!renderer || !file)
        return;
    flare.reset(renderer->LoadBillboard(file, 0xF800800u));
    if (flare)
        flare->SetSize(102.4f, 96.0f, 51.2f, 51.2f);
}

void ZLightFlares::Update(const std::vector<ZMapLight>& lights,
                          const std::vector<uint16_t>& leafMarks, uint16_t frame,
                          ZWorldTracer& tracer, const float* camera) {
    // Both Update and Draw fit the arrays to the lights, so either may come first; lights new to
    // them start dark and hidden.
    fades.resize(lights.size(), 0.0f);
    visible.resize(lights.size(), 0);
    if (!camera)
        return;
    for (size_t i = 0; i < lights.size(); ++i) {
        const ZMapLight& l = lights[i];
        const bool inView =
            l.leaf > 0 && size_t(l.leaf) < leafMarks.size() && leafMarks[size_t(l.leaf)] == frame;
        // A light out of view is still traced while its flare fades. One switched off is only
        // marked hidden, so Draw fades it out instead of cutting it off.
        if (!l.on || (!inView && fades[i] <= 0.0f)) {
            visible[i] = 0;
            continue;
        }
        float d[3] = {l.position[0] - camera[0], l.position[1] - camera[1],
                      l.position[2] - camera[2]};
        // d spans the whole way to the light, so a result of exactly 1 means that nothing stopped
        // the ray before it.
        visible[i] = tracer.TraceRay(camera, d) == 1.0f;
    }
}

void ZLightFlares::Draw(const std::vector<ZMapLight>& lights, ZView* view, float elapsed) {
    if (!view)
        return;
    fades.resize(lights.size(), 0.0f);
    visible.resize(lights.size(), 0);
    constexpr float kRaise = 6.4f;
    constexpr uint32_t kFlareFlags = 0x20F00000u; // no depth write or test, deferred, additive
    for (size_t i = 0; i < lights.size(); ++i) {
        const ZMapLight& l = lights[i];
        const float at[3] = {l.position[0], l.position[1] + kRaise, l.position[2]};
        bool inside = visible[i] != 0;
        // A positive distance to any one plane puts the flare's centre outside the view.
        for (const ZPlane& p : view->planes)
            inside = inside && p.Distance(at) <= 0;
        // At 60 frames a second one frame in adds 1.67, clamped to full, while each frame out
        // takes about 0.042, some 24 frames in all. This runs even without a picture, so Fade
        // stays current.
        float& fade = fades[i];
        // In fast (a hundredth of a second), out slowly (0.4 s).
        fade = inside ? std::min(1.0f, fade + 100.0f * elapsed)
                      : std::max(0.0f, fade - 2.5f * elapsed);
        if (fade <= 0.0f || !flare)
            continue;
        // Drawing is additive, so the fade darkens the colour and leaves alpha full: a channel of
        // 200 at half fade adds 100.
        auto channel = [&](int c) { return uint32_t(std::lround(fade * float(l.colour[c]))); };
        const uint32_t colour = 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
        flare->Draw(view, at, colour, kFlareFlags);
    }
}
