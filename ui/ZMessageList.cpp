/*
 * Keeps a bounded queue of short lines and draws a window of it as a block that climbs from the
 * bottom of a rectangle. SetRect comes first, since it places the text and sets the capacity.
 * AddText passes its pieces to AddLine, which moves the queue, the first visible index and the top
 * of the text together for Draw to read.
 */
#include "ui/ZMessageList.h"

#include <cstring>

#include "foundation/ZText.h"
#include "ui/ZGlyphFont.h"
#include "ui/ZImage.h"

namespace {

// Outlines are drawn as lines, without depth.
constexpr uint32_t kOutlineFlags = 0xB00000;

void Outline(ZImage* image, ZView* view, float x, float y, float w, float h, uint32_t colour) {
    image->DrawLine(view, x, y, x + w, y, kOutlineFlags, colour);
    image->DrawLine(view, x + w, y, x + w, y + h, kOutlineFlags, colour);
    image->DrawLine(view, x + w, y + h, x, y + h, kOutlineFlags, colour);
    image->DrawLine(view, x, y + h, x, y, kOutlineFlags, colour);
}

} // namespace

void ZMessageList::SetRect(float x, float y, float width, float height) {
    rect[0] = x;
    rect[1] = y;
    rect[2] = width;
    rect[3] = height;
    textX = x + 5.0f;
    // The text starts at the bottom edge; AddLine raises it a row for each of the first 19 lines.
    textY = y + height - 1.0f;
    filling = true;
    scroll[0] = x + width - kMarginX + kBorder;
    scroll[1] = y + kMarginY + kBorder;
    scroll[2] = kMarginX - 2.0f * kBorder;
    scroll[3] = height - 2.0f * kMarginY - 2.0f * kBorder;
    capacity = kCapacity;
}

void ZMessageList::AddText(const char* text) {
    if (!text)
        return;
    size_t remaining = std::strlen(text);
    while (remaining >= static_cast<size_t>(kLineBytes)) {
        size_t piece = 0;
        // Steps over whole characters, taking a byte of 0x81 or more as the first of two, so piece
        // ends at 59 or, when a pair starts at index 58, at 60. 150 ASCII bytes become lines of
        // 59, 59 and 32.
        while (piece < static_cast<size_t>(kLineBytes - 1))
            piece += static_cast<unsigned char>(text[piece]) >= 0x81 ? 2 : 1;
        char line[kLineBytes + 1];
        std::memcpy(line, text, piece);
        line[piece] = '\0';
        AddLine(line);
        text += piece;
        remaining -= piece;
    }
    AddLine(text);
}

void ZMessageList::AddLine(const char* text) {
    if (count == capacity || !filling) {
        if (!lines.empty()) {
            lines.pop_front();
            if (firstVisible > 0)
                --firstVisible;
        }
        filling = false;
        count = capacity;
    }
    Line line;
    ZCopyText(line.text, sizeof line.text, text);
    lines.push_back(line);
    if (filling)
        ++count;
    if (filling && count <= kRowsShown) {
        firstVisible = 0;
        if (textY > rect[1] - kRowHeight)
            textY -= kRowHeight;
    } else if (firstVisible + 1 < static_cast<int32_t>(lines.size())) {
        ++firstVisible;
    }
}

void ZMessageList::Clear() {
    lines.clear();
    firstVisible = 0;
}

void ZMessageList::Draw(ZGlyphFont* font, ZView* view) const {
    if (!font)
        return;
    for (int32_t i = 0; i < kRowsShown; ++i) {
        const size_t index = static_cast<size_t>(firstVisible + i);
        if (index >= lines.size())
            break;
        font->DrawText(view, textX, textY + kRowHeight * static_cast<float>(i), lines[index].text);
    }
}

void ZMessageList::DrawFramed(ZImage* image, ZGlyphFont* font, ZView* view) const {
    if (image) {
        const float x = rect[0], y = rect[1], w = rect[2], h = rect[3];
        Outline(image, view, x, y, w, h, kFrameColour);
        Outline(image, view, x + w - kMarginX, y, kMarginX, h, kFrameColour);
        Outline(image, view, x + w - kMarginX, y, kMarginX, kMarginY, kFrameColour);
        Outline(image, view, x + w - kMarginX, y + h - kMarginY, kMarginX, kMarginY, kFrameColour);
        Outline(image, view, scroll[0], scroll[1], scroll[2], scroll[3], kFrameColour);
    }
    Draw(font, view);
}
