/*
 * Runs an inventory screen: item names taken from the holder, shown as icons, with the chosen
 * item's name, description and turning model. Create loads the icons, rectangles and fonts, and
 * Message opens or closes the panel. While it is open, Update turns mouse and key actions into
 * cursor, click and zipper state; Draw paints from that state and then calls Input, because hit
 * testing needs the view's size. A click set in Update therefore waits for the next Draw to use it
 * up.
 */
#include "ui/ZObjBag.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "body/ZItemHolder.h"
#include "devices/ZInputDevice.h"
#include "foundation/ZMath.h"
#include "foundation/ZTables.h"
#include "foundation/ZText.h"
#include "model/ZModel.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZView.h"
#include "script/ZScriptParser.h"
#include "ui/ZActionMap.h"
#include "ui/ZLayout.h"
#include "world/ZColorTable.h"
#include "world/ZCommands.h"
#include "world/ZItemTable.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

enum : int32_t {
    kVerbOn = 10,
    kVerbOff = 11,
};

constexpr const char* kZipSound = "data/sound/menu/인벤토리_지퍼소리.wav";
constexpr const char* kClick1 = "data/sound/menu/이펙트_딸깍1.wav";
constexpr const char* kClick2 = "data/sound/menu/이펙트_딸깍2.wav";
constexpr uint32_t kOverlayFlags = 0x20300000; // no depth write, depth test always
constexpr uint32_t kPanelColour = 0xC0000000;
constexpr uint32_t kShadowFlags = 0x1C00000;
constexpr uint32_t kCursorFlags = 0xC00000;
constexpr uint32_t kModelShadow = 0x505050, kModelLit = 0xF0F0F0;
constexpr uint32_t kPixelLayout =
    ZLayout::Left | ZLayout::Top | ZLayout::PixelPos | ZLayout::PixelSize;

// The hot keys that switch screens while the bag owns the input, with the screen of each.
struct HotKey {
    const char* action;
    const char* screen;
};
// Update tries these in order and stops at the first one pressed, so the earlier entry wins when
// two go down together.
constexpr HotKey kHotKeys[] = {
    {"Daily", "다이어리"},
    {"Map", "콜렉트"},
    {"Handphone", "핸드폰"},
    {"Bag", "가방"},
};

// A colour with each of its four bytes multiplied by f (0-1).
uint32_t Faded(uint32_t argb, float f) {
    // Without the clamp a byte could spill into its neighbour. Alpha fades too and fractions are
    // dropped: 0xFF804020 at 0.5 gives 0x7F402010.
    f = std::clamp(f, 0.0f, 1.0f);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= uint32_t(float((argb >> shift) & 255) * f) << shift;
    return out;
}

bool IsNull(const char* script) {
    return !script || !script[0] || std::strcmp(script, "null") == 0;
}

} // namespace

ZObjBag::ZObjBag() = default;

ZObjBag::~ZObjBag() {
    ZTheActionMap().RemoveInputOwner(this);
    for (CachedEntry& e : models)
        if (e.model && ZCurrentRenderer())
            ZCurrentRenderer()->ReleaseModel(e.model);
}

// The cache owns the model: the pointer stays good until the fourth later load takes its slot, so
// callers must not release it.
ZModel* ZObjBag::CachedModel(const char* word) {
    ZRenderer* renderer = ZCurrentRenderer();
    if (!word || !word[0] || !renderer)
        return nullptr;
    for (CachedEntry& e : models)
        if (e.model && std::strcmp(e.name, word) == 0)
            return e.model;
    char path[ModelNameCapacity + 16];
    std::snprintf(path, sizeof path, "data/model/%s", word);
    ZModel* model = renderer->LoadModel(path);
    if (!model)
        return nullptr;
    // The old model is released after the new one has loaded, so a failed load leaves the cache as
    // it was.
    CachedEntry& slot = models[nextModel];
    if (slot.model)
        renderer->ReleaseModel(slot.model);
    slot.model = model;
    ZCopyText(slot.name, sizeof slot.name, word);
    nextModel = (nextModel + 1) % ModelCacheSize;
    return model;
}

