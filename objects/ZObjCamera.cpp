/*
 * Puts the view at an attach frame of the followed object on each update, with a short shake
 * composed on top after an attack message. Messages pick the object and its attach point or start
 * the shake; Update advances the clock, finds the object again by id and hands the resulting frame
 * to the view.
 */
#include "objects/ZObjCamera.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/ZMath.h"
#include "foundation/ZTables.h"
#include "render/ZView.h"
#include "world/ZWorld.h"

namespace {
constexpr float kShakeRoll = 1820.4445f; // 5 degrees
constexpr float kShakeOffset = 4.8f;
} // namespace

void ZObjCamera::OnAttach() {
    SetFlags(kFlagUpdate, 1);
}

ZObjBase* ZObjCamera::Create(const char*) {
    return new ZObjCamera(view);
}

void ZObjCamera::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjCamera \"\"%s%s\n", name ? " as " : "", name ? name : "");
}

ZObjBase* ZObjCamera::Followed() const {
    return followedId && world ? world->FindById(followedId) : nullptr;
}

int32_t ZObjCamera::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (!args)
        args = "";
    char first[32] = {}, second[32] = {};
    NextWord(NextWord(args, first), second);
    if (std::strcmp(verb, "캡춰") == 0) {
        ZObjBase* o = world ? world->FindObject(first) : nullptr;
        // A name the world does not know clears the follow, unlike an unknown id below.
        followedId = o ? o->ObjectId() : 0;
        attachPoint = BodyPartCode(second);
    } else if (std::strcmp(verb, "attached") == 0) {
        char* end = nullptr;
        // end stays at first when there are no digits, and the range test keeps a 64-bit value
        // from wrapping to another object's id in the cast.
        const unsigned long id = std::strtoul(first, &end, 10);
        ZObjBase* o = world && end != first && id <= 0xFFFFFFFFul
                          ? world->FindById(static_cast<uint32_t>(id))
                          : nullptr;
        // An id the world does not know leaves the camera as it was.
        if (o) {
            followedId = o->ObjectId();
            attachPoint = BodyPartCode(second);
        }
    } else if (std::strcmp(verb, "공격") == 0) {
        shakeStart = clock;
        shakeEnd = clock + kShakeTime;
    }
    return 0;
}

void ZObjCamera::Update(float dt) {
    // The clock runs even with nothing to follow, so a shake started then still ends on time.
    if (dt > 0)
        clock += dt;
    if (!attachPoint || !followedId)
        return;
    ZObjBase* followed = Followed();
    const float* f = followed ? followed->GetTransform(attachPoint) : nullptr;
    if (!f)
        return;
    float result[12];
    std::copy(f, f + 12, result);
    if (clock < shakeEnd && shakeEnd > shakeStart) {
        const float t = (clock - shakeStart) / (shakeEnd - shakeStart);
        // At 131072 units to a turn, s2 makes two full waves and s1 one, so both are back at zero
        // as the shake ends. At t = 0.25, s2 is 0 and s1 is 1.
        const float s2 = ZSinOf(t * 262144.0f), s1 = ZSinOf(t * 131072.0f);
        float shake[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        RotateFrame(shake, kShakeRoll * s2, 2);
        shake[9] = kShakeOffset * s2;
        shake[10] = kShakeOffset * s1;
        FrameMultiply(result, shake, f);
    }
    std::copy(result, result + 12, last);
    if (view)
        view->SetCamera(result, result + 3, result + 6, result + 9);
}
