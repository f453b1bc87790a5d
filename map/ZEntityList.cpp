/*
 * Turns a map's entity text into a list of entities and answers questions about their values.
 * Parse draws words from the Tokenizer and builds each brace-enclosed block into an entity;
 * FindEntity then walks the list by "classname", remembering its place between calls. ScanEntityV
 * looks up one key and reads the fields of its value into typed destinations. Pointers handed out
 * point into the list, so they last only until the next Parse.
 */
#include "map/ZEntityList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Splits the entity text into tokens: quoted strings (no escapes) or runs of printable bytes
// ending at a blank or ';'. '#', ';' and "//" start comments running to the end of the line.
class Tokenizer {
  public:
    Tokenizer(const char* text, size_t length) : p(text), end(text + length) {}

    enum Kind { End, Word, Broken };

    Kind Next(std::string& out) {
        out.clear();
        for (;;) {
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
                ++p;
            if (p >= end || *p == 0)
                return End;
            // Comments are recognised only where a token would begin, so a "//" in the middle of a
            // word stays part of it. A ';' does end a word, and the next call then skips from it
            // to the end of the line.
            if (*p == '#' || *p == ';' || (*p == '/' && p + 1 < end && p[1] == '/')) {
                while (p < end && *p != '\n')
                    ++p;
                continue;
            }
            break;
        }
        if (*p == '"') {
            ++p;
            const char* start = p;
            while (p < end && *p != '"' && *p != 0)
                ++p;
            if (p >= end || *p != '"')
                return Broken; // unterminated string
            // The quotes are dropped, and "" yields a Word with empty text, which is how an empty
            // value gets through.
            out.assign(start, static_cast<size_t>(p - start));
            ++p;
            return Word;
        }
        const char* start = p;
        while (p < end && *p != 0 && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n' &&
               *p != ';')
            ++p;
        out.assign(start, static_cast<size_t>(p - start));
        return Word;
    }

