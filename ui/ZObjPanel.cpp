/*
 * Draws one coloured rectangle over the view, its alpha following a triangle in real time. Create
 * fixes start and end on the action map's clock; Draw asks AlphaAt for the alpha at the present
 * time, and Update deletes the object once the end has passed.
 */
#include "ui/ZObjPanel.h"

#include <cmath>

#include "render/ZCurrentRenderer.h"
#include "ui/ZActionMap.h"
#include "ui/ZLayout.h"
#include "world/ZWorld.h"

namespace {

constexpr uint32_t kPixelLayout =
    ZLayout::Left | ZLayout::Top | ZLayout::PixelPos | ZLayout::PixelSize;
// A flash shorter than this would divide by almost nothing.
constexpr float kShortestDelay = 0.001f;

} // namespace

ZObjPanel::ZObjPanel() = default;
ZObjPanel::~ZObjPanel() = default;

ZObjBase* ZObjPanel::Create(const char* args) {
    auto* panel = new ZObjPanel();
    const char* a = args ? args : "";
    float delay = 2.0f;
    int32_t diffuse = 0xFF0000, type = 0;
    if (!GetArg(a, "*delay", "%f", &delay))
        delay = 2.0f;
    if (!GetArg(a, "*diffuse", "%x", &diffuse))
        diffuse = 0xFF0000;
    GetArg(a, "*type", "%d", &type);
    if (!std::isfinite(delay) || delay < kShortestDelay)
        delay = kShortestDelay;
    const float clock = ZTheActionMap().RealClock();
    // With a type the start lies one delay back, which puts the creation at the peak: at clock 10
    // with delay 2 the span is 8 to 12, and AlphaAt(10) gives 255.
    panel->start = type ? clock - delay : clock;
    panel->end = clock + delay;
    panel->colour = uint32_t(diffuse) & 0xFFFFFF;
    if (ZRenderer* renderer = ZCurrentRenderer()) {
        panel->shape = std::make_unique<ZImage>(renderer);
        panel->shape->layout = kPixelLayout;
    }
    panel->SetFlags(kFlagUpdate | kFlagDrawAfter, 1);
    return panel;
}

int32_t ZObjPanel::AlphaAt(float clock) const {
    if (clock > end || end <= start)
        return 0;
    // d runs from 0 to 2 with the peak at 1: in the span 8 to 12, clock 11 gives 1.5, so 0.5 *
    // 255, cut to 127.
    const float d = (clock - start) * 2.0f / (end - start);
    const float a = (d > 1.0f ? 2.0f - d : d) * 255.0f;
    return a <= 0.0f ? 0 : a >= 255.0f ? 255 : int32_t(a);
}

void ZObjPanel::Update(float) {
    if (world && ZTheActionMap().RealClock() > end)
        world->DeleteObject(this, false);
}

void ZObjPanel::Draw(ZView* view) {
    const float clock = ZTheActionMap().RealClock();
    if (!shape || !view || clock > end)
        return;
    const ZScreenSize size = ZScreenSize::Of(view);
    shape->DrawRect(view, ZRectF{0, 0, size.width, size.height}, 0,
                    uint32_t(AlphaAt(clock)) << 24 | colour);
}