int32_t ZObjBag::CachedModels() const {
    int32_t n = 0;
    for (const CachedEntry& e : models)
        n += e.model != nullptr;
    return n;
}

void ZObjBag::DrawModel(ZView* view, float width, float height) {
    if (selected < 0 || selected >= int32_t(list.size()) || !view->IsPerspective())
        return;
    const ZItemTable::Item* item = ZGlobalItemTable().Find(list[size_t(selected)].c_str());
    ZModel* model = item ? CachedModel(item->model) : nullptr;
    if (!model)
        return;
    // The point of the view at the model's place, in the world.
    float c[3], at[3];
    // The anchor lies 220 pixels left of the view centre and 10 above it. Unproject gives it along
    // the camera's axes; the loop below makes it a world position.
    view->Unproject(width / 2 - 220.0f, height / 2 - 10.0f, ModelDepth, c);
    for (int k = 0; k < 3; ++k)
        at[k] = view->position[k] + view->right[k] * c[0] + view->up[k] * c[1] +
                view->forward[k] * c[2];
    // Turned by yaw and pitch in the camera's axes, and shrunk with wider views.
    float turn[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    RotateFrame(turn, yaw, 1);
    RotateFrame(turn, pitch, 0);
    // Applying the camera's axes after the turn keeps yaw and pitch relative to the viewer,
    // whichever way the camera looks.
    const float camera[12] = {
        view->right[0],   view->right[1],   view->right[2],   view->up[0], view->up[1], view->up[2],
        view->forward[0], view->forward[1], view->forward[2], 0,           0,           0};
    float root[12];
    FrameMultiply(root, turn, camera);
    // A view 1920 wide gives 0.5, one 640 wide 1.5. The nine axis values are scaled, not the
    // origin in root[9] to root[11].
    const float scale = width > 0 ? 960.0f / width : 1.0f;
    for (int k = 0; k < 9; ++k)
        root[k] *= scale;
    // The middle of the "center" box goes to the point.
    ZPose* pose = model->EvaluatePose(0.0f);
    // The first pass puts the model's origin on the point to measure where the box lands; the
    // second applies the correction. With the point at 10 and a box from 12 to 16 the shift is -4.
    // Without a "center" node the origin stays on the point.
    std::copy(at, at + 3, root + 9);
    model->SetTransform(pose, root);
    model->UpdateFrames(nullptr);
    float box[6];
    if (model->GetNodeWorldBounds("center", box))
        for (int k = 0; k < 3; ++k)
            root[9 + k] += at[k] - 0.5f * (box[k] + box[3 + k]);
    model->SetTransform(pose, root);
    model->SetOpacityAll(int32_t(std::clamp(fade, 0.0f, 1.0f) * 255.0f));
    model->UpdateFrames(nullptr);
    // The bag is not in the level: a light from above the viewer shows the model.
    struct BagLight : ZLightQuery {
        ZModelLight light;
        const ZModelLight* LightAt(const float*) override { return &light; }
    } lamp;
    for (int k = 0; k < 3; ++k)
        lamp.light.position[k] =
            view->position[k] + 200.0f * view->up[k] - 100.0f * view->forward[k];
    lamp.light.shadow = kModelShadow;
    lamp.light.lit = kModelLit;
    model->Light(&lamp);
    model->Render(view, 1);
}

// Returns a new bag and leaves the called object alone. The whole argument string is kept because
// Save writes it back.
ZObjBase* ZObjBag::Create(const char* args) {
    auto* bag = new ZObjBag();
    bag->arguments = args ? args : "";
    char iconFile[256] = {}, rectFile[256] = {}, glyphFile[256] = {}, textFile[256] = {};
    const char* p = bag->arguments.c_str();
    p = NextWord(p, iconFile);
    p = NextWord(p, rectFile);
    p = NextWord(p, glyphFile);
    NextWord(p, textFile);
    ZRenderer* renderer = ZCurrentRenderer();
    bag->icons = std::make_unique<ZIconSet>(renderer);
    bag->icons->Load(iconFile);
    bag->rects.Load(rectFile);
    // Without a renderer the fonts and the shape stay null, so the drawing methods test them
    // before use.
    if (renderer) {
        bag->glyphs = std::make_unique<ZGlyphFont>(renderer);
        bag->glyphs->Load(glyphFile);
        bag->glyphs->fixedPitch = 1;
        bag->glyphs->drawFlags = GlyphFlags;
        bag->glyphs->layout = FontLayout;
        bag->glyphs->colour = ZGlobalColorTable().Lookup("color_phone");
        bag->text = std::make_unique<ZTextFont>(renderer);
        bag->text->Load(textFile);
        bag->text->layout = FontLayout;
        bag->shape = std::make_unique<ZImage>(renderer);
        bag->shape->layout = kPixelLayout;
    }
    return bag;
}

void ZObjBag::Save(ZSaveText& out, const char* name) {
    // The bag is something the player found: a loaded game has it again, closed.
    out.Format("Create ZObjBag \"%s\"%s%s\n", arguments.c_str(), name ? " as " : "",
               name ? name : "");
}

int32_t ZObjBag::Message(const char* verb, const char* args) {
    switch (VerbCode(verb)) {
        case kVerbOn:
            Open();
            break;
        case kVerbOff:
            Close();
            break;
        default:
            break;
    }
    return 0;
}

void ZObjBag::Play(const char* sound) {
    if (world)
        world->SendMessage("사운드", "연주", sound);
}

// Lists the holder's items that the item table knows, then selects the held one. If the held name
// is not in the list the last entry is chosen: index 2 of three. With nothing held, selected stays
// as it was, so Open sets it to -1 beforehand.
void ZObjBag::BuildList() {
    list.clear();
    ZItemHolder* items = holder.Get(world);
    if (!items)
        return;
    for (const std::string& name : items->ItemNames())
        if (ZGlobalItemTable().Find(name.c_str()))
            list.push_back(name);
    const char* held = items->HeldItem();
    if (!held[0] || list.empty())
        return;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == held || i + 1 == list.size()) {
            selected = int32_t(i);
            break;
        }
}

