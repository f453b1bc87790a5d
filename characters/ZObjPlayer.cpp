/*
 * Moves a character by keys and mouse and shows the world from its eyes. NextAction turns held
 * keys into a movement word, PlayMotion turns the word into mode and velocity, and AdvanceMotion
 * uses these for moving, footsteps, bob and eye height. Update then finds the object under the
 * pointer and handles the hot keys, both only with the input focus. Message is the way in for
 * scripts and other objects: it gives and takes items, answers for the cursor and delivers blows.
 * Save writes these gains as the same messages, so a load repeats them.
 */
#include "characters/ZObjPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "body/ZPlayerInput.h"
#include "foundation/ZMath.h"
#include "foundation/ZTables.h"
#include "foundation/ZText.h"
#include "model/ZFrameOps.h"
#include "script/ZScriptParser.h"
#include "world/ZCommands.h"
#include "world/ZItemTable.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

constexpr const char* kPointer = "포인터";
constexpr const char* kShoe = "남운동";
constexpr const char* kPiece = "미궁조각";
constexpr float kHitPause = 0.5f;
constexpr int32_t kHitDamage = 10;

// The interface objects a name picked up creates, once each.
struct Screen {
    const char* name;
    const char* create;
};
// The name serves both as the word given to 획득 and as the world name in the create command. The
// two must agree, or AcquireScreen would not find the object and would create it again.
const Screen kScreens[] = {
    {"다이어리", "Create ZObjDaily \"data/misc/gui/iconDaily.ini data/misc/gui/rectDaily.ini "
                 "data/misc/돋음12.fnt data/misc/aa견고딕18.zft\" as 다이어리"},
    {"맵", "Create ZObjMap \"\" as 맵"},
    {"콜렉트", "Create ZObjPuzzle \"\" as 콜렉트"},
    {"핸드폰", "Create ZObjHandphone \"\" as 핸드폰"},
    {"가방", "Create ZObjBag \"data/misc/gui/icon.ini data/misc/gui/rect.ini data/misc/돋음12.fnt "
             "data/misc/aa견고딕18.zft\" as 가방"},
    {"나침반", "Create ZObjCompass \"\" as 나침반"},
};

// Forward is in units a second along the body's own axis, negative for backwards. In modes 0 and 7
// AdvanceMotion adds no forward move, and 7 to 9 are the crouching ones.
struct Gait {
    const char* word;
    int32_t mode;
    float forward;
};
const Gait kGaits[] = {
    {"서있기", 0, 0.0f}, {"제자리걸음", 0, 0.0f}, {"걷기", 1, 41.6f},
    {"걷기1", 1, 41.6f}, {"달리기", 3, 128.0f},   {"뒷걸음", 5, -25.6f},
    {"앉기", 7, 0.0f},   {"앉아걷기", 8, 22.4f},  {"앉아뒷걸음", 9, -13.7846f},
};

// Key code (1 run, 2 forward, 4 back, 8 crouch) to movement word.
const char* WordForKeys(int32_t code) {
    // Run with forward is 1 + 2 = 3, 달리기. Forward with back is 6, which is not listed and so
    // stands still.
    switch (code & 15) {
        case 2:
            return "걷기";
        case 3:
            return "달리기";
        case 4:
        case 5:
            return "뒷걸음";
        case 8:
            return "앉기";
        case 10:
        case 11:
            return "앉아걷기";
        case 12:
        case 13:
            return "앉아뒷걸음";
        default:
            return "서있기";
    }
}

// Side-step speed for run 1 + crouch 8 + right 16 + left 32; 0 when not in the table.
float SideSpeed(int32_t code) {
    // Run with right is 17 and gives 38.4; crouching with right gives 6.72 with or without run.
    // Right and left together are 48, not in the table, so they cancel out.
    switch (code) {
        case 16:
            return 12.48f;
        case 17:
            return 38.4f;
        case 24:
        case 25:
            return 6.72f;
        case 32:
            return -12.48f;
        case 33:
            return -38.4f;
        case 40:
        case 41:
            return -6.72f;
        default:
            return 0.0f;
    }
}

