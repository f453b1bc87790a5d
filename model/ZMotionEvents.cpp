/*
 * Turns playing time into frame numbers and hands the model's events in that frame range to a
 * sink. The time line is scanned in stored order; a hit delivers its contact value first, then the
 * known entries of its text. The cursor holds the first frame not yet delivered, so successive
 * advances join without gap or overlap.
 */
#include "model/ZMotionEvents.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/ZModel.h"

namespace {

constexpr char Opening[] = "msg(";
constexpr size_t OpeningLength = sizeof Opening - 1;

// The comma belongs to the word, so "sfx," does not match a longer tag that merely starts with
// sfx.
struct TagWord {
    const char* word;
    ZEventTag tag;
};
constexpr TagWord Tags[] = {{"sfx,", ZEventTag::Sfx},
                            {"faceani,", ZEventTag::FaceAnim},
                            {"showbone,", ZEventTag::ShowBone},
                            {"hidebone,", ZEventTag::HideBone},
                            {"floor,", ZEventTag::Floor}};

constexpr int32_t FrameBound = 2000000000;

} // namespace

int32_t ZEventFrameOf(float t) {
    // A float times 30 is exact in a double, so a time just below a frame is not rounded up onto
    // it.
    const double f = std::floor(double(t) * ZEventFramesPerSecond);
    // Written as a negation so that NaN also takes this branch; the bounds keep the cast to
    // int32_t defined.
    if (!(f > -FrameBound))
        return -FrameBound;
    return f < FrameBound ? int32_t(f) : FrameBound;
}

void ZSplitEventText(int32_t frame, const std::string& text, ZFrameEventSink& sink) {
    const char* s = text.data();
    const size_t n = text.size();
    for (size_t at = 0; at + OpeningLength <= n;) {
        const void* hit = memmem(s + at, n - at, Opening, OpeningLength);
        if (!hit)
            return;
        size_t p = size_t(static_cast<const char*>(hit) - s) + OpeningLength;
        // After an unknown tag the search goes on right behind "msg(".
        at = p;
        for (const TagWord& t : Tags) {
            const size_t w = std::strlen(t.word);
            if (p + w > n || std::memcmp(s + p, t.word, w) != 0)
                continue;
            // The argument ends at the NUL that was the entry's ')', or at the end of the text.
            const size_t from = p + w;
            size_t to = from;
            while (to < n && s[to] != 0)
                ++to;
            // The argument points into text without a copy, so it is valid only while text lives.
            // An entry "msg(sfx,12" gives "12" with length 2.
            sink.OnMessage(frame, ZEventMessage{t.tag, s + from, to - from});
            at = to;
            break;
        }
    }
}

int32_t ZPassFrameEvents(const ZModel& model, float t0, float t1, ZFrameEventSink& sink) {
    // False for NaN as well, so a NaN time passes nothing.
    if (!(t1 >= t0))
        return 0;
    return ZPassFrames(model, ZEventFrameOf(t0), ZEventFrameOf(t1), sink);
}

int32_t ZPassFrames(const ZModel& model, int32_t first, int32_t last, ZFrameEventSink& sink) {
    const ZModelTimeline& line = model.Timeline();
    int32_t passed = 0;
    // Frames need not be sorted, so the whole list is scanned; the three event vectors share the
    // index i.
    for (size_t i = 0; i < line.eventFrames.size(); ++i) {
        const int32_t frame = line.eventFrames[i];
        if (frame < first || frame > last)
            continue;
        ++passed;
        if (line.eventValues[i] > 0)
            sink.OnContact(frame, line.eventValues[i]);
        ZSplitEventText(frame, line.eventTexts[i], sink);
    }
    return passed;
}

bool ZParseFloorEvent(const ZEventMessage& message, std::string& shoe, int32_t& running,
                      int32_t& left) {
    // Bounded copy: the argument is not NUL-terminated at the end of a text.
    char buf[256];
    const size_t n = message.length < sizeof buf - 1 ? message.length : sizeof buf - 1;
    std::memcpy(buf, message.argument, n);
    buf[n] = 0;
    char word[64];
    int r = 0, l = 0;
    // The outputs are written only once all three fields are read, so a failure leaves them
    // untouched.
    if (std::sscanf(buf, "%63s %d %d", word, &r, &l) != 3)
        return false;
    shoe = word;
    running = r;
    left = l;
    return true;
}

void ZFrameEventCursor::Reset(float time) {
    next = ZEventFrameOf(time);
}

int32_t ZFrameEventCursor::Advance(const ZModel& model, float time, ZFrameEventSink& sink) {
    const int32_t last = ZEventFrameOf(time);
    // A time still inside the last passed frame, or before it, leaves next alone; going back needs
    // Reset.
    if (last < next)
        return 0;
    const int32_t passed = ZPassFrames(model, next, last, sink);
    // After Reset(0), advancing to 0.1 s passes frames 0 to 3 and leaves next at 4.
    next = last < FrameBound ? last + 1 : last;
    return passed;
}