void ZObjBag::Open() {
    cursorX = cursorY = lastX = lastY = 0.0f;
    zipper = 1.0f;
    selected = -1;
    // Matches neither an index nor the -1 of no selection, so DrawInformation queues the name
    // again.
    queuedName = -2;
    offset = 0;
    click = NoClick;
    dragging = false;
    hover = OverNothing;
    // A second Open restarts the bag but must not push it again, since Close pops one entry.
    if (!open)
        ZTheActionMap().PushInputOwner(this);
    open = true;
    SetFlags(kFlagUpdate | kFlagDrawAfter, 1);
    Play(kZipSound);
    BuildList();
}

void ZObjBag::Close() {
    list.clear();
    selected = -1;
    // Only the top owner gives the input back: a screen opened above the bag keeps its place.
    ZActionMap& map = ZTheActionMap();
    if (open && map.TopOwner() == this)
        map.PopInputOwner();
    open = false;
    SetFlags(~(kFlagDrawMain | kFlagUpdate | kFlagDrawAfter), 3);
}

// index must lie inside list. The holder is told too, so that its selected item agrees with the
// bag's.
void ZObjBag::Select(int32_t index) {
    selected = index;
    if (ZItemHolder* items = holder.Get(world))
        items->SelectItem(list[size_t(index)].c_str());
}

// Null means the item cannot be used; the use button is then neither drawn nor hit.
const char* ZObjBag::UseScript() const {
    if (selected < 0 || selected >= int32_t(list.size()))
        return nullptr;
    const ZItemTable::Item* item = ZGlobalItemTable().Find(list[size_t(selected)].c_str());
    return item && !IsNull(item->useScript) ? item->useScript : nullptr;
}