bool Crouching(int32_t mode) {
    return mode == 7 || mode == 8 || mode == 9;
}

} // namespace

ZObjPlayer::ZObjPlayer() {
    SetFlags(kFlagDrawMain | kFlagUpdate | kFlagTraced, 0);
    SetGravity(true);
    stairSmoothing = true;
    stepUp = true;
    centre[1] = kEyeLift;
    const float heights[3] = {0.0f, 6.4f, kStandEye};
    for (float h : heights) {
        const float at[3] = {0.0f, h, 0.0f};
        AddSphere(at, 8.0f);
    }
    NormaliseSpheres();
    UseBoxForSweeps(true);
    const float shadowBox[6] = {-8.0f, 0.32f, -8.0f, 8.0f, 40.096f, 8.0f};
    SetShadow(1, shadowBox);
    // Set directly and not through PlayMotion, which ignores a word equal to this one; the update
    // flag it switches on stays off until a different gait is played.
    ZCopyText(word, sizeof word, "서있기");
    ZCopyText(cursor, sizeof cursor, kPointer);
    ZScriptValue item;
    item.SetString("그지");
    SetVariable("UserItem", item);
    BuildViewFrame();
}

// The input knows its focus holder by pointer, so the focus must go before the player does.
ZObjPlayer::~ZObjPlayer() {
    if (ZPlayerInput* input = ZThePlayerInput())
        input->DropFocus(this);
}

ZObjBase* ZObjPlayer::Create(const char* args) {
    auto* player = new ZObjPlayer();
    GetArg(args ? args : "", "*clickScript", "%s", player->clickScript);
    return player;
}

void ZObjPlayer::OnAttach() {
    ZObjCharacter::OnAttach();
    // The heads-up display reads this player's items; it finds the player again by its id.
    if (world && !world->FindObject("허드"))
        RunCommands(world, FormatText("Create ZObjHud \"*holder %u\" as 허드", ObjectId()));
    if (ZPlayerInput* input = ZThePlayerInput()) {
        input->TakeFocus(this);
        focusTaken = true;
    }
}

bool ZObjPlayer::HasInput() const {
    ZPlayerInput* input = ZThePlayerInput();
    return input && input->HasFocus(this);
}

const char* ZObjPlayer::PointerIcon() {
    return HasInput() ? cursor : nullptr;
}

ZPlayerInput* ZObjPlayer::InputContext() {
    return HasInput() ? ZThePlayerInput() : nullptr;
}

// Gains are written as 획득 messages, so loading runs Acquire again for each, along with the acquire
// scripts, captions and sounds.
void ZObjPlayer::Save(ZSaveText& out, const char* name) {
    const char* as = name ? " as " : "";
    const char* n = name ? name : "";
    out.Format("Create ZObjPlayer \"*clickScript %s\"%s%s\n", clickScript, as, n);
    out.Format("Message %s \"위치 %.3f %.3f %.3f\"\n", n, physical[0], physical[1], physical[2]);
    // Screens first: the diary must be there again before its pages are.
    for (const std::string& screen : screens)
        out.Format("Message %s \"획득 %s\"\n", n, screen.c_str());
    for (const std::string& item : items)
        out.Format("Message %s \"획득 %s\"\n", n, item.c_str());
    for (const std::string& page : diaryPages)
        out.Format("Message %s \"획득 %s\"\n", n, page.c_str());
    for (int32_t i = 0; i < kPieceCount; ++i)
        if (pieces[i])
            out.Format("Message %s \"획득 %s%d\"\n", n, kPiece, i);
    SaveCaptures(out, name);
    for (const std::string& l : listeners)
        out.Format("Message %s \"도청 %s\"\n", n, l.c_str());
}

