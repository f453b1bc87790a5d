#pragma once

#include <cstdint>

#include "foundation/ZListOf.h"

class ZFile;

// The items of the game, read once at start from "data/misc/item.ini": "%d" count, then per item
// "%n %d %s %s %s %s %s %n" (name, unused number, icon word, acquire script, use script, used
// script, model word, description).
class ZItemTable {
  public:
    static constexpr int32_t kNameCapacity = 64;
    static constexpr int32_t kWordCapacity = 64;
    static constexpr int32_t kDescriptionCapacity = 1024;
    // Description lines hold at most this many bytes before a line end is inserted.
    static constexpr int32_t kLineWidth = 49;

    struct Item {
        char name[kNameCapacity];
        char icon[kWordCapacity];
        char acquireScript[kWordCapacity]; // "null" for none
        char useScript[kWordCapacity];     // "null": the item cannot be used
        char usedScript[kWordCapacity];
        char model[kWordCapacity];
        // NUL-separated lines ended by an empty line; owned.
        char* description;
    };

    ZItemTable() = default;
    ~ZItemTable();
    ZItemTable(const ZItemTable&) = delete;
    ZItemTable& operator=(const ZItemTable&) = delete;

    // 0 on success, 1 when the file cannot be opened (the table is then empty).
    int32_t Load(const char* path);
    // The same from an open stream (not taken over); records end with the data.
    void Read(ZFile* file);
    void Clear();
    // Finds an item by name and remembers it as the current record (null when absent).
    const Item* Find(const char* name);
    const Item* Current() const { return current; }
    int32_t Count() const { return count; }

    // Splits a description into lines (see Item::description). Returns a new[]'d buffer.
    static char* SplitDescription(const char* text);
    // The lines of a split description, for walking: the line after line, or null at the end.
    static const char* NextLine(const char* line);

  private:
    ZListOf<Item> index{32, 64};
    ZListOf<Item> items{32, 0};
    const Item* current = nullptr;
    int32_t count = 0;
};

// The program-wide table.
ZItemTable& ZGlobalItemTable();
