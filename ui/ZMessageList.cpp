#include "ui/ZMessageList.h"

#include <cstring>

#include "foundation/ZText.h"

void ZMessageList::SetRect(float x, float y, float width, float height) {
    rect[0] = x;
    rect[1] = y;
    rect[2] = width;
    rect[3] = height;
    textX = x + 5.0f;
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
