#include "ui/ZObjCompass.h"

#include <cmath>

#include "body/ZItemHolder.h"
#include "render/ZCurrentRenderer.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

constexpr const char* kLabels[16] = {
    "방향_북", "방향_북동", "방향_북동", "방향_동", "방향_동", "방향_남동", "방향_남동", "방향_남",
    "방향_남", "방향_남서", "방향_남서", "방향_서", "방향_서", "방향_북서", "방향_북서", "방향_북",
};

} // namespace

ZObjCompass::ZObjCompass() = default;
ZObjCompass::~ZObjCompass() = default;

ZObjBase* ZObjCompass::Create(const char*) {
    auto* compass = new ZObjCompass();
    compass->icons = std::make_unique<ZIconSet>(ZCurrentRenderer());
    compass->icons->Load(IconFile);
    compass->SetFlags(kFlagDrawAfter, 0);
    return compass;
}

void ZObjCompass::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjCompass \"\"%s%s\n", name ? " as " : "", name ? name : "");
}

const char* ZObjCompass::DirectionIcon(float h) {
    if (!std::isfinite(h))
        h = 0.0f;
    int32_t k =
        h >= 0 ? int32_t(std::floor(h * 16 / 360)) : 15 - int32_t(std::floor(-h * 16 / 360));
    k = ((k % 16) + 16) % 16; // headings beyond a full turn
    return kLabels[k];
}

void ZObjCompass::Draw(ZView* view) {
    if (!icons || !world)
        return;
    ZItemHolder* items = holder.Get(world);
    const float h = items ? items->Heading() : 0.0f;
    const char* colour = "color_hud";
    if (ZObjBase* hud = world->FindObject("허드"))
        if (const ZScriptValue* mode = hud->GetVariable("인벤토리모드"))
            if (mode->intValue)
                colour = "color_hud50%";
    // Drawn with added light as the display is: the icons' black adds nothing.
    icons->DrawNamed(view, "나침판틀", DrawFlags, colour);
    // Any turn mirrors the picture top to bottom, and the needle is drawn for that; a heading of
    // exactly 0 turns it by a whole turn, so that it is mirrored too.
    icons->DrawTurned(view, "나침판바늘", DrawFlags, colour, h == 0.0f ? 360.0f : -h);
    icons->DrawNamed(view, DirectionIcon(h), DrawFlags, colour);
}
