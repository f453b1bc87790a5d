#pragma once

#include <cstdint>
#include <cstring>

#include "foundation/ZText.h"
#include "script/ZScriptLexer.h"
#include "world/ZScriptValue.h"

// CopyFrom without a call when neither side holds a text (the usual case of numbers).
inline void ZCopyScriptValue(ZScriptValue& to, const ZScriptValue& from) {
    if (to.text || from.kind == ZScriptValue::String) {
        to.CopyFrom(from);
        return;
    }
    to.kind = from.kind;
    to.intValue = from.intValue;
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
}

// A bounded table of named script values, each with the hash of its name beside it so that a
// search passes over other names without comparing text. The interpreter keeps two: the globals,
// searched oldest first, and the locals of the running calls, searched newest first down to the
// current call's base. Keys are names already cut to ZScriptValue::kNameCapacity - 1 bytes;
// hashes are ZNameHash of them.
template <int32_t Capacity> class ZScriptVariableTable {
  public:
    static constexpr int32_t kCapacity = Capacity;

    int32_t Count() const { return count; }
    // Changes whenever an entry is added or removed, so that a lookup's answer can be kept.
    uint64_t Version() const { return version; }
    bool Full() const { return count >= Capacity; }
    bool Fits(int32_t more) const { return count + more <= Capacity; }
    ZScriptValue& At(int32_t i) { return values[i]; }
    const ZScriptValue& At(int32_t i) const { return values[i]; }
    // The first entry, or null in an empty table (a name that is nothing resolves to it).
    ZScriptValue* First() { return count > 0 ? &values[0] : nullptr; }
    bool Holds(const ZScriptValue* v) const { return v >= values && v < values + Capacity; }

    // Oldest first.
    ZScriptValue* Find(const char* key, uint32_t hash) {
        for (int32_t i = 0; i < count; ++i)
            if (hashes[i] == hash && ZEqualsNoCase(values[i].name, key))
                return &values[i];
        return nullptr;
    }
    // Newest first, not below base. An entry made under the same key pointer (names of
    // compiled code are kept once per spelling) needs no comparison of the text.
    ZScriptValue* FindNewest(const char* key, uint32_t hash, int32_t base) {
        for (int32_t i = count - 1; i >= base; --i)
            if (hashes[i] == hash && (keys[i] == key || ZEqualsNoCase(values[i].name, key)))
                return &values[i];
        return nullptr;
    }

    // A new integer 0 of that name, or null when the table is full. stableKey, when given, is
    // a pointer to the name that stays valid and unchanged while the entry exists.
    ZScriptValue* Create(const char* name, const char* stableKey = nullptr) {
        if (count >= Capacity)
            return nullptr;
        ZScriptValue& v = values[count];
        v.SetInt(0);
        v.SetName(name);
        keys[count] = stableKey;
        hashes[count++] = ZNameHash(v.name, ZScriptValue::kNameCapacity);
        ++version;
        return &v;
    }
    // Value under a short name whose hash is known (the caller checked Fits), taking its text
    // instead of copying it; value is left an integer.
    template <size_t N> void PushTaking(ZScriptValue& value, const char (&name)[N], uint32_t hash) {
        static_assert(N <= ZScriptValue::kNameCapacity);
        ZScriptValue& v = values[count];
        if (value.kind == ZScriptValue::String) {
            v.SetInt(0); // frees a text it held
            v.kind = ZScriptValue::String;
            v.text = value.text;
            value.text = nullptr;
            value.kind = ZScriptValue::Int;
        } else {
            ZCopyScriptValue(v, value);
        }
        std::memcpy(v.name, name, N);
        keys[count] = name;
        hashes[count++] = hash;
        ++version;
    }
    template <size_t N> void PushInt(int32_t value, const char (&name)[N], uint32_t hash) {
        static_assert(N <= ZScriptValue::kNameCapacity);
        ZScriptValue& v = values[count];
        if (v.text)
            v.SetInt(value);
        v.kind = ZScriptValue::Int;
        v.intValue = value;
        std::memcpy(v.name, name, N);
        keys[count] = name;
        hashes[count++] = hash;
        ++version;
    }
    // Drops every entry from base on; their values are left integers without names.
    void PopTo(int32_t base) {
        for (int32_t i = base; i < count; ++i) {
            if (values[i].kind != ZScriptValue::Int)
                values[i].SetInt(0);
            values[i].name[0] = 0;
            hashes[i] = 0;
            keys[i] = nullptr;
        }
        count = base;
        ++version;
    }

  private:
    ZScriptValue values[Capacity];
    uint32_t hashes[Capacity] = {};
    // The stable name pointer each entry was made from (or null), compared only as an address.
    const char* keys[Capacity] = {};
    int32_t count = 0;
    uint64_t version = 0;
};