void ZObjBag::Update(float dt) {
    ZActionMap& map = ZTheActionMap();
    for (const HotKey& key : kHotKeys) {
        // Ends this Update at once, since the message may close the bag.
        if (map.GetActionState(this, key.action, 0) == 1) {
            if (world)
                world->SendMessage("허드", "켜기", key.screen);
            return;
        }
    }
    if (ZInputDevice* mouse = map.Mouse()) {
        cursorX += float(mouse->Query(0, 1));
        cursorY += float(mouse->Query(0, 2));
    }
    zipper -= dt * ZipperRate;
    const int32_t state = map.GetActionState(this, "Click", 0);
    // State 2 marks the release, state 1 the button down. Other states leave click alone, so a
    // release Input has not yet seen is not lost.
    if (state == 2) {
        click = Clicked;
        if (dragging) {
            dragging = false;
            if (hover == OverModel)
                click = NoClick; // the end of a turn is not a click
        }
    } else if (state == 1) {
        click = Held;
        dragging = true;
    }
    yaw += dt * TurnRate;
    fade = std::min(1.0f, fade + 3.0f * dt);
}

// The parts slide together in steps of 6: s of 0 gives an offset of -756, 0.5 gives -378 and 1
// gives 0. The closed pieces repeat to the right and the open ones to the left, 120 apart.
void ZObjBag::DrawZipper(ZView* view, float s) {
    const float x0 = std::floor((1.0f - s) * 126.0f) * -6.0f;
    for (int k = 0; k <= 5; ++k)
        icons->DrawMoved(view, "닫힌지퍼", x0 + 120.0f * float(k), 0, 0);
    icons->DrawMoved(view, "지퍼잠금", x0, 0, 0);
    for (int k = 0; k <= 3; ++k)
        icons->DrawMoved(view, "열린지퍼", x0 + 36.0f - 120.0f * float(k), 0, 0);
}

void ZObjBag::DrawContents(ZView* view, float width, float height) {
    struct Button {
        const char* on;
        const char* off;
        int32_t state;
    };
    const Button buttons[] = {
        {"ItemButtonUpOn", "ItemButtonUpOff", OverUp},
        {"ItemButtonDownOn", "ItemButtonDownOff", OverDown},
        {"ItemCancelOn", "ItemCancelOff", OverCancel},
        {"UseButtonOn", "UseButtonOff", OverUse},
    };
    const bool usable = UseScript() != nullptr;
    for (const Button& b : buttons) {
        if (b.state == OverUse && !usable)
            continue;
        const bool over = hover == b.state;
        icons->DrawNamed(view, over && click == Held ? b.on : b.off, 0,
                         over ? "color_inventory" : "color_inventory50%");
    }
    for (int32_t slot = 0; slot < Slots; ++slot) {
        // At offset 10 the box ItemPos01 shows list[10]. An item or rectangle that is not found
        // leaves its box empty, and the others keep their places.
        const int32_t index = offset + slot;
        if (index >= int32_t(list.size()))
            break;
        const ZItemTable::Item* item = ZGlobalItemTable().Find(list[size_t(index)].c_str());
        char rectName[16], iconName[80];
        std::snprintf(rectName, sizeof rectName, "ItemPos%02d", slot + 1);
        ZRectF r;
        if (!item || !rects.Get(rectName, width, height, r))
            continue;
        if (index == selected) {
            std::snprintf(iconName, sizeof iconName, "i%s_g", item->icon);
            icons->DrawInto(view, iconName, r, 0, nullptr);
        } else {
            std::snprintf(iconName, sizeof iconName, "i%s", item->icon);
            icons->DrawInto(view, iconName, r, 0, "color_inventory60%");
        }
    }
    if (selected >= 0 && selected < int32_t(list.size()))
        DrawInformation(view, width, height);
}

