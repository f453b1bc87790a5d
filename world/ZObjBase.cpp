/*
 * Holds what world objects have in common: role flags, a position with a cached area and named
 * script variables, plus free functions that read values out of command text. Flag and position
 * changes are passed on to the world when the object has one, so that its lists can follow the
 * fields; without a world only the fields change. For objects not filed by area the area is looked
 * up lazily, with positionChanged marking it as out of date.
 */
#include "world/ZObjBase.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/ZText.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

ZObjBase::ZObjBase() = default;

ZObjBase::~ZObjBase() {
    // Passing new flags 0 and all set bits as changed asks the world to end every role; LeaveLists
    // follows once the variables are gone.
    if (world)
        world->UpdateRoles(this, 0, flags);
    for (void* v = variables.First(); v; v = variables.Next())
        delete static_cast<ZScriptValue*>(v);
    variables.Clear();
    if (world)
        world->LeaveLists(this);
}

float* ZObjBase::PointVector(float* out, const float* point, int32_t option) {
    if (out)
        out[0] = out[1] = out[2] = 0.0f;
    return out;
}

void ZObjBase::SetFlags(int32_t value, int32_t operation) {
    int32_t next;
    switch (operation) {
        case 0:
            next = value;
            break;
        case 1:
            next = flags | value;
            break;
        case 2:
            next = flags ^ value;
            break;
        case 3:
            next = flags & value;
            break;
        default:
            next = 0;
            break;
    }
    // The world gets the new flags and a mask of the bits that differ, while the field still holds
    // the old ones. With flags 0x005, SetFlags(0x004, 2) passes 0x001 and 0x004.
    if (world)
        world->UpdateRoles(this, next, next ^ flags);
    flags = next;
}

void ZObjBase::SetPosition(const float* point) {
    SetPosition(point[0], point[1], point[2]);
}

void ZObjBase::SetPosition(float px, float py, float pz) {
    position[0] = px;
    position[1] = py;
    position[2] = pz;
    positionChanged = 1;
    // An object filed by area must change lists at once, with area still naming the old one for
    // MoveArea. Others keep positionChanged set, and IsVisible looks the area up on demand.
    if (world && (flags & kAreaFiledFlags)) {
        int32_t next = world->AreaAt(position);
        world->MoveArea(area, next, this);
        area = next;
        positionChanged = 0;
    }
}

bool ZObjBase::IsVisible(bool force) {
    if (!world)
        return false;
    if (positionChanged || force) {
        positionChanged = 0;
        area = world->AreaAt(position);
    }
    return area != -1 && world->IsAreaVisible(area);
}

bool ZObjBase::AreaStateChanged(bool force) {
    if (!world)
        return false;
    int32_t a = world->AreaState(area, areaState);
    if (!force && a == areaState)
        return false;
    areaState = a;
    return true;
}

int32_t ZObjBase::Material() {
    if (world) {
        // An area answering 0 leaves the last non-zero material in place.
        int32_t m = world->AreaMaterial(area);
        if (m != 0)
            material = m;
    }
    return material;
}

ZScriptValue* ZObjBase::GetVariable(const char* name) {
    if (!name)
        return nullptr;
    // Stored names are cut to the value's name field; cut the asked name the same way.
    char key[ZScriptValue::kNameCapacity];
    ZCopyText(key, sizeof key, name);
    return static_cast<ZScriptValue*>(variables.Find(key));
}

void ZObjBase::SetVariable(const char* name, const ZScriptValue& value) {
    if (!name)
        return;
    // Overwriting keeps the same value object, so pointers from GetVariable stay valid and the map
    // gets no second entry for the name.
    ZScriptValue* existing = GetVariable(name);
    if (existing) {
        existing->CopyFrom(value);
        return;
    }
    ZScriptValue* v = new ZScriptValue;
    v->CopyFrom(value);
    // The map is keyed by v->name, so the name has to be set before Append.
    v->SetName(name);
    variables.Append(v, v->name);
}