  private:
    const char* p;
    const char* end;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

void ZEntityList::Parse(const char* text, size_t length) {
    entities.clear();
    findName.clear();
    findNext = 0;
    if (!text)
        return;
    Tokenizer tokens(text, length);
    std::string token, key;
    while (entities.size() < static_cast<size_t>(MaxEntities)) {
        if (tokens.Next(token) != Tokenizer::Word || token != "{")
            return;
        // Built aside and added only once its closing brace is seen, so an entity that breaks off
        // midway leaves nothing in the list.
        Entity entity;
        for (;;) {
            if (tokens.Next(key) != Tokenizer::Word)
                return;
            if (key == "}")
                break;
            if (key.size() > MaxKey)
                return;
            if (tokens.Next(token) != Tokenizer::Word || token.size() > MaxValue)
                return;
            // Inserted at the front because GetEntityValue returns the first match: of two "light"
            // pairs, the one written later wins.
            entity.pairs.insert(entity.pairs.begin(), Pair{key, token});
        }
        entities.push_back(std::move(entity));
    }
}

// The search position moves past each hit, so calling with "light" and then repeatedly with ""
// visits every light in file order. After the last one it keeps returning null until a name
// restarts it.
const ZEntityList::Entity* ZEntityList::FindEntity(const char* className) {
    if (className && *className) {
        findName = className;
        findNext = 0;
    }
    while (findNext < Count()) {
        const Entity* e = &entities[static_cast<size_t>(findNext++)];
        const char* value = GetEntityValue(e, "classname");
        if (value && findName == value)
            return e;
    }
    return nullptr;
}

const char* ZEntityList::GetEntityValue(const Entity* entity, const char* key) {
    if (!entity || !key)
        return nullptr;
    for (const Pair& pair : entity->pairs)
        if (pair.key == key)
            return pair.value.c_str();
    return nullptr;
}

// With "origin %f %f %f" the key is "origin", its trailing blank trimmed, and a value of "16 -8
// 40.5" fills three floats. True means only that the key exists, not that every field was present;
// a pattern without '%' is thus a plain test for the key.
bool ZEntityList::ScanEntityV(const Entity* entity, const char* pattern, const ZScanDest* dests,
                              int count) {
    if (!pattern)
        return false;
    const char* percent = std::strchr(pattern, '%');
    std::string key(pattern,
                    percent ? static_cast<size_t>(percent - pattern) : std::strlen(pattern));
    while (!key.empty() && IsBlank(key.back()))
        key.pop_back();
    const char* value = GetEntityValue(entity, key.c_str());
    if (!value)
        return false;
    const char* v = value;
    int used = 0;
    for (const char* f = percent; f && *f; ++f) {
        // Other pattern characters are passed over without being compared with the value; only
        // conversions advance through it.
        if (*f != '%' || !f[1])
            continue;
        char conversion = *++f;
        while (IsBlank(*v))
            ++v;
        // A conversion without a destination, or with one of another kind, still moves past its
        // field, so the later ones stay aligned.
        const ZScanDest* d = used < count ? &dests[used] : nullptr;
        ++used;
        const char* start = v;
        switch (conversion) {
            case 'd':
            case 'u': {
                // Where no digits are found, 0 is stored and the position stays put: "1 2" read by
                // "%d %d %d" gives 1, 2 and 0.
                if (*v == '-')
                    ++v;
                while (*v >= '0' && *v <= '9')
                    ++v;
                if (d && d->kind == ZScanDest::Int)
                    *static_cast<int32_t*>(d->pointer) = static_cast<int32_t>(
                        std::strtol(std::string(start, v).c_str(), nullptr, 10));
                break;
            }
            case 'f':
            case 'g': {
                bool point = false;
                if (*v == '-')
                    ++v;
                // A second point ends the number, as does an exponent letter: "1.2.3" gives 1.2
                // and leaves ".3" for the next conversion.
                while ((*v >= '0' && *v <= '9') || (*v == '.' && !point)) {
                    point = point || *v == '.';
                    ++v;
                }
                if (d && d->kind == ZScanDest::Float)
                    *static_cast<float*>(d->pointer) =
                        std::strtof(std::string(start, v).c_str(), nullptr);
                break;
            }
            case 'x': {
                bool negative = false;
                uint32_t x = 0;
                // Digits gather in an unsigned value, where overflow wraps harmlessly, and the
                // sign is applied at the end: "-1F" gives -31. Setting bit 0x20 folds capital
                // letters to small ones.
                for (;; ++v) {
                    char c = *v;
                    if (c == '-')
                        negative = true;
                    else if (c >= '0' && c <= '9')
                        x = x * 16 + static_cast<uint32_t>(c - '0');
                    else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                        x = x * 16 + static_cast<uint32_t>((c | 0x20) - 'a' + 10);
                    else
                        break;
                }
                if (d && d->kind == ZScanDest::Int)
                    *static_cast<int32_t*>(d->pointer) =
                        static_cast<int32_t>(negative ? 0u - x : x);
                break;
            }
            case 's': {
                while (*v && !IsBlank(*v))
                    ++v;
                if (d && d->kind == ZScanDest::Text && d->capacity > 0) {
                    // One byte is kept back for the ending zero. With a capacity of 4 and two
                    // two-byte characters, n is 3 and the loop stops at 2, storing the first
                    // character whole.
                    size_t n = std::min(static_cast<size_t>(v - start), d->capacity - 1);
                    // Never end inside a two-byte character.
                    size_t cut = 0;
                    while (cut < n) {
                        size_t step = (static_cast<uint8_t>(start[cut]) >= 0x80) ? 2 : 1;
                        if (cut + step > n)
                            break;
                        cut += step;
                    }
                    std::memcpy(d->pointer, start, cut);
                    static_cast<char*>(d->pointer)[cut] = 0;
                }
                break;
            }
            default:
                --used; // not a conversion: no destination consumed
                break;
        }
    }
    return true;
}
