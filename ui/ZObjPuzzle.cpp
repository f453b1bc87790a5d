/*
 * Shows a full-screen board that a click can close. The messages "켜기" and "끄기" call Open and
 * Close, which take and give back the input in the action map. Draw stores the view size that
 * Update needs for its hit test, and Update stores the hover that Draw shows. A click on the close
 * icon does not call Close itself: it asks the display "허드", which sends "끄기" back, so that its
 * record of the open screen stays right.
 */
#include "ui/ZObjPuzzle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "body/ZItemHolder.h"
#include "render/ZCurrentRenderer.h"
#include "ui/ZActionMap.h"
#include "ui/ZLayout.h"
#include "world/ZColorTable.h"
#include "world/ZWorld.h"

namespace {

constexpr uint32_t kGridFlags = 0x20B00000;
constexpr uint32_t kGridColour = 0xFF808080;
constexpr float kHalf = 192.0f, kCell = 128.0f;
constexpr const char* kCloseSound = "data/sound/menu/이펙트_딸깍2.wav";

// Each colour byte multiplied by the fade.
uint32_t Faded(uint32_t argb, float fade) {
    // Alpha is scaled along with the colour bytes, and the clamp keeps each product within its
    // byte: 0x80 at fade 0.5 becomes 0x40.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const float byte = float((argb >> shift) & 0xFF) * std::clamp(fade, 0.0f, 1.0f);
        out |= uint32_t(byte) << shift;
    }
    return out;
}

} // namespace

ZObjPuzzle::ZObjPuzzle() = default;

ZObjPuzzle::~ZObjPuzzle() {
    // The action map is given this object's address in Open, so the entry has to go before the
    // object does.
    ZTheActionMap().RemoveInputOwner(this);
}

ZObjBase* ZObjPuzzle::Create(const char*) {
    auto* puzzle = new ZObjPuzzle();
    ZRenderer* renderer = ZCurrentRenderer();
    puzzle->icons = std::make_unique<ZIconSet>(renderer);
    puzzle->icons->Load(IconFile);
    puzzle->rects.Load(RectFile);
    if (renderer) {
        puzzle->shapes = std::make_unique<ZImage>(renderer);
        puzzle->shapes->layout = ZScreen::PixelLayout;
    }
    return puzzle;
}

ZItemHolder* ZObjPuzzle::Holder() const {
    return world ? dynamic_cast<ZItemHolder*>(world->FindObject("유저")) : nullptr;
}

int32_t ZObjPuzzle::Message(const char* verb, const char*) {
    if (!verb)
        return 0;
    if (std::strcmp(verb, "켜기") == 0)
        Open();
    else if (std::strcmp(verb, "끄기") == 0)
        Close();
    return 0;
}

// A second "켜기" while open changes nothing, so the input owner is pushed once per opening.
void ZObjPuzzle::Open() {
    if (open || !Holder())
        return; // without the player there is nothing to show
    open = true;
    input.Reset();
    fade = 0.0f;
    ZTheActionMap().PushInputOwner(this);
    SetFlags(ZScreen::OpenFlags, 1);
}

void ZObjPuzzle::Close() {
    open = false;
    ZActionMap& map = ZTheActionMap();
    // Another owner may have been pushed on top since; popping then would take away its entry.
    if (map.TopOwner() == this)
        map.PopInputOwner();
    SetFlags(~ZScreen::CloseFlags, 3);
}

void ZObjPuzzle::Update(float dt) {
    fade = std::min(1.0f, fade + ZScreen::FadeSpeed * dt);
    if (!open || ZTheActionMap().CurrentOwner() != this)
        return;
    if (input.Read(this))
        return;
    input.Clamp(viewWidth, viewHeight);
    // The cursor counts from the centre of the view, whose size is first rounded down to even: 641
    // wide gives 320.
    const float px = float(int32_t(viewWidth) & ~1) / 2.0f + input.cursorX;
    const float py = float(int32_t(viewHeight) & ~1) / 2.0f + input.cursorY;
    hovered = rects.Contains(CloseName, viewWidth, viewHeight, px, py);
    if (hovered && input.click == ZScreenInput::Released) {
        if (world)
            world->SendMessage("허드", "켜기", "콜렉트");
        if (world)
            world->SendMessage("사운드", "연주", kCloseSound);
    }
}

void ZObjPuzzle::Draw(ZView* view) {
    if (!open || !view)
        return;
    const ZScreenSize size = ZScreenSize::Of(view);
    viewWidth = size.width;
    viewHeight = size.height;
    const ZScreenSize even = size.Even();
    const float cx = even.width / 2.0f, cy = even.height / 2.0f;
    if (shapes) {
        // The black panel ends at half alpha: fade 1 gives 128.
        const uint32_t alpha = uint32_t(std::clamp(fade, 0.0f, 1.0f) * 128.0f) << 24;
        shapes->DrawRect(view, ZRectF{cx - kHalf, cy - kHalf, 2 * kHalf, 2 * kHalf},
                         ZScreen::PanelFlags, alpha);
        // Four lines each way bound three cells: offsets 0, 128, 256 and 384, which is 2 * kHalf.
        for (int k = 0; k <= 3; ++k) {
            const float at = float(k) * kCell;
            shapes->DrawLine(view, cx - kHalf + at, cy - kHalf, cx - kHalf + at, cy + kHalf,
                             kGridFlags, kGridColour);
            shapes->DrawLine(view, cx + kHalf, cy - kHalf + at, cx - kHalf, cy - kHalf + at,
                             kGridFlags, kGridColour);
        }
    }
    if (ZItemHolder* holder = Holder()) {
        const uint32_t colour = Faded(ZGlobalColorTable().Lookup("color_puzzle"), fade);
        for (int32_t l = 0; l < PieceCount; ++l) {
            if (!holder->GetPieceFlag(l))
                continue;
            char name[32];
            std::snprintf(name, sizeof name, "미궁조각%d", l);
            icons->DrawColour(view, name, 0, colour);
        }
    }
    const bool held = input.click == ZScreenInput::Held;
    icons->DrawNamed(view, hovered && held ? "미궁종료_g" : CloseName, 0,
                     hovered ? "color_puzzle100%" : "color_puzzle");
    input.DrawCursor(view, *icons, hovered ? "손커서" : "기본커서");
}
