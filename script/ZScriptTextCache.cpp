/*
 * Loads script files into heap texts and hands out pointers to them, which stay valid until the
 * text is freed. A miss in the slots retires the text in the way and reads the file in its place.
 * Retired texts wait in a list, still reachable by their bytes, until ReleaseRetired runs, so that
 * call must come when nothing is executing in them.
 */
#include "script/ZScriptTextCache.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/ZFile.h"
#include "foundation/ZText.h"

ZScriptTextCache::~ZScriptTextCache() {
    for (ZScriptText* t : retired) {
        free(t->bytes);
        delete t;
    }
    for (Slot& slot : slots) {
        if (slot.text) {
            free(slot.text->bytes);
            delete slot.text;
        }
    }
}

char* ZScriptTextCache::ReadWholeFile(const char* path) {
    std::unique_ptr<ZFile> file = ZOpenFile(path, kFileReadBlock);
    if (!file)
        return nullptr;
    size_t capacity = 65536;
    size_t length = 0;
    char* bytes = static_cast<char*>(malloc(capacity + 1));
    for (;;) {
        if (!bytes)
            break;
        // A full buffer doubles before the next read: a file of exactly 65536 bytes grows it to
        // 131072, and the following read then finds the end. The extra byte allocated beyond
        // capacity leaves room for the terminator.
        if (length == capacity) {
            capacity *= 2;
            char* grown = static_cast<char*>(realloc(bytes, capacity + 1));
            if (!grown) {
                // A file that does not fit in memory reads like a missing one.
                free(bytes);
                bytes = nullptr;
                break;
            }
            bytes = grown;
        }
        size_t room = capacity - length;
        int32_t want = static_cast<int32_t>(room > (1u << 20) ? (1u << 20) : room);
        int32_t got = file->Read(bytes + length, want);
        if (got <= 0)
            break;
        length += static_cast<size_t>(got);
    }
    if (bytes)
        bytes[length] = 0;
    return bytes;
}

ZScriptText* ZScriptTextCache::NewText(char* bytes) {
    ZScriptText* t = new ZScriptText();
    t->bytes = bytes;
    // The token cache points into its own text object, so a text must stay at one address; only
    // pointers to it are passed around.
    t->tokens.code = &t->code;
    return t;
}

// The caller must clear its own pointer: a text left in both a slot and the list would be freed
// twice.
void ZScriptTextCache::Retire(ZScriptText* text) {
    if (text)
        retired.push_back(text);
}

void ZScriptTextCache::ReleaseRetired(ZScriptLexer& lex) {
    for (ZScriptText* t : retired) {
        if (lex.text == t->bytes)
            lex.SetText("");
        free(t->bytes);
        delete t;
    }
    retired.clear();
}

ZScriptText* ZScriptTextCache::Find(const char* path) {
    char key[kPathCapacity];
    ZCopyText(key, kPathCapacity, path);
    for (Slot& slot : slots)
        if (slot.text && ZEqualsNoCase(slot.path, key))
            return slot.text;
    Slot& slot = slots[next];
    if (slot.text)
        Retire(slot.text); // an execution may still be inside it
    slot.text = nullptr;
    slot.path[0] = 0;
    char* bytes = ReadWholeFile(path);
    if (!bytes)
        return nullptr;
    memcpy(slot.path, key, sizeof key);
    slot.text = NewText(bytes);
    // Moves on only after a successful read, wrapping from 3 to 0, so a failed one leaves its
    // emptied slot next in line.
    next = (next + 1) % kSlots;
    return slot.text;
}

void ZScriptTextCache::RetireSlots() {
    for (Slot& slot : slots) {
        if (slot.text)
            Retire(slot.text);
        slot.text = nullptr;
    }
}

// Matches by address, not content.
ZTokenCache* ZScriptTextCache::TokensOf(const char* bytes) {
    for (Slot& slot : slots)
        if (slot.text && slot.text->bytes == bytes)
            return &slot.text->tokens;
    for (ZScriptText* t : retired)
        if (t->bytes == bytes)
            return &t->tokens;
    return nullptr;
}