void ZObjBag::DrawInformation(ZView* view, float width, float height) {
    for (int k = 1; k <= 8; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "ItemBox%d", k);
        icons->Draw(view, name, 0);
    }
    // Pieces 2 and 7 are repeated 32 to 224 to the right of their own place to fill the box's
    // width.
    for (int k = 1; k <= 7; ++k) {
        icons->DrawMoved(view, "ItemBox2", 32.0f * float(k), 0, 0);
        icons->DrawMoved(view, "ItemBox7", 32.0f * float(k), 0, 0);
    }
    const ZItemTable::Item* item = ZGlobalItemTable().Find(list[size_t(selected)].c_str());
    if (!item)
        return;
    const uint32_t colour = Faded(ZGlobalColorTable().Lookup("color_inventory"), fade);
    const float x = width / 2 - 80.0f;
    if (text) {
        // The name is queued and uploaded when the selection changes; the loop below refreshes
        // place and colour each frame, as the view size and fade can change.
        if (queuedName != selected) {
            text->Clear();
            text->Queue(x, height / 2 - 65.0f, item->name, NameFlags, colour);
            text->Upload();
            queuedName = selected;
        }
        for (auto& record : text->records) {
            record->x = x;
            record->y = height / 2 - 65.0f;
            record->colour = colour;
        }
        text->DrawAll(view);
    }
    if (glyphs) {
        int32_t n = 0;
        // Lines are counted first because the block is centred, 14 a line. One line sits 33 above
        // the middle of the view; three sit 47, 33 and 19 above it.
        for (const char* l = item->description; l && *l; l = ZItemTable::NextLine(l))
            ++n;
        glyphs->colour = colour;
        int32_t k = 0;
        for (const char* l = item->description; l && *l; l = ZItemTable::NextLine(l), ++k)
            glyphs->DrawText(view, x,
                             height / 2 - 47.0f + 21.0f - 7.0f * float(n) + 14.0f * float(k), l);
    }
}

void ZObjBag::Input(ZView* view, float width, float height) {
    const float px = width / 2 + cursorX, py = height / 2 + cursorY;
    const int32_t count = int32_t(list.size());
    const bool chosen = selected >= 0 && selected < count;
    // hover is kept while the button is down, so a model drag goes on outside its rectangle. On
    // release Update has already cleared dragging, so the click goes to whatever lies under the
    // cursor then.
    if (!dragging) {
        // An arrow counts when there is something to scroll to. With 25 items, down is live at
        // offset 0, as 20 < 25, but not at 10, as 30 is past the end. So offset stays a multiple
        // of 10 and never falls below 0.
        if (offset > 0 && rects.Contains("UpPos", width, height, px, py))
            hover = OverUp;
        else if (offset + Slots < count && rects.Contains("DownPos", width, height, px, py))
            hover = OverDown;
        else if (rects.Contains("Cancel", width, height, px, py))
            hover = OverCancel;
        else if (chosen && rects.Contains("RotateIconPos", width, height, px, py))
            hover = OverModel;
        else if (chosen && UseScript() && rects.Contains("UsePos", width, height, px, py))
            hover = OverUse;
        else
            hover = OverNothing;
    }
    if (click == Clicked) {
        switch (hover) {
            case OverUse:
                if (const char* script = UseScript()) {
                    ZItemHolder* items = holder.Get(world);
                    ZObjBase* owner = items ? items->HolderObject() : nullptr;
                    // The script runs with the bag as its object, so the holder's "UserItem" value
                    // is copied to the bag first.
                    if (ZScriptValue* held = owner ? owner->GetVariable("UserItem") : nullptr)
                        SetVariable("UserItem", *held);
                    if (world)
                        if (auto* parser =
                                dynamic_cast<ZScriptParser*>(world->FindObject("ScriptParser")))
                            parser->RunScriptFunction(script, this);
                }
                // Using an item also closes the bag, by the same path as cancel.
                [[fallthrough]];
            case OverCancel:
                Play(kClick2);
                if (world)
                    world->SendMessage("허드", "켜기", "가방");
                click = NoClick;
                // count was taken before the message, and closing empties list, so going on could
                // index past its end.
                return; // closed: nothing more of this frame
            case OverUp:
                offset -= ScrollStep;
                Play(kClick1);
                break;
            case OverDown:
                offset += ScrollStep;
                Play(kClick1);
                break;
            default:
                break;
        }
    }
    // Boxes react once the zipper is fully open and no button or model has the cursor, so a click
    // on an arrow cannot also select an item.
    if (zipper <= 0.0f && (hover == 1 || hover == OverItem || hover == OverNothing)) {
        for (int32_t slot = 0; slot < Slots && offset + slot < count; ++slot) {
            char rectName[16];
            std::snprintf(rectName, sizeof rectName, "ItemPos%02d", slot + 1);
            ZRectF r;
            // Left and top edges are inside, right and bottom outside, so boxes that touch share
            // no point.
            if (!rects.Get(rectName, width, height, r) ||
                !(r.x <= px && px < r.x + r.width && r.y <= py && py < r.y + r.height))
                continue;
            icons->DrawInto(view, "c포커스", r, 0, nullptr);
            hover = OverItem;
            // Clicking the item already chosen changes nothing, so its turn and fade run on.
            if (click == Clicked && offset + slot != selected) {
                Play(kClick1);
                yaw = 0.0f;
                fade = 0.0f;
                Select(offset + slot);
            }
        }
    }
    if (dragging && hover == OverModel) {
        // Dragging 10 pixels right takes about 1820 units, or 5 degrees, off yaw; pitch stays
        // between 18 and 72 degrees.
        yaw -= (px - lastX) * DragTurn;
        pitch = std::clamp(pitch - (py - lastY) * DragTurn, PitchMin, PitchMax);
    }
    // Stored whether dragging or not, so a drag starts without a jump.
    lastX = px;
    lastY = py;
    if (click == Clicked)
        click = NoClick;
}

