/*
 * Keeps a list of delayed script calls and fires the due ones against a private clock. Message
 * turns a text into a record whose due time is the clock plus the delay. Update runs what is due
 * first and adds the tick's time last, so a record with no delay fires on the next update. Save
 * writes the records back as the same messages, with the time left in place of the due time, so
 * they fit a timer whose clock starts at zero.
 */
#include "objects/ZObjScriptTimer.h"

#include <cmath>
#include <cstring>

#include "objects/ZScriptCall.h"
#include "world/ZSaveText.h"
#include "world/ZWorld.h"

namespace {

// Counts past this are kept as this (a float argument may hold any value).
constexpr float kMaxCount = 2147483520.0f;

float FiniteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

} // namespace

ZObjBase* ZObjScriptTimer::Create(const char*) {
    return new ZObjScriptTimer();
}

void ZObjScriptTimer::OnAttach() {
    SetFlags(kFlagUpdate, 1);
}

void ZObjScriptTimer::Save(ZSaveText& out, const char* name) {
    out.Format("Create ZObjScriptTimer \"\"%s%s\n", name ? " as " : "", name ? name : "");
    // The records are messages to the timer's name; a timer without one cannot be sent them.
    if (!name)
        return;
    for (const Record& r : records) {
        out.Format("Message %s \"스크립트설정 %.4f %.4f %d %s", name, r.due - clock, r.period,
                   r.count, r.function);
        if (r.object[0])
            out.Format(" *obj %s", r.object);
        out.Append("\"\n");
    }
}

int32_t ZObjScriptTimer::Message(const char* verb, const char* args) {
    if (!verb)
        return 0;
    if (std::strcmp(verb, "켜기") == 0)
        SetFlags(kFlagUpdate | kFlagUpdateWhenPaused, 1);
    else if (std::strcmp(verb, "끄기") == 0)
        SetFlags(~kFlagUpdateWhenPaused, 3);
    else if (std::strcmp(verb, "스크립트설정") == 0)
        AddRecord(args ? args : "");
    return 0;
}

void ZObjScriptTimer::AddRecord(const char* args) {
    float delay = 0.0f, period = 0.0f, count = 0.0f;
    Record r{};
    GetArg(args, "", "%f %f %f %s", &delay, &period, &count, r.function);
    // "*obj" is the object name, never the function.
    if (std::strcmp(r.function, "*obj") == 0)
        r.function[0] = 0;
    GetArg(args, "*obj", "%s", r.object);
    count = FiniteOr(count, 0.0f);
    r.due = clock + FiniteOr(delay, 0.0f);
    r.period = FiniteOr(period, 0.0f);
    // A count of 0 still fires once, because Update tests it after the call; 3 fires three times.
    // The cap is the largest float below 2^31, which keeps the cast defined.
    r.count = count < 0.0f ? 0 : static_cast<int32_t>(std::fmin(count, kMaxCount));
    records.push_back(r);
}

void ZObjScriptTimer::RunRecord(const char* function, ZObjBase* current) {
    ZCallScriptFunction(world, function, current);
}

void ZObjScriptTimer::Update(float dt) {
    int32_t calls = 0;
    bool restart = true;
    while (restart && calls < kMaxCallsPerTick) {
        restart = false;
        for (size_t i = 0; i < records.size() && !restart && calls < kMaxCallsPerTick; ++i) {
            // Catches up on missed periods within one tick: due 1.0, period 0.5, count 3 at clock
            // 2.2 fires for 1.0, 1.5 and 2.0, then the record is erased.
            while (i < records.size() && clock >= records[i].due && calls < kMaxCallsPerTick) {
                // Copies: the function may add records and move the list.
                char function[kFunctionBytes], object[kObjBytes];
                std::memcpy(function, records[i].function, sizeof function);
                std::memcpy(object, records[i].object, sizeof object);
                ZObjBase* current = this;
                // Looked up at firing time; a named object that is not found gives null, not the
                // timer.
                if (object[0])
                    current = world ? world->FindObject(object) : nullptr;
                ++calls;
                RunRecord(function, current);
                if (i >= records.size())
                    break;
                // Taken after the call, since a record added during it may have reallocated the
                // list.
                Record& r = records[i];
                r.due += r.period;
                r.count = r.count > 0 ? r.count - 1 : 0;
                if (r.count == 0) {
                    records.erase(records.begin() + static_cast<std::ptrdiff_t>(i));
                    restart = true;
                    break;
                }
            }
        }
    }
    clock += FiniteOr(dt, 0.0f);
}
