/*
 * Reads light flares out of a model node's text and, at each draw of the owning body, works out
 * how bright each one is and draws it. FromText cuts the text into numbered entries and hands back
 * flares already switched on. UpdateAndDraw follows the node, tests at intervals whether the
 * viewer can see it, moves the intensity and then draws. The answer is kept in seen, so the calls
 * between two tests go by the last one.
 */
#include "body/ZBodyFlare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/ZVideoDevice.h"
#include "model/ZModel.h"
#include "render/ZBillboard.h"
#include "render/ZView.h"
#include "world/ZWorld.h"

namespace {

// Where the next "*lum" entry with a number starts, or the end of the text.
const char* NextEntry(const char* from) {
    // The digit test passes over "*lumsize", "*lumdis" and "*lumcheckpos", which belong to the
    // entry being read.
    for (const char* p = std::strstr(from, "*lum"); p; p = std::strstr(p + 4, "*lum"))
        if (p[4] >= '0' && p[4] <= '9')
            return p;
    return from + std::strlen(from);
}

uint8_t Byte(int32_t v) {
    return uint8_t(std::clamp(v, 0, 255));
}

} // namespace

// A black colour makes Visible() false, which starts the fade-out in UpdateAndDraw.
void ZBodyFlare::Switch(bool on) {
    std::copy(on ? onColour : offColour, (on ? onColour : offColour) + 3, colour);
}

std::vector<ZBodyFlare> ZBodyFlare::FromText(const char* text) {
    std::vector<ZBodyFlare> out;
    if (!text)
        return out;
    // Numbering has to be unbroken from 0: with *lum0 and *lum2 present, just the first is read.
    for (int32_t i = 0; i < kMaxFlares; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "*lum%d", i);
        // The entry runs from its key to the next numbered entry.
        const char* start = nullptr;
        // "*lum1" is also the beginning of "*lum12", so a match followed by a further digit is
        // passed over.
        for (const char* p = std::strstr(text, key); p; p = std::strstr(p + 1, key)) {
            const char after = p[std::strlen(key)];
            if (!(after >= '0' && after <= '9')) {
                start = p;
                break;
            }
        }
        if (!start)
            break;
        const char* end = NextEntry(start + 4);
        // Options are looked up in this cut alone, so a flare cannot pick up the size or distance
        // of a later entry.
        const std::string entry(start, size_t(end - start));
        ZBodyFlare f;
        int32_t c[6] = {};
        GetArg(entry.c_str(), key, "%s %d %d %d %d %d %d", f.node, &c[0], &c[1], &c[2], &c[3],
               &c[4], &c[5]);
        for (int k = 0; k < 3; ++k) {
            f.onColour[k] = Byte(c[k]);
            f.offColour[k] = Byte(c[3 + k]);
        }
        float v = 0.0f;
        // Given in centimetres: 26 becomes 8.32 units.
        if (GetArg(entry.c_str(), "*lumsize", "%f", &v) && std::isfinite(v))
            f.size = std::clamp(v, 0.0f, 10000.0f) * kUnitsPerCentimetre;
        if (GetArg(entry.c_str(), "*lumdis", "%f", &v) && std::isfinite(v))
            f.distance = std::clamp(v, 0.0f, 100000.0f) * kUnitsPerCentimetre;
        f.checkPosition = GetArg(entry.c_str(), "*lumcheckpos", "");
        f.Switch(true);
        out.push_back(f);
    }
    return out;
}

void ZBodyFlare::UpdateAndDraw(ZView* view, ZModel* model, ZWorld* world, ZObjBase* owner, float dt,
                               ZBillboard* sprite) {
    if (!Visible() && intensity <= 0.0f)
        return;
    if (!std::isfinite(dt) || dt < 0.0f)
        dt = 0.0f;
    float box[6];
    // If the node has no bounds, the flare keeps its last position.
    if (model && model->GetNodeWorldBounds(node, box))
        for (int k = 0; k < 3; ++k)
            position[k] = 0.5f * (box[k] + box[3 + k]);
    sinceTest += dt;
    if (view && sinceTest >= kTestInterval) {
        sinceTest = 0.0f;
        const float d[3] = {position[0] - view->position[0], position[1] - view->position[1],
                            position[2] - view->position[2]};
        const float far = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        seen = far <= distance;
        if (seen && world) {
            // A clear line from the viewer; the flare's own body does not hide it.
            ZHitPlane plane{};
            ZObjBase* hit = owner;
            // The small tolerance lets a line that stops just short of the flare count as clear.
            seen = world->Trace(view->position, d, &plane, &hit, 0.0f, owner) >= 0.999f;
        }
        // Without checkPosition the flare jumps to full brightness at a successful test; only the
        // other kind fades in.
        if (seen && Visible() && !checkPosition)
            intensity = 1.0f;
    }
    bool inside = Visible() && seen;
    // A positive distance from any view plane puts the flare's centre outside the view.
    if (checkPosition && view)
        for (const ZPlane& p : view->planes)
            inside = inside && p.Distance(position) <= 0.0f;
    // Fading in at 100 per second is complete within one 60 Hz frame; fading out at 2.5 per second
    // takes 0.4 seconds.
    if (checkPosition && inside)
        intensity = std::min(1.0f, intensity + kFadeIn * dt);
    else if (!inside)
        intensity = std::max(0.0f, intensity - kFadeOut * dt);
    if (intensity <= 0.0f || !sprite || !view)
        return;
    auto channel = [&](int k) { return uint32_t(std::lround(intensity * float(colour[k]))); };
    const uint32_t argb = 0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2);
    const uint32_t flags = ZDraw::NoDepthWrite | ZDraw::Depth(ZDraw::DepthAlways) |
                           ZDraw::Deferred | ZDraw::Blend(ZDraw::BlendAdd);
    // The sprite is shared by a body's flares: each sets its own size before drawing.
    sprite->SetSize(size, size, 0.5f * size, 0.5f * size);
    sprite->Draw(view, position, argb, flags);
}
