/*
 * Keeps a short list of breath puffs in order of age, moves them and draws them as glowing
 * sprites. Add appends at the back, Advance ages and removes, and Draw derives size, turn and
 * brightness from age alone, so it changes nothing.
 */
#include "body/ZBreathPuffs.h"

#include <algorithm>
#include <cmath>

#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZWorldQuad.h"

ZBreathPuffs::ZBreathPuffs() {
    if (ZRenderer* r = ZCurrentRenderer())
        texture = r->LoadTexture(kTexture, 0);
}

ZBreathPuffs::~ZBreathPuffs() {
    if (texture)
        if (ZRenderer* r = ZCurrentRenderer())
            r->ReleaseTextureByHandle(texture);
}

void ZBreathPuffs::Add(const float* mouth, const float* direction) {
    if (!mouth || !direction)
        return;
    Puff p{};
    float len = 0.0f;
    for (int k = 0; k < 3; ++k) {
        p.position[k] = std::isfinite(mouth[k]) ? mouth[k] : 0.0f;
        p.direction[k] = std::isfinite(direction[k]) ? direction[k] : 0.0f;
        len += p.direction[k] * p.direction[k];
    }
    len = std::sqrt(len);
    // A direction of no length becomes zero rather than being divided by; such a puff just rises.
    for (float& c : p.direction)
        c = len > 1e-6f ? c / len : 0.0f;
    // Puffs are appended, so the front one is the oldest.
    if (int32_t(puffs.size()) >= kMaxPuffs)
        puffs.erase(puffs.begin());
    puffs.push_back(p);
}

void ZBreathPuffs::Advance(float dt) {
    if (!std::isfinite(dt) || dt <= 0.0f)
        return;
    for (Puff& p : puffs) {
        // The drive falls linearly with age: at 0.75 of 1.5 seconds it is 3 units per second
        // instead of 6.
        p.age += dt;
        // Slowing as it spreads, rising a little as warm air does.
        const float speed = kSpeed * std::max(0.0f, 1.0f - p.age / kLife);
        for (int k = 0; k < 3; ++k)
            p.position[k] += dt * speed * p.direction[k];
        p.position[1] += dt * 1.0f;
    }
    puffs.erase(
        std::remove_if(puffs.begin(), puffs.end(), [](const Puff& p) { return p.age >= kLife; }),
        puffs.end());
}

void ZBreathPuffs::Draw(ZView* view) const {
    if (!view)
        return;
    const uint32_t flags = ZGlowDrawFlags(texture);
    for (const Puff& p : puffs) {
        const float b = std::clamp(p.age / kLife, 0.0f, 1.0f);
        // The grey falls from 96 to 0 with age, which is how the puff fades.
        const uint32_t grey = uint32_t((1.0f - b) * 96.0f);
        const float half = kStartSize + b * (kEndSize - kStartSize);
        ZDrawTurnedSprite(view, p.position, half, b * 1.5f,
                          0xFF000000u | grey << 16 | grey << 8 | grey, flags);
    }
}
