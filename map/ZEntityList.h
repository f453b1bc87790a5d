#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ZFileScan.h"

// The entity text of a map: a list of entities, each a list of key/value pairs. Pairs are kept
// newest first, so a repeated key's last value is found first.
class ZEntityList {
  public:
    static constexpr int32_t MaxEntities = 1024;
    static constexpr size_t MaxKey = 30;
    static constexpr size_t MaxValue = 1022;

    struct Pair {
        std::string key;
        std::string value;
    };
    struct Entity {
        std::vector<Pair> pairs; // newest first
    };

    // Parses as far as the text holds together: it stops at the end, at the entity limit, at an
    // over-long key or value or at any malformed entity, keeping what came before.
    void Parse(const char* text, size_t length);

    int32_t Count() const { return static_cast<int32_t>(entities.size()); }
    const Entity* At(int32_t i) const {
        return i >= 0 && i < Count() ? &entities[static_cast<size_t>(i)] : nullptr;
    }

    // The next entity of a class after the one found last; a non-empty name starts over from
    // the first entity, an empty one continues with the last name.
    const Entity* FindEntity(const char* className);
    static const char* GetEntityValue(const Entity* entity, const char* key);

    // Reads a key's value by a pattern such as "origin %f %f %f": the words before the first
    // '%' name the key, each conversion reads the next field of the value. False when the key is
    // missing.
    template <typename... Dests>
    static bool ScanEntity(const Entity* entity, const char* pattern, Dests&&... dests) {
        if constexpr (sizeof...(Dests) == 0) {
            return ScanEntityV(entity, pattern, nullptr, 0);
        } else {
            const ZScanDest list[] = {ZScanDest(dests)...};
            return ScanEntityV(entity, pattern, list, static_cast<int>(sizeof...(Dests)));
        }
    }
    static bool ScanEntityV(const Entity* entity, const char* pattern, const ZScanDest* dests,
                            int count);

  private:
    std::vector<Entity> entities;
    std::string findName;
    int32_t findNext = 0;
};
