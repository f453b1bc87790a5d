/*
 * Reduces the state of a running world to one 64-bit number, logs that number for each update and
 * finds where two such logs part. The hash takes values in a fixed sequence, so adding, dropping
 * or reordering a hashed value changes every result and makes older logs incomparable. The log
 * object remembers a failed write until it is closed, and the comparison works on the log texts
 * alone.
 */
#include "app/ZStateLog.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "app/ZGameState.h"
#include "body/ZObjBody.h"
#include "foundation/ZRandom.h"
#include "objects/ZObjSoundManager.h"
#include "script/ZScriptParser.h"
#include "world/ZScriptValue.h"
#include "world/ZWorld.h"

namespace {

// 64-bit FNV-1a over the bytes of the state, in a fixed order.
class StateHash {
  public:
    // Each byte is mixed in before the multiplication, so the result depends on the order of the
    // bytes as well as their values.
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            value ^= p[i];
            value *= 0x100000001b3ull;
        }
    }
    // The terminator is hashed too, which keeps neighbouring texts apart: "ab" then "c" differs
    // from "a" then "bc". Null hashes like an empty text.
    void Text(const char* text) {
        const char* t = text ? text : "";
        Bytes(t, std::strlen(t) + 1);
    }
    // Hashes the bytes as they lie in memory, so it suits plain numbers and enums; padding or
    // pointers in a struct would make equal states differ. Floats count bit for bit: 0.0 and -0.0
    // give different hashes.
    template <typename T> void Value(T v) { Bytes(&v, sizeof v); }
    void Floats(const float* v, int count) { Bytes(v, sizeof(float) * static_cast<size_t>(count)); }
    void Variable(const ZScriptValue& v) {
        Text(v.name);
        Value(v.kind);
        Value(v.intValue);
        Value(v.x);
        Value(v.y);
        Value(v.z);
        Text(v.text);
    }
    uint64_t value = 0xcbf29ce484222325ull;
};

} // namespace

uint64_t ZWorldStateHash(ZWorld& world) {
    StateHash h;
    const ZGameState& game = ZTheGame();
    h.Value(game.realClock);
    h.Value(game.gameClock);
    h.Value(game.gameRunning);
    // The generator's next numbers, drawn from a copy so the game's own sequence is untouched.
    ZRandom random = world.Random();
    h.Value(random.Next());
    h.Value(random.Next());
    // Next takes no position, so nothing in the loop body may start another walk over this list.
    for (void* v = world.Objects().First(); v; v = world.Objects().Next()) {
        auto* o = static_cast<ZObjBase*>(v);
        // The text of a type name is up to the compiler, so logs compare reliably only between
        // builds that name types alike.
        h.Text(typeid(*o).name());
        h.Text(world.NameOf(o));
        int32_t flags = o->Flags();
        // The sound manager's overlay flag stays while the audio device still plays a voice:
        // that follows the mixer's clock, not the game's, and is left out.
        if (dynamic_cast<ZObjSoundManager*>(o))
            flags &= ~kFlagOverlay;
        h.Value(flags);
        h.Value(o->Area());
        h.Floats(o->Position(), 3);
        if (auto* body = dynamic_cast<ZObjBody*>(o)) {
            h.Floats(body->PhysicalPosition(), 3);
            h.Floats(body->DisplayedPosition(), 3);
            h.Floats(body->Orientation(), 9);
            h.Text(body->MotionName());
            h.Value(body->Clock());
        }
        // Variables are hashed in the order the map yields them; the same variables in another
        // order give another hash.
        ZHashMap& variables = o->Variables();
        for (void* x = variables.First(); x; x = variables.Next())
            h.Variable(*static_cast<const ZScriptValue*>(x));
        if (auto* parser = dynamic_cast<ZScriptParser*>(o))
            for (int32_t i = 0; i < parser->GlobalCount(); ++i)
                h.Variable(parser->Global(i));
    }
    return h.value;
}

// The result of Close is lost here; call Close directly to learn whether the log was written
// whole.
ZStateLog::~ZStateLog() {
    Close();
}

bool ZStateLog::Open(const char* path, std::string& reason) {
    Close();
    failed = false;
    file = std::fopen(path, "w");
    if (!file) {
        reason = std::string(path) + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void ZStateLog::Write(int64_t update, uint64_t hash) {
    if (!file)
        return;
    // Update 12 with hash 0xab is written as "12 00000000000000ab".
    if (std::fprintf(file, "%" PRId64 " %016" PRIx64 "\n", update, hash) < 0)
        failed = true;
}

bool ZStateLog::Close() {
    if (!file)
        return !failed;
    // Closing flushes what is still buffered, so a full disk may show up only here. The outcome is
    // kept in failed, and a second Close returns the same answer.
    const bool ok = std::fclose(file) == 0 && !failed;
    file = nullptr;
    failed = !ok;
    return ok;
}

int64_t ZFirstDifferentUpdate(const std::string& logA, const std::string& logB) {
    auto nextLine = [](const std::string& log, size_t& at) {
        if (at >= log.size())
            return std::string();
        // A last line without a line feed runs to the end of the log. Once a log is used up, the
        // lambda returns empty lines, which lets the longer log be compared against nothing.
        const size_t end = std::min(log.find('\n', at), log.size());
        std::string line = log.substr(at, end - at);
        at = end + 1;
        return line;
    };
    size_t a = 0, b = 0;
    int64_t lastUpdate = 0;
    while (a < logA.size() || b < logB.size()) {
        const std::string lineA = nextLine(logA, a), lineB = nextLine(logB, b);
        if (lineA != lineB) {
            // The update the lines are about; a line one log lacks is the update after the last.
            const std::string& named = lineA.empty() ? lineB : lineA;
            // With "7 aa" against "7 ab" the answer is 7. If the first log ends after update 7 and
            // the second goes on with "8 cc", the answer is 8. A line that starts with no number
            // counts as one past the last matching update.
            char* end = nullptr;
            const long long n = std::strtoll(named.c_str(), &end, 10);
            return end != named.c_str() ? n : lastUpdate + 1;
        }
        lastUpdate = std::strtoll(lineA.c_str(), nullptr, 10);
    }
    return -1;
}
