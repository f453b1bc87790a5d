/*
 * Draws a picture stretched over the whole screen, with an opacity that can fade over time. Create
 * only notes the image name; the textures are made on attaching, as four quarters when the picture
 * is large enough. Messages show or hide it and set alpha and the fade rate, Update moves alpha by
 * that rate, and Draw puts alpha into the quads' colour. Save writes the same messages back for a
 * shown, named object.
 */
#include "objects/ZObjWallPaper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "devices/ZVideoDevice.h"
#include "render/ZBitmap.h"
#include "render/ZCurrentRenderer.h"
#include "render/ZRenderer.h"
#include "render/ZView.h"
#include "render/ZWorldQuad.h"

ZObjWallPaper::~ZObjWallPaper() {
    ReleaseTextures();
}

ZObjBase* ZObjWallPaper::Create(const char* args) {
    auto* w = new ZObjWallPaper();
    GetArg(args ? args : "", "*image", "%s", w->image);
    return w;
}

void ZObjWallPaper::OnAttach() {
    LoadImage();
}

void ZObjWallPaper::LoadImage() {
    // Dropping the old textures first means a repeated load leaks none, and a failed one leaves
    // textureCount at 0, which Draw checks.
    ReleaseTextures();
    ZRenderer* r = ZCurrentRenderer();
    if (!r || !image[0])
        return;
    std::unique_ptr<ZBitmap> bitmap = r->LoadImage(image);
    if (!bitmap)
        return; // a missing picture draws nothing
    const int32_t w = bitmap->Width(), h = bitmap->Height();
    if (w >= 2 && h >= 2) {
        // Quarters left to right, top to bottom; rectangles are inclusive.
        const int32_t halfW = w / 2, halfH = h / 2;
        // With an odd size the extra column or row goes to the right or bottom quarters: a width
        // of 5 splits into 0..1 and 2..4.
        const ZTextureRect rects[4] = {{0, 0, halfW - 1, halfH - 1},
                                       {halfW, 0, w - 1, halfH - 1},
                                       {0, halfH, halfW - 1, h - 1},
                                       {halfW, halfH, w - 1, h - 1}};
        for (int q = 0; q < 4; ++q)
            textures[q] = r->CreateTextureFromBitmap(nullptr, bitmap.get(), 0, &rects[q]);
        textureCount = 4;
    } else {
        // A side of one pixel has a half of 0, which would give a rectangle ending at -1, so the
        // picture stays whole.
        textures[0] = r->CreateTextureFromBitmap(nullptr, bitmap.get(), 0);
        textureCount = 1;
    }
}

void ZObjWallPaper::ReleaseTextures() {
    // Textures made from a rectangle are not in the cache: the device releases them.
    ZRenderer* r = ZCurrentRenderer();
    for (int32_t& t : textures) {
        if (t && r && r->video)
            r->video->ReleaseTexture(t);
        t = 0;
    }
    textureCount = 0;
}

void ZObjWallPaper::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjWallPaper \"*image %s\"%s%s\n", image, name ? " as " : "",
               name ? name : "");
    if (name && (flags & kShownFlags) == kShownFlags) {
        out.Format("Message %s \"켜기\"\n", name);
        out.Format("Message %s \"값지정 알파 %.3f\"\n", name, alpha);
        // rate is the reciprocal of the message's value, so it is inverted again: a rate of 0.5 is
        // saved as 2.000.
        if (rate != 0.0f)
            out.Format("Message %s \"값지정 델타 %.3f\"\n", name, 1.0f / rate);
    }
}

int32_t ZObjWallPaper::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (std::strcmp(verb, "켜기") == 0) {
        SetFlags(kShownFlags, 1);
    } else if (std::strcmp(verb, "끄기") == 0) {
        SetFlags(~kShownFlags, 3);
    } else if (std::strcmp(verb, "값지정") == 0) {
        char key[32] = {};
        const char* rest = NextWord(args ? args : "", key);
        // Without a number this yields 0, which stops the fade for "델타" and makes the picture
        // fully transparent for "알파".
        const float value = std::strtof(rest, nullptr);
        if (!std::isfinite(value))
            return 0;
        if (std::strcmp(key, "델타") == 0)
            rate = value != 0.0f ? 1.0f / value : 0.0f;
        else if (std::strcmp(key, "알파") == 0)
            alpha = std::clamp(value, 0.0f, 1.0f);
    }
    return 0;
}

void ZObjWallPaper::Update(float dt) {
    if (!std::isfinite(dt) || rate == 0.0f)
        return;
    // A "델타" of 2 gives a rate of 0.5, so alpha goes from 0 to 1 in two seconds; a negative value
    // fades out.
    alpha += dt * rate;
    if (alpha <= 0.0f || alpha >= 1.0f) {
        alpha = std::clamp(alpha, 0.0f, 1.0f);
        // The fade ends at either limit, and Save then writes no "델타".
        rate = 0.0f;
    }
}

void ZObjWallPaper::Draw(ZView* view) {
    // Faded out: nothing to draw (devices without blending would show it whole).
    if (!view || !view->device || !textureCount || !(alpha > 0.0f))
        return;
    const float w = float(view->device->GetWidth()), h = float(view->device->GetHeight());
    // Half opacity becomes 127, giving the colour 0x7FFFFFFF: white, so the picture keeps its own
    // colours.
    const uint32_t a = alpha >= 1.0f ? 255u : uint32_t(std::max(0.0f, alpha) * 255.0f);
    const uint32_t colour = a << 24 | 0x00FFFFFFu;
    const uint32_t flags = ZDraw::Depth(ZDraw::DepthAlways) | ZDraw::NoDepthWrite |
                           ZDraw::Blend(ZDraw::BlendAlpha) | ZDraw::Deferred;
    if (textureCount == 1) {
        ZDrawScreenQuad(view, 0, 0, w, h, colour, flags | uint32_t(textures[0]));
        return;
    }
    // Neighbouring quads share their edge values, so no gap opens between them. The order matches
    // the rectangles in LoadImage: on an 800 by 600 screen, q = 2 covers (0, 300) to (400, 600),
    // the lower left.
    const float xs[3] = {0, w / 2, w}, ys[3] = {0, h / 2, h};
    for (int q = 0; q < 4; ++q) {
        const int cx = q % 2, cy = q / 2;
        ZDrawScreenQuad(view, xs[cx], ys[cy], xs[cx + 1], ys[cy + 1], colour,
                        flags | uint32_t(textures[q]));
    }
}
