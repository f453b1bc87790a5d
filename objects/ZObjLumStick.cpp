/*
 * Models a stick that soaks up the light around its holder, fades slowly when it is darker, and
 * casts its stored brightness back as a world light. Update changes the brightness and Publish
 * copies it to a script variable whether or not the stick is switched on; Draw keeps the world
 * light in step. The light's slot is owned here and must go back through DropLight, which the off
 * message, the destructor and an empty or unheld stick all do.
 */
#include "objects/ZObjLumStick.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "script/ZScriptParser.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

ZObjLumStick::ZObjLumStick() = default;

ZObjLumStick::~ZObjLumStick() {
    DropLight();
}

ZObjBase* ZObjLumStick::Create(const char*) {
    auto* s = new ZObjLumStick();
    s->SetFlags(kFlagUpdate, 0);
    return s;
}

void ZObjLumStick::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjLumStick \"\"%s%s\n", name ? " as " : "", name ? name : "");
    if (!name)
        return;
    // The charge is saved even when the stick is off, since it keeps its brightness then.
    out.Format("Message %s \"충전 %.3f\"\n", name, brightness);
    if (flags & kFlagDrawBefore)
        out.Format("Message %s \"켜기\"\n", name);
}

ZObjBase* ZObjLumStick::Holder() const {
    return world && holderId ? world->FindById(holderId) : nullptr;
}

const float* ZObjLumStick::HolderOrigin() const {
    ZObjBase* holder = Holder();
    const float* f = holder ? holder->GetTransform(attachPoint) : nullptr;
    return f ? f + 9 : nullptr;
}

int32_t ZObjLumStick::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    const char* a = args ? args : "";
    if (std::strcmp(verb, "켜기") == 0) {
        SetFlags(kFlagDrawBefore, 1);
    } else if (std::strcmp(verb, "끄기") == 0) {
        SetFlags(~kFlagDrawBefore, 3);
        // Draw may not run once the flag is off, so the light has to be removed here.
        DropLight();
    } else if (std::strcmp(verb, "attached") == 0) {
        char word[32] = {};
        const char* rest = NextWord(a, word);
        const unsigned long id = std::strtoul(word, nullptr, 10);
        holderId = id <= 0xFFFFFFFFul ? uint32_t(id) : 0;
        NextWord(rest, word);
        attachPoint = BodyPartCode(word);
    } else if (std::strcmp(verb, "충전") == 0) {
        // Text that is not a number reads as 0 and empties the stick; NaN and infinities leave the
        // charge alone.
        const float v = std::strtof(a, nullptr);
        if (std::isfinite(v))
            brightness = std::clamp(v, 0.0f, 255.0f);
        Publish();
    }
    return 0;
}

float ZObjLumStick::LuminanceAt(const float* point) const {
    ZLightRecord* light = world && point ? world->LightAt(point) : nullptr;
    if (!light)
        return 0.0f;
    const uint32_t c = light->litColour; // red in the low byte
    // The usual luma weights, which sum to 1, so the result stays within 0 to 255 like brightness.
    return 0.299f * float(c & 0xFF) + 0.587f * float(c >> 8 & 0xFF) +
           0.114f * float(c >> 16 & 0xFF);
}

void ZObjLumStick::Update(float dt) {
    if (!std::isfinite(dt) || dt < 0.0f)
        return;
    // Surrounding light acts as a floor: stronger light charges the stick at once, weaker light
    // only stops the fade at its own level. From 100, light of 150 gives 150 straight away.
    const float faded = brightness - kFadePerSecond * dt;
    if (const float* at = HolderOrigin())
        brightness = std::max(LuminanceAt(at), faded);
    else
        brightness = std::max(0.0f, faded);
    Publish();
}

void ZObjLumStick::Publish() {
    // Skips the lookup while the value is unchanged. Without a world, published is left alone, so
    // the value still goes out on a later call.
    if (brightness == published || !world)
        return;
    published = brightness;
    if (auto* parser = dynamic_cast<ZScriptParser*>(world->FindObject("ScriptParser")))
        if (ZScriptValue* v = parser->FindOrCreateGlobal(kVariable))
            v->SetFloat(brightness);
}

// Scales packed channels two at a time, with the masks cutting off what spills between them. 255
// gives 0xFEFEDF7F; 0 and 1 both give 0, so Draw treats a brightness below 2 as empty.
int32_t ZObjLumStick::LightValue(float b) {
    const uint32_t m = uint32_t(std::clamp(b, 0.0f, 255.0f));
    return int32_t(((m * 130561u) >> 1 & 0x00FF00FFu) | (m * 0x00FF00E0u & 0xFF00FF00u));
}

void ZObjLumStick::Draw(ZView*) {
    const float* at = HolderOrigin();
    // Without a holder, or empty, the stick gives no light.
    if (!at || LightValue(brightness) == 0) {
        DropLight();
        return;
    }
    if (!world)
        return;
    // The slot from the last draw is passed in and the returned one kept for the next draw or for
    // DropLight.
    lightSlot = world->AddLight(lightSlot, at, LightValue(brightness), kLightRange);
}

void ZObjLumStick::DropLight() {
    if (lightSlot && world)
        world->RemoveLight(lightSlot);
    // Zeroed so that a second call does not remove a slot already given back.
    lightSlot = 0;
}
