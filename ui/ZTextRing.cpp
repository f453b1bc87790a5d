/*
 * Keeps recent text lines in one ring and typed commands in another, and prepares texts for
 * quoting and prompts. Each ring stores a running counter whose modulo picks the slot to write, so
 * a new line replaces the oldest, and reading counts back from it.
 */
#include "ui/ZTextRing.h"

#include <cstring>

#include "foundation/ZText.h"
#include "world/ZSaveText.h"

bool ZTextRing::Add(const char* text) {
    if (!text || lines.empty())
        return false;
    auto& slot = lines[static_cast<size_t>(counter) % lines.size()];
    ++counter;
    const size_t length = std::strlen(text);
    if (length < size_t(StoredLimit)) {
        ZCopyText(slot.data(), slot.size(), text, length);
        return false;
    }
    const size_t mark = std::strlen(CutMark);
    // The mark and the terminator come off first: 40 - 1 - 3 leaves at most 36 bytes of text.
    const size_t kept = ZCp949Fit(text, length, size_t(StoredLimit) - 1 - mark);
    std::memcpy(slot.data(), text, kept);
    std::memcpy(slot.data() + kept, CutMark, mark + 1);
    return true;
}

int32_t ZTextRing::Held() const {
    const int32_t slots = static_cast<int32_t>(lines.size());
    return counter < slots ? counter : slots;
}

const char* ZTextRing::Newest(int32_t k) const {
    // An empty ring holds 0 lines, so this also returns before the modulo by zero below.
    if (k < 0 || k >= Held())
        return nullptr;
    return lines[static_cast<size_t>(counter - 1 - k) % lines.size()].data();
}

void ZCommandHistory::Store(const char* command) {
    auto& slot = entries[static_cast<size_t>(counter % Entries)];
    ZCopyText(slot.data(), slot.size(), command);
    ++counter;
    browse = 0;
}

const char* ZCommandHistory::EntryBack(int32_t steps) const {
    return entries[static_cast<size_t>((counter - steps) % Entries)].data();
}

const char* ZCommandHistory::Back() {
    // Browsing stops at the oldest entry still kept, so EntryBack never gets a negative index.
    if (browse >= Entries || browse >= counter)
        return nullptr;
    ++browse;
    return EntryBack(browse);
}

const char* ZCommandHistory::Forward() {
    if (browse > 0)
        --browse;
    return browse == 0 ? nullptr : EntryBack(browse);
}

std::string ZQuotable(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c == '"')
            c = '\'';
    return out;
}

void ZTextRing::Save(ZSaveText& out, const char* name) const {
    // With 5 slots the first line is skipped up to counter 5; at 6 it has been overwritten.
    const int32_t first = counter <= static_cast<int32_t>(lines.size()) ? 1 : 0;
    for (int32_t k = first; k < Held(); ++k)
        out.Format("Message %s \"문자출력 %s\"\n", name, ZQuotable(Oldest(k)).c_str());
}

void ZSetPromptLine(char* line, size_t capacity, const char* prompt, const char* text) {
    const size_t n = ZCopyText(line, capacity, prompt);
    ZCopyText(line + n, capacity - n, text);
}
