#pragma once

#include <cstdint>
#include <vector>

#include "script/ZScriptCode.h"
#include "script/ZScriptLexer.h"

// A script function: its name and where its parameter list starts in its text.
struct ZScriptFunction {
    static constexpr int32_t kNameCapacity = 64;
    char name[kNameCapacity];
    int32_t position; // just after the "(" of the definition
    uint32_t hash;    // ZNameHash of the name as variables compare it (first 31 bytes)
};

// A loaded script text and the function table its last scan built.
struct ZScriptText {
    static constexpr int32_t kMaxFunctions = 100;
    char* bytes = nullptr; // malloc'd, NUL-terminated
    ZScriptFunction functions[kMaxFunctions];
    int32_t functionCount = 0;
    bool isMain = false;
    ZTokenCache tokens;
    ZScriptCode code; // compiled statements, made as they are first run
};

// The texts of the script files that game objects run functions of: a few recently used ones by
// path, read on first use and replaced round-robin. A text that is replaced, or that its owner
// no longer needs, is retired rather than freed, because an execution may still be positioned
// in it; retired texts are freed when the interpreter is idle again.
class ZScriptTextCache {
  public:
    static constexpr int32_t kSlots = 4;
    static constexpr int32_t kPathCapacity = 256;

    ZScriptTextCache() = default;
    ~ZScriptTextCache();
    ZScriptTextCache(const ZScriptTextCache&) = delete;
    ZScriptTextCache& operator=(const ZScriptTextCache&) = delete;

    // A file's whole content as a NUL-terminated text (malloc'd), or null when it cannot be opened.
    static char* ReadWholeFile(const char* path);

    // A new text owning bytes (not cached; its owner retires it).
    static ZScriptText* NewText(char* bytes);
    // The text of the file at path (compared ignoring ASCII case, cut to the path capacity),
    // read into the next slot when it is not cached; null when the file cannot be read.
    ZScriptText* Find(const char* path);
    void Retire(ZScriptText* text);
    // Retires every cached text.
    void RetireSlots();
    // The token cache of a cached or retired text with these bytes, or null.
    ZTokenCache* TokensOf(const char* bytes);
    // Frees the retired texts; a lexer positioned in one is moved to an empty text first.
    void ReleaseRetired(ZScriptLexer& lex);

  private:
    struct Slot {
        char path[kPathCapacity];
        ZScriptText* text;
    };
    Slot slots[kSlots] = {};
    int32_t next = 0;
    std::vector<ZScriptText*> retired;
};
