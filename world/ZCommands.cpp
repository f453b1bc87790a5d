#include "world/ZCommands.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "foundation/ZText.h"
#include "world/ZVerbTable.h"
#include "world/ZWorld.h"

namespace {

constexpr size_t kTokenCapacity = 256; // 255 bytes
constexpr size_t kWordCapacity = 32;   // verbs and names: 31 bytes

bool IsSeparator(unsigned char c) {
    return c >= 1 && c <= 32;
}

// Splits a message text into its verb (first word) and the argument text from the second word.
const char* SplitMessage(const char* message, char* verb, size_t capacity) {
    const char* p = message;
    while (IsSeparator(static_cast<unsigned char>(*p)))
        ++p;
    const char* start = p;
    while (static_cast<unsigned char>(*p) > 32)
        ++p;
    ZCopyText(verb, capacity, start, static_cast<size_t>(p - start));
    while (IsSeparator(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

int32_t DelayOf(const char* text, int32_t limit) {
    long long ms = std::strtoll(text, nullptr, 10);
    if (ms <= 0)
        return 0;
    return ms > limit ? limit : static_cast<int32_t>(ms);
}

void Run(ZWorld* world, const char* text);

} // namespace

const char* NextToken(const char* p, char* token, size_t capacity) {
    while (IsSeparator(static_cast<unsigned char>(*p)))
        ++p;
    if (*p == '\0') {
        ZCopyText(token, capacity, "", 0);
        return p;
    }
    const char* start;
    const char* end;
    if (*p == '"') {
        start = p + 1;
        end = start;
        while (*end && *end != '"')
            ++end;
    } else {
        start = p;
        end = p;
        while (static_cast<unsigned char>(*end) > 32)
            ++end;
    }
    ZCopyText(token, capacity, start, static_cast<size_t>(end - start));
    return end;
}

void RunCommands(ZWorld* world, const char* source) {
    if (!world || !source)
        return;
    // The receiver copies the text: a message of this very text may free or change the buffer
    // it came from (a script being reloaded, a saved game being replaced).
    size_t size = std::strlen(source) + 1;
    char* copy = new char[size];
    std::memcpy(copy, source, size);
    Run(world, copy);
    delete[] copy;
}

namespace {

void Run(ZWorld* world, const char* text) {
    char keyword[kTokenCapacity];
    char operand[kTokenCapacity];
    char argument[kTokenCapacity];
    // The last created object is remembered by id: a message of the same text may destroy it.
    uint32_t lastCreated = 0;
    const char* p = text;
    while (*p) {
        p = NextToken(p, keyword, sizeof keyword);
        if (keyword[0] == '\0' && *p == '\0')
            break;
        if (ZEqualsNoCase(keyword, "create")) {
            p = NextToken(p, operand, kWordCapacity);
            ZObjBase* prototype = world->FindClass(operand);
            if (prototype) {
                p = NextToken(p, argument, sizeof argument);
                ZObjBase* object = prototype->Create(argument);
                if (object)
                    lastCreated = world->AddObject(object, true);
            }
        } else if (ZEqualsNoCase(keyword, "message")) {
            p = NextToken(p, operand, kWordCapacity);
            ZObjBase* target = world->FindObject(operand);
            if (target) {
                p = NextToken(p, argument, sizeof argument);
                char verb[kWordCapacity];
                const char* args = SplitMessage(argument, verb, sizeof verb);
                target->Message(verb, args);
            }
        } else if (ZEqualsNoCase(keyword, "as")) {
            p = NextToken(p, operand, kWordCapacity);
            if (ZObjBase* last = lastCreated ? world->FindById(lastCreated) : nullptr)
                world->NameObject(last, operand);
        } else if (ZEqualsNoCase(keyword, "delete")) {
            p = NextToken(p, operand, kWordCapacity);
            if (ZObjBase* target = world->FindObject(operand))
                world->DeleteObject(target, false);
        } else if (ZEqualsNoCase(keyword, "delay")) {
            p = NextToken(p, operand, kWordCapacity);
            int32_t ms = DelayOf(operand, world->DelayLimit());
            if (ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        }
        // Step over the closing quote of a quoted last operand or the blank after an unquoted
        // one, but never over the end of the text.
        if (*p)
            ++p;
    }
}

} // namespace

int32_t VerbCode(const char* verb) {
    if (!verb)
        return 0;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(ZVerbTable().Find(verb)));
}