// The frame is relative to the body: the pitch, and an origin lifted by eye height and bob. It has
// to be rebuilt after any of these change, or GetEyeFrame works with the old view.
void ZObjPlayer::BuildViewFrame() {
    float f[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    RotateFrame(f, pitch, 0);
    f[10] += eyeHeight + kEyeLift + bob;
    std::copy(f, f + 12, viewFrame);
}

// A NaN would pass through the clamp and stay in pitch for good, so anything not finite is
// dropped.
void ZObjPlayer::AddPitch(float units) {
    if (!std::isfinite(units))
        return;
    pitch = std::clamp(pitch + units, kPitchMin, kPitchMax);
    BuildViewFrame();
}

// The view frame is carried by the body's frame at its displayed position. The caller supplies
// room for twelve floats.
float* ZObjPlayer::GetEyeFrame(float* out) {
    float body[12];
    std::copy(orientation, orientation + 9, body);
    std::copy(displayed, displayed + 3, body + 9);
    FrameMultiply(out, viewFrame, body);
    return out;
}

// Kind 1 is the body's centre, 2 and 3 the eye, 4 a point 30.4 units up and 22.4 ahead. The result
// lies in one buffer per thread that the next call overwrites; other kinds give null.
float* ZObjPlayer::GetTransform(int32_t kind) {
    static thread_local float out[12];
    switch (kind) {
        case 1: {
            std::copy(orientation, orientation + 9, out);
            for (int k = 0; k < 3; ++k)
                out[9 + k] = displayed[k] + orientation[3 + k] * centre[1];
            return out;
        }
        case 2:
        case 3:
            return GetEyeFrame(out);
        case 4: {
            std::copy(orientation, orientation + 9, out);
            for (int k = 0; k < 3; ++k)
                out[9 + k] = displayed[k] + 30.4f * orientation[3 + k] + 22.4f * orientation[6 + k];
            return out;
        }
        default:
            return nullptr;
    }
}

// An unknown word, or the one already playing, changes nothing. The velocity is in the body's own
// axes, and AdvanceMotion turns it into the world, so it stays valid while the player turns.
void ZObjPlayer::PlayMotion(const char* w, int32_t) {
    if (!w || std::strcmp(w, word) == 0)
        return;
    for (const Gait& g : kGaits) {
        if (std::strcmp(g.word, w) != 0)
            continue;
        ZCopyText(word, sizeof word, w);
        mode = g.mode;
        velocity[0] = velocity[1] = 0.0f;
        velocity[2] = g.forward;
        SetFlags(kFlagUpdate, 1);
        return;
    }
}

void ZObjPlayer::NextAction(float dt) {
    int32_t code = 0;
    ZPlayerInput* input = ZThePlayerInput();
    if (input && input->HasFocus(this)) {
        auto held = [&](const char* a) { return (input->ActionState(this, a) & 1) != 0; };
        // Running needs the eye at full standing height, so a player still rising from a crouch
        // walks first.
        const bool run = held("RunMode") || RightDoubleClickRun(input, dt);
        if (run && eyeHeight >= kStandEye)
            code |= 1;
        if (held("Forward"))
            code |= 2;
        if (held("Back"))
            code |= 4;
        if (held("BowToTheGround"))
            code |= 8;
        if (held("RightMove"))
            code |= 16;
        if (held("LeftMove"))
            code |= 32;
        const float dx = static_cast<float>(input->MouseAxis(1)) * sensitivity;
        float dy = static_cast<float>(input->MouseAxis(2)) * sensitivity;
        if (input->InvertMouseY())
            dy = -dy;
        if (dx != 0.0f)
            AddYaw(-131.072f * dx);
        if (dy != 0.0f)
            AddPitch(-65.536f * dy);
    }
    // Without the focus the code is 0, so a walking player stops when the focus goes elsewhere.
    // PlayMotion is called just on a change, so a gait set by a script lasts until the keys
    // change.
    if ((code & 15) != keyCode) {
        keyCode = code & 15;
        PlayMotion(WordForKeys(keyCode), 1);
    }
    if (code & 48) {
        // The mask drops forward and back: run, forward and right are 1 + 2 + 16 = 19, which
        // becomes 17, a side speed of 38.4. This move comes on top of the forward one from
        // AdvanceMotion.
        const float speed = SideSpeed(code & 0x39);
        if (speed != 0.0f) {
            float side[3] = {orientation[0], orientation[1], orientation[2]};
            const float move[3] = {dt * speed * side[0], dt * speed * side[1],
                                   dt * speed * side[2]};
            AddMove(move);
            sideStep = true;
        }
    }
}

// A second press of the right button soon after the first runs until the button is let go.
bool ZObjPlayer::RightDoubleClickRun(ZPlayerInput* input, float dt) {
    constexpr float kDoubleClickTime = 0.4f;
    constexpr int32_t kRightButton = 1;
    inputClock += dt;
    if (!input->RunByRightDoubleClick()) {
        rightDown = rightRun = false;
        return false;
    }
    const bool down = input->MouseButton(kRightButton) != 0;
    // Counts the moment the button goes down, not the time it is held. Presses at 1.0 and 1.3
    // seconds are 0.3 apart, within 0.4, so the second one starts the run.
    if (down && !rightDown) {
        if (inputClock - lastRightPress <= kDoubleClickTime)
            rightRun = true;
        lastRightPress = inputClock;
    }
    if (!down)
        rightRun = false;
    rightDown = down;
    return rightRun;
}

// Sweeps a sphere from the feet up to standing height to find the free headroom. The eye then
// rises to the lowest of that room, 128 units a second and kStandEye. Under a low ceiling the room
// is not above the eye, so nothing changes and the player stays down. The top sphere follows the
// eye, so collisions match the new height.
void ZObjPlayer::RaiseEye(float dt) {
    const float up[3] = {0.0f, kStandEye + kEyeLift, 0.0f};
    Sphere probe = SphereAt(0);
    probe.rotated[0] = probe.rotated[1] = probe.rotated[2] = 0.0f;
    const float f = SweepSphere(probe, physical, up, nullptr, nullptr);
    const float free = f * up[1] - kEyeLift;
    if (free > eyeHeight) {
        eyeHeight = std::min({free, eyeHeight + 128.0f * dt, kStandEye});
        if (topSphere < SphereCount())
            SphereAt(topSphere).offset[1] = eyeHeight;
        dirty |= kDirtySpheres;
        BuildViewFrame();
    }
}

void ZObjPlayer::AdvanceMotion(float dt) {
    float rate;
    if (mode == 0 || mode == 7)
        rate = sideStep ? 2.0f : 0.0f;
    else if (mode == 3)
        rate = 3.0f;
    else if (mode == 8 || mode == 9)
        rate = 2.5f;
    else
        rate = 2.0f;
    sideStep = false;
    float f = 0.0f;
    // A stride of 256 is one footstep, so rate 2 gives 510 a second, about two steps. Standing
    // still, the stride runs on to the next multiple of 512 and rests there: from 700 it has 324
    // left to 1024.
    if (rate != 0.0f)
        f = rate * dt * 255.0f;
    else if (stride & 0x1FF)
        f = std::min(dt * 1020.0f, static_cast<float>(512 - (stride & 0x1FF)));
    const int32_t before = stride;
    if (!inAir) {
        // Landing fills the stride up to the next multiple of 256, which makes the footstep below
        // sound at once: from 300 it adds 212 and reaches 512.
        if (lastInAir)
            f = static_cast<float>(256 - (stride & 0xFF));
    }
    stride += static_cast<int32_t>(f);
    if (!inAir && stride / 256 != before / 256)
        PlayFootstep(kShoe, mode == 3, (stride / 256) & 1, 0);
    lastInAir = inAir;
    const float newBob = 0.8f * 0.2f * ZCosOf(static_cast<float>(stride * 512 + 65536));
    bob = newBob;
    // Going down needs no test for room, while rising goes through RaiseEye and its sweep.
    if (!Crouching(mode)) {
        if (eyeHeight < kStandEye)
            RaiseEye(dt);
    } else if (eyeHeight > kCrouchEye) {
        eyeHeight = std::max(kCrouchEye, eyeHeight - 96.0f * dt);
        if (topSphere < SphereCount())
            SphereAt(topSphere).offset[1] = eyeHeight;
        dirty |= kDirtySpheres;
    }
    BuildViewFrame();
    if (mode != 0 && mode != 7) {
        float v[3];
        ZCarryVector(orientation, velocity, v);
        const float move[3] = {v[0] * dt, v[1] * dt, v[2] * dt};
        AddMove(move);
    }
}

// The shoe passed in is ignored for kShoe. Running steps are also told to each listener, and a
// guard among them may become alert; walking steps stay unheard.
void ZObjPlayer::PlayFootstep(const char*, int32_t running, int32_t left, int32_t positional) {
    ZObjBody::PlayFootstep(kShoe, running, left, positional);
    if (running && world)
        for (const std::string& l : listeners)
            world->SendMessage(l.c_str(), "발소리", "");
}

// One whole second of rising allows 128 units, so the eye goes up in a single call as far as
// headroom and kStandEye let it.
void ZObjPlayer::OpcodeHook() {
    RaiseEye(1.0f);
}

void ZObjPlayer::Update(float dt) {
    ZObjCharacter::Update(dt);
    if (!HasInput())
        return;
    // Pointing goes first, because a click acts on the clickableId it has just found.
    Point();
    HotKeys();
}

void ZObjPlayer::Point() {
    // Cleared before the early return, so that pointing at nothing leaves nothing to click.
    clickableId = 0;
    float eye[12];
    GetEyeFrame(eye);
    float dir[3] = {eye[6], eye[7], eye[8]};
    NormalizeVector(dir);
    const float ray[3] = {dir[0] * kReach, dir[1] * kReach, dir[2] * kReach};
    float fraction = 1.0f;
    ZObjBase* hit = world ? world->LineTest(eye + 9, ray, &fraction, this) : nullptr;
    if (!hit || hit->Flags() & kFlagSpace) {
        ZCopyText(cursor, sizeof cursor, kPointer);
        return;
    }
    const float distance = fraction * kReach;
    // The object pointed at gets the held item as its own variable, so it can be tested there.
    if (ZScriptValue* item = GetVariable("UserItem"))
        hit->SetVariable("UserItem", *item);
    char text[192];
    std::snprintf(text, sizeof text, "%f %f %f %s", eye[9] + dir[0] * distance,
                  eye[10] + dir[1] * distance, eye[11] + dir[2] * distance,
                  heldItem[0] ? heldItem : "null");
    // The emptied cursor shows whether the object answers: its 커서 message, sent back during the
    // call below, fills it. Still empty, it falls back to the pointer. Within click reach _g is
    // added if two more characters and the closing zero fit.
    cursor[0] = 0;
    hit->Message("지시", text);
    if (!cursor[0])
        ZCopyText(cursor, sizeof cursor, kPointer);
    else if (distance < kClickReach && std::strlen(cursor) + 2 < sizeof cursor)
        std::strcat(cursor, "_g");
    if (distance < kClickReach)
        clickableId = hit->ObjectId();
}

void ZObjPlayer::HotKeys() {
    ZPlayerInput* input = ZThePlayerInput();
    // A state of exactly 1 is asked for, where NextAction tests just the lowest bit. The chain
    // below handles one action a frame, the first that matches.
    auto pressed = [&](const char* a) { return input->ActionState(this, a) == 1; };
    if (pressed("Console")) {
        world->SendMessage("콘솔", "turn", "on");
    } else if (pressed("Talk")) {
        world->SendMessage("배경", "천둥", "1");
    } else if (pressed("Click")) {
        // The target was kept by id, so one deleted since is simply not found, and the click runs
        // clickScript instead.
        if (ZObjBase* target = clickableId ? world->FindById(clickableId) : nullptr)
            target->Message("선택", "");
        else if (clickScript[0])
            RunScript(clickScript);
    } else if (pressed("Daily")) {
        world->SendMessage("허드", "켜기", "다이어리");
    } else if (pressed("Map")) {
        world->SendMessage("허드", "켜기", "콜렉트");
    } else if (pressed("Handphone")) {
        world->SendMessage("허드", "켜기", "핸드폰");
    } else if (pressed("Bag")) {
        world->SendMessage("허드", "켜기", "가방");
    }
}

// Degrees from the +z axis toward +x, between -90 and 270. The arcsine covers just the front half,
// so a view toward negative z is mirrored: x 1 and z -1 give 45 first, then 180 - 45 = 135.
// Looking straight up or down has no heading and gives 0.
float ZObjPlayer::Heading() {
    float eye[12];
    GetEyeFrame(eye);
    const float x = eye[6], z = eye[8];
    const float length = std::sqrt(x * x + z * z);
    if (!(length > 0))
        return 0.0f;
    float a = std::asin(x / length);
    if (z < 0)
        a = 3.14159265f - a;
    return a * 57.29578f;
}

// Duplicates are kept as separate entries. The word null in the table stands for no script.
void ZObjPlayer::AddItem(const char* name) {
    items.emplace_back(name);
    const ZItemTable::Item* item = ZGlobalItemTable().Find(name);
    if (item && std::strcmp(item->acquireScript, "null") != 0)
        RunScript(item->acquireScript);
}

void ZObjPlayer::ItemEvent(const char* name) {
    const ZItemTable::Item* item = ZGlobalItemTable().Find(name);
    if (item && std::strcmp(item->useScript, "null") != 0)
        RunScript(item->useScript);
}

void ZObjPlayer::AddDiaryPage(const char* name) {
    diaryPages.emplace_back(name);
}

// An empty or null name empties the hand. The variable must follow heldItem, since Point passes it
// on to objects.
void ZObjPlayer::SelectItem(const char* name) {
    ZGlobalItemTable().Find(name);
    ZCopyText(heldItem, sizeof heldItem, name ? name : "");
    ZScriptValue v;
    v.SetString(heldItem);
    SetVariable("UserItem", v);
}

void ZObjPlayer::SetPieceFlag(int32_t index) {
    if (index >= 0 && index < kPieceCount)
        pieces[index] = 1;
}

int32_t ZObjPlayer::GetPieceFlag(int32_t index) {
    return index >= 0 && index < kPieceCount ? pieces[index] : 0;
}

// Safe to repeat: the object is created when missing and the name listed once. True means the name
// was a screen, new or not, and Acquire stops there. The caller has checked world.
bool ZObjPlayer::AcquireScreen(const char* name) {
    for (const Screen& screen : kScreens) {
        if (std::strcmp(screen.name, name) != 0)
            continue;
        if (!world->FindObject(name))
            RunCommands(world, screen.create);
        if (std::find(screens.begin(), screens.end(), std::string(name)) == screens.end())
            screens.emplace_back(name);
        return true;
    }
    return false;
}

// The first match wins: screen, table item, diary page, maze piece, and last a plain item. A name
// both in the table and in the diary is therefore an item.
void ZObjPlayer::Acquire(const char* name, const char* whole) {
    if (!name[0] || !world)
        return;
    if (AcquireScreen(name))
        return;
    // Page titles may hold spaces: the whole argument names the page when the diary knows it.
    ZObjBase* diary = world->FindObject("다이어리");
    char page[32] = {};
    ZCopyText(page, sizeof page, whole ? whole : name);
    for (size_t n = std::strlen(page); n > 0 && (page[n - 1] == ' ' || page[n - 1] == '\r'); --n)
        page[n - 1] = 0;
    // When the diary does not know the whole text, the first word alone is tried as the page.
    if (!diary || diary->Message("HasPage", page) != 1)
        ZCopyText(page, sizeof page, name);
    if (ZGlobalItemTable().Find(name)) {
        AddItem(name);
        world->SendMessage("허드", "아이콘", "가방");
    } else if (diary && diary->Message("HasPage", page) == 1) {
        // A page found twice is listed once.
        if (std::find(diaryPages.begin(), diaryPages.end(), std::string(page)) == diaryPages.end())
            AddDiaryPage(page);
        world->SendMessage("허드", "아이콘", "다이어리");
    } else if (const char* piece = std::strstr(name, kPiece)) {
        char* end = nullptr;
        // The number follows the piece's name, so 미궁조각7 sets flag 7. Comparing end with the start
        // tells a missing number from a 0, and a number out of range sets nothing.
        const long index = std::strtol(piece + std::strlen(kPiece), &end, 10);
        if (end != piece + std::strlen(kPiece) && index >= 0 && index < kPieceCount)
            SetPieceFlag(static_cast<int32_t>(index));
        world->SendMessage("허드", "아이콘", kPiece);
    } else {
        // Not in the table: still carried, so that scripts can test for it.
        items.emplace_back(name);
    }
    // The caption holds a short name; a longer one is cut between two characters.
    constexpr size_t kCaptionName = 60;
    char line[96];
    // The fixed text takes 11 characters and the name up to 60, so with the closing zero 72 of the
    // 96 bytes are used.
    std::snprintf(line, sizeof line, "2,You got %.*s.",
                  static_cast<int>(ZCp949Fit(name, std::strlen(name), kCaptionName)), name);
    world->SendMessage("자막", "문자출력", line);
    world->SendMessage("사운드", "연주", "data/sound/아이템획득.wav");
}

// Removes every entry of that name, and empties the hand if it held the item. Screens, pages and
// pieces are not touched.
void ZObjPlayer::Discard(const char* name) {
    items.erase(std::remove(items.begin(), items.end(), std::string(name)), items.end());
    if (std::strcmp(heldItem, name) == 0)
        SelectItem("");
}

void ZObjPlayer::Hit() {
    // A blow less than half a second after the last counted one is dropped whole, without damage,
    // sound or effect.
    if (clock - lastHit < kHitPause)
        return;
    lastHit = clock;
    if (world) {
        RunCommands(world, "Create ZObjPanel \"*diffuse ff0000 *delay 0.3 *type 1\"");
        world->SendMessage("카메라", "공격", "");
        world->SendMessage("사운드", "연주", "data/sound/주인공심장소리.wav");
        world->SendMessage("사운드", "연주", "data/sound/나무_맞기.wav");
    }
    // The test uses the health from before the blow: with 10 left it is true and health ends at 0.
    // The player then gives up the focus, so keys no longer steer, and scripts can read $GameOver.
    const int32_t before = health;
    health -= kHitDamage;
    if (before <= kHitDamage && world) {
        world->SendMessage("main", "게임시작", "재시작");
        if (ZPlayerInput* input = ZThePlayerInput())
            input->DropFocus(this);
        if (ZScriptParser* parser = Parser())
            if (ZScriptValue* over = parser->FindOrCreateGlobal("$GameOver"))
                over->SetInt(1);
    }
}

int32_t ZObjPlayer::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (!args)
        args = "";
    auto is = [verb](const char* v) { return std::strcmp(verb, v) == 0; };
    char first[64] = {};
    NextWord(args, first);
    if (is("커서")) {
        ZCopyText(cursor, sizeof cursor, first);
        if (first[0] && std::strstr(args, "near") && std::strlen(cursor) + 2 < sizeof cursor)
            std::strcat(cursor, "_g");
    } else if (is("획득")) {
        Acquire(first, args);
    } else if (is("폐기")) {
        Discard(first);
    } else if (is("회전")) {
        // The view is levelled here, and the base class handles the turn itself.
        pitch = 0.0f;
        BuildViewFrame();
        return ZObjCharacter::Message(verb, args);
    } else if (is("공격")) {
        // The attacker's world id: a number that names nobody is no hit. A script's blow
        // comes without one.
        char* end = nullptr;
        // The whole word must be a number: 12 is looked up as an id, while 12a stops at the letter
        // and is ignored. An empty word skips the test and hits.
        const unsigned long id = std::strtoul(first, &end, 10);
        if (first[0] && (end == first || *end || !world || id == 0 || id > 0xFFFFFFFFul ||
                         !world->FindById(static_cast<uint32_t>(id))))
            return 0;
        Hit();
    } else if (is("NOCLIP")) {
        climbing = std::strcmp(first, "on") == 0;
    } else if (is("도청")) {
        // Names are not checked for repeats, so one given twice is told of each running step
        // twice.
        if (first[0])
            listeners.emplace_back(first);
    } else {
        return ZObjCharacter::Message(verb, args);
    }
    return 0;
}