void ZObjBag::DrawCursor(ZView* view, float x, float y) {
    const char* name = dragging && hover == OverModel ? "이동커서"
                       : hover == OverNothing         ? "기본커서"
                                                      : "손커서";
    char shadow[40];
    std::snprintf(shadow, sizeof shadow, "%ss", name);
    // Drawn first so that the cursor covers it, 2 to the right and 4 below.
    icons->DrawMoved(view, shadow, x - 9.0f, y, kShadowFlags);
    icons->DrawMoved(view, name, x - 11.0f, y - 4.0f, kCursorFlags);
}

void ZObjBag::Draw(ZView* view) {
    if (!open || !view || !icons)
        return;
    const ZScreenSize size = ZScreenSize::Of(view).Even();
    const float W = size.width, H = size.height;
    // Update adds mouse movement without a limit, so the cursor is brought back inside the view
    // before Input uses it.
    cursorX = std::clamp(cursorX, -W / 2, W / 2);
    cursorY = std::clamp(cursorY, -H / 2, H / 2);
    const ZRectF panel{W / 2 - 320.0f, H / 2 - 80.0f, 640.0f, 192.0f};
    if (zipper > 0.0f) {
        if (shape)
            shape->DrawRect(view, panel, kOverlayFlags, uint32_t((1.0f - zipper) * 76.0f) << 24);
        // The sine makes the slide start fast and end gently. 90 degrees are 32768 units, so half
        // time gives about 0.707 and an offset of -216 out of -756.
        DrawZipper(view, ZSinOf((1.0f - zipper) * 90.0f * 364.0889f));
    } else {
        if (shape)
            shape->DrawRect(view, panel, kOverlayFlags, kPanelColour);
        DrawZipper(view, 1.0f);
        DrawContents(view, W, H);
    }
    if (zipper <= 0.0f)
        DrawModel(view, W, H);
    // Input follows the icons, so its focus picture lies over them and a new selection shows on
    // the next frame.
    Input(view, W, H);
    // Tested again because a click in Input may have closed the bag.
    if (open)
        DrawCursor(view, W / 2 + cursorX, H / 2 + cursorY);
}