namespace {

bool IsSeparator(unsigned char c) {
    return c >= 1 && c <= 32;
}

// Clamps to the 32-bit range: "3000000000" gives 2147483647, and text without digits gives 0.
int32_t ToInt32(const char* s) {
    errno = 0;
    long long n = std::strtoll(s, nullptr, 10);
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(n);
}

} // namespace

// Walks format and text side by side. For the text "size 3 4.5", key "size" and format "%d %f", p
// starts behind the key, the first value read is "3" and the second "4.5".
bool GetArgV(const char* text, const char* key, const char* format, const ZScanDest* destinations,
             int count) {
    if (!text || !key || !format)
        return false;
    const char* found = std::strstr(text, key);
    if (!found)
        return false;
    const char* p = found + std::strlen(key);
    int next = 0;
    for (const char* f = format; *f; ++f) {
        if (*f != '%')
            continue;
        while (*p == ' ')
            ++p;
        const char* start = p;
        while (static_cast<unsigned char>(*p) > 32)
            ++p;
        size_t length = static_cast<size_t>(p - start);
        if (*p) // the byte that ends the value is passed over, never the terminator
            ++p;
        char value[128];
        ZCopyText(value, sizeof value, start, length);

        char letter = f[1];
        if (letter == '\0')
            break;
        ++f;
        const ZScanDest* d = next < count ? &destinations[next] : nullptr;
        switch (letter) {
            case 'd':
            case 'u':
            case 'D':
            case 'U':
                ++next;
                // A destination of another kind is skipped, yet next has moved on, so the
                // following letters keep their own destinations.
                if (d && d->kind == ZScanDest::Int)
                    *static_cast<int32_t*>(d->pointer) = ToInt32(value);
                break;
            case 'f':
            case 'g':
            case 'F':
            case 'G':
                ++next;
                if (d && d->kind == ZScanDest::Float)
                    *static_cast<float*>(d->pointer) = std::strtof(value, nullptr);
                break;
            case 's':
            case 'S':
                ++next;
                if (d && d->kind == ZScanDest::Text)
                    ZCopyText(static_cast<char*>(d->pointer), d->capacity, value);
                break;
            // An unknown letter uses up a value of the text but no destination.
            default:
                break;
        }
    }
    return true;
}

const char* NextWord(const char* text, char* word, size_t capacity) {
    if (capacity > 0)
        word[0] = '\0';
    if (!text)
        return text;
    const char* p = text;
    while (IsSeparator(static_cast<unsigned char>(*p)))
        ++p;
    const char* start;
    size_t length;
    if (*p == '"') {
        start = ++p;
        while (*p && *p != '"')
            ++p;
        length = static_cast<size_t>(p - start);
        if (*p == '"')
            ++p;
    } else {
        start = p;
        while (static_cast<unsigned char>(*p) > 32)
            ++p;
        length = static_cast<size_t>(p - start);
    }
    ZCopyText(word, capacity, start, length);
    // Trailing separators are passed too, so a result pointing at the terminator means no word is
    // left.
    while (IsSeparator(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

namespace {
char gFormatBuffer[128];
}

const char* FormatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(gFormatBuffer, sizeof gFormatBuffer, format, args);
    va_end(args);
    if (n < 0) {
        gFormatBuffer[0] = '\0';
    } else if (static_cast<size_t>(n) >= sizeof gFormatBuffer) {
        // The formatter cuts anywhere; step back so no character is split.
        // The terminator stands in for the byte that was cut off.
        size_t keep = ZCp949Fit(gFormatBuffer, sizeof gFormatBuffer, sizeof gFormatBuffer - 1);
        gFormatBuffer[keep] = '\0';
    }
    return gFormatBuffer;
}

int32_t BodyPartCode(const char* word) {
    if (!word)
        return 0;
    if (std::strcmp(word, "머리") == 0)
        return 2;
    if (std::strcmp(word, "손") == 0)
        return 3;
    if (std::strcmp(word, "팔") == 0)
        return 4;
    return 0;
}
