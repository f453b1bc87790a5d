#pragma once

#include <cstdint>
#include <string>

class ZModel;
struct ZMotion;

// Frame events of a model's time line (30 frames a second) as a playing motion passes them.
// The texts are only taken apart here; the body that plays the motion decides what each does.

constexpr float ZEventFramesPerSecond = 30.0f;
// After an advance to t1 the next one starts at t1 + one frame, so no frame is passed twice.
constexpr float ZEventFrameTime = 1.0f / ZEventFramesPerSecond;

// The tags that may follow "msg(" in an event text.
enum class ZEventTag : uint8_t { Sfx, FaceAnim, ShowBone, HideBone, Floor };

// One "msg(TAG,ARGUMENT)" entry: the argument runs to the ')' that closed it in the file.
struct ZEventMessage {
    ZEventTag tag;
    const char* argument;
    size_t length;
};

// What a passed frame delivers.
class ZFrameEventSink {
  public:
    virtual ~ZFrameEventSink() = default;
    // The frame's contact value when it is above 0: 1 switches attacking on, any other positive
    // value switches it off.
    virtual void OnContact(int32_t frame, int32_t value) = 0;
    // Each known "msg(" entry of the frame's text, in text order; unknown tags are skipped.
    virtual void OnMessage(int32_t frame, const ZEventMessage& message) = 0;
};

// Delivers every event whose frame lies in floor(t0 x 30) .. floor(t1 x 30), in event order;
// the number of events passed. Times are seconds on the model's time line; t1 < t0 passes
// nothing.
int32_t ZPassFrameEvents(const ZModel& model, float t0, float t1, ZFrameEventSink& sink);
// The same over the frame numbers first .. last.
int32_t ZPassFrames(const ZModel& model, int32_t first, int32_t last, ZFrameEventSink& sink);
// floor(t x 30), kept finite and in range.
int32_t ZEventFrameOf(float t);

// Calls sink.OnMessage for each known "msg(" entry of a stored event text (whose ')' are NULs).
void ZSplitEventText(int32_t frame, const std::string& text, ZFrameEventSink& sink);

// The argument of a "floor," entry: "%s %d %d" (shoe word, running, left foot). False when the
// three are not there.
bool ZParseFloorEvent(const ZEventMessage& message, std::string& shoe, int32_t& running,
                      int32_t& left);

// Keeps the start of the next advance: each Advance passes the frames from the one after the
// last frame passed up to floor(time x 30), as the motion controller steps through its motion
// (the next advance starts one frame after t1). Kept as a frame number so that a time on a frame
// boundary never passes its frame twice.
class ZFrameEventCursor {
  public:
    // The next advance starts at this time's frame.
    void Reset(float time);
    int32_t Advance(const ZModel& model, float time, ZFrameEventSink& sink);
    int32_t NextFrame() const { return next; }

  private:
    int32_t next = 0;
};
