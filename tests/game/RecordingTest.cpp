/*
 * Checks that recorded input and logged state let a run be repeated and compared. Per-update input
 * frames are encoded, damaged, parsed and written to disk; a recorder fed by fake devices writes
 * such a file, and a second one fed from it must give readers the same answers. The state log
 * tests cover the line format, the search for the first differing update and what the world hash
 * leaves out. Reading text through Query uses it up, so the order and number of reads matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/ZGameOptions.h"
#include "app/ZGameVersion.h"
#include "app/ZInputRecorder.h"
#include "app/ZRecording.h"
#include "app/ZStateLog.h"
#include "devices/ZInputDevice.h"
#include "objects/ZObjSoundManager.h"
#include "render/ZRenderer.h"
#include "tests/audio/FakeAudioDevice.h"
#include "tests/support/TestSupport.h"
#include "world/ZWorld.h"

namespace dusk::test {
namespace {

// Builds one update's input. The buttons are a bit mask, so 0x9 holds the first and the fourth
// down; typed keys are 8 bits wide and input method characters 16.
ZInputFrame Frame(std::vector<int32_t> keys, int32_t dx, int32_t dy, uint8_t buttons,
                  std::vector<uint8_t> typed = {}, std::vector<uint16_t> ime = {},
                  uint16_t composition = 0) {
    ZInputFrame f;
    for (int32_t k : keys)
        f.SetKey(k, true);
    f.mouseX = dx;
    f.mouseY = dy;
    f.buttons = buttons;
    f.keyChars = std::move(typed);
    f.imeChars = std::move(ime);
    f.composition = composition;
    return f;
}

// Covers the edges of the format: an empty update, key codes 0 and 152 at the two ends of the
// range, a negative mouse step and input method characters. The build name must stay ten bytes
// long, as kFirstUpdate counts on it, and the first update must stay empty for the damage cases
// that set single bytes in it.
ZRecording Sample() {
    ZRecording r;
    r.build = "test build";
    r.rate = 60;
    r.seed = 0x0123456789abcdefull;
    r.updates = {Frame({}, 0, 0, 0), Frame({87, 0, 152}, -417, 583, 0x9, {65, 13}),
                 Frame({129}, 1, -1, 0, {}, {0xA1B0, 'a'}, 0xC7B0)};
    return r;
}

TEST(Recording, EncodedRecordingsReadBackWhole) {
    const ZRecording r = Sample();
    ZRecording back;
    std::string reason;
    ASSERT_TRUE(ZParseRecording(ZEncodeRecording(r), back, reason)) << reason;
    EXPECT_EQ(back.build, r.build);
    EXPECT_EQ(back.rate, 60u);
    EXPECT_EQ(back.seed, r.seed);
    EXPECT_FALSE(back.unfinished);
    ASSERT_EQ(back.updates.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(back.updates[i], r.updates[i]) << "update " << i;
    EXPECT_TRUE(back.updates[1].KeyDown(152));
    EXPECT_FALSE(back.updates[1].KeyDown(153));
}

// Bytes of a sample recording changed at one place, and what the reader must say.
struct BadCase {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    const char* reasonPart;
};

// Stores v with its lowest byte first: 100000 is 0x186A0 and goes in as a0 86 01 00. The four
// bytes must already exist, since the vector is not grown.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The fields before the count take 8 + 4 + 4 + 4 + 8 = 28 bytes. The count and the build's length
// add 4 each, so the name starts at 36, and its ten bytes put the first update at 46.
constexpr size_t kCountAt = 28; // magic, version, header size, rate, seed
constexpr size_t kBuildAt = 36; // then the build's length and bytes
constexpr size_t kFirstUpdate = kBuildAt + 10;

TEST(Recording, DamagedRecordingsAreRefusedWithAReason) {
    // Within an update the key bits end in byte 19, byte 28 holds the buttons, byte 29 the number
    // of typed keys and bytes 30 and 31 the number of input method characters. Key 153 is bit 1 of
    // byte 19, as 19 * 8 + 1 = 153, one past the last code; 0x10 is a fifth button where four
    // exist. The count 0x7fffffff is not the unfinished mark, so it is refused as more than the
    // file holds.
    const std::vector<BadCase> cases = {
        {"empty", [](auto& b) { b.clear(); }, "not a recording"},
        {"other magic", [](auto& b) { b[0] = 'X'; }, "not a recording"},
        {"other version", [](auto& b) { Put32(b, 8, 7); }, "version 7"},
        {"cut in the header", [](auto& b) { b.resize(20); }, "truncated in its header"},
        {"cut in the build", [](auto& b) { b.resize(kBuildAt + 3); }, "truncated in its header"},
        {"header size wrong", [](auto& b) { Put32(b, 12, 999); }, "header sizes"},
        {"no build", [](auto& b) { Put32(b, 32, 0); }, "header sizes"},
        {"rate 0", [](auto& b) { Put32(b, 16, 0); }, "update rate 0"},
        {"rate absurd", [](auto& b) { Put32(b, 16, 100000); }, "update rate 100000"},
        {"count absurd", [](auto& b) { Put32(b, kCountAt, 0x7fffffff); }, "says it holds"},
        {"cut in an update", [](auto& b) { b.resize(b.size() - 3); }, "truncated"},
        {"bytes after the end", [](auto& b) { b.push_back(0); }, "bytes follow the last update"},
        {"typed keys absurd", [](auto& b) { b[kFirstUpdate + 29] = 200; }, "typed keys"},
        {"button five", [](auto& b) { b[kFirstUpdate + 28] = 0x10; }, "mouse button"},
        {"key code 153", [](auto& b) { b[kFirstUpdate + 19] = 0x02; }, "key code"},
        {"input method absurd",
         [](auto& b) {
             b[kFirstUpdate + 30] = 0xff;
             b[kFirstUpdate + 31] = 0xff;
         },
         "typed characters"},
    };
    const std::vector<uint8_t> good = ZEncodeRecording(Sample());
    for (const BadCase& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        ZRecording out;
        std::string reason;
        EXPECT_FALSE(ZParseRecording(bytes, out, reason)) << c.what;
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << c.what << ": " << reason;
    }
}

TEST(Recording, AnUnfinishedRecordingKeepsItsWholeUpdates) {
    std::vector<uint8_t> bytes = ZEncodeRecording(Sample());
    // The same three-byte cut is refused in a recording that gives its count. With the unfinished
    // mark in its place the reader keeps what is whole: the third update is cut, so two remain.
    Put32(bytes, kCountAt, ZRecording::kUnfinished);
    bytes.resize(bytes.size() - 3); // the last update was being written
    ZRecording out;
    std::string reason;
    ASSERT_TRUE(ZParseRecording(bytes, out, reason)) << reason;
    EXPECT_TRUE(out.unfinished);
    EXPECT_EQ(out.updates.size(), 2u);
}

TEST(Recording, TheWriterMakesWhatTheLoaderReadsAndOtherBuildsAreRefused) {
    TempDir dir;
    const std::string path = dir.File("walk.rec");
    const ZRecording r = Sample();
    {
        ZRecordingWriter writer;
        std::string reason;
        ASSERT_TRUE(writer.Open(path.c_str(), ZBuildIdentity(), r.rate, r.seed, reason)) << reason;
        for (const ZInputFrame& f : r.updates)
            EXPECT_TRUE(writer.Add(f));
        EXPECT_TRUE(writer.Close());
    }
    ZRecording back;
    std::string reason;
    ASSERT_TRUE(ZLoadRecording(path.c_str(), ZBuildIdentity(), back, reason)) << reason;
    EXPECT_EQ(back.updates, r.updates);
    EXPECT_EQ(back.seed, r.seed);

    EXPECT_FALSE(ZLoadRecording(path.c_str(), "another build", back, reason));
    EXPECT_NE(reason.find("recorded by the build"), std::string::npos) << reason;
    EXPECT_NE(reason.find("another build"), std::string::npos) << reason;
    EXPECT_FALSE(ZLoadRecording(dir.File("none.rec").c_str(), nullptr, back, reason));
    EXPECT_NE(reason.find("no such recording"), std::string::npos) << reason;
    std::string why;
    ZRecordingWriter bad;
    EXPECT_FALSE(bad.Open(dir.File("no/such/folder.rec").c_str(), "b", 60, 1, why));
    EXPECT_FALSE(why.empty());
}

// A keyboard, a mouse and an input method whose reports the test sets.
class FakeDevice : public ZInputDevice {
  public:
    void Update(uint32_t) override { ++polls; }
    // The kind picks what is asked: 0 movement, 1 buttons, 2 key state, 3 text. For text, index -2
    // gives the character being composed and -1 gives 0 without touching the queue; other indexes
    // take the next character out. An empty queue or an index out of range gives 0.
    int32_t Query(int32_t kind, int32_t index) override {
        if (kind == 2 && index >= 0 && index < 256)
            return down[index];
        if (kind == 0)
            return index == 1 ? dx : index == 2 ? dy : 0;
        if (kind == 1 && index >= 0 && index < 4)
            return buttons[index];
        if (kind == 3 && index == -2)
            return composing;
        if (kind == 3 && index != -1 && !queue.empty()) {
            const int32_t c = queue.front();
            queue.erase(queue.begin());
            return c;
        }
        return 0;
    }
    void Reset() override { ++resets; }
    int32_t down[256] = {};
    int32_t dx = 0, dy = 0, buttons[4] = {}, composing = 0;
    std::vector<int32_t> queue;
    int polls = 0, resets = 0;
};

// What the game's readers would see of one update.
std::vector<int32_t> Seen(ZInputRecorder& r) {
    // Reads in a fixed order, so two recorders can be compared as plain vectors: six keys, three
    // mouse indexes, four buttons, two input method states, then the text. Key 87 is thus at slot
    // 3 and dx at slot 7. Codes -1 and 153 and button 4 lie out of range on purpose. A second call
    // for the same update would find the text gone.
    std::vector<int32_t> seen;
    for (int32_t code : {-1, 0, 65, 87, 152, 153})
        seen.push_back(r.Keyboard()->Query(2, code));
    for (int32_t index : {0, 1, 2})
        seen.push_back(r.Mouse()->Query(0, index));
    for (int32_t b : {0, 1, 3, 4})
        seen.push_back(r.Mouse()->Query(1, b));
    seen.push_back(r.Ime()->Query(3, -2));
    seen.push_back(r.Ime()->Query(3, -1));
    for (int32_t c; (c = r.Keyboard()->Query(3, 0)) != 0;)
        seen.push_back(c);
    // Parts typed keys from input method characters; without it a 65 in one queue would look the
    // same as a 65 in the other.
    seen.push_back(-100);
    for (int32_t c; (c = r.Ime()->Query(3, 0)) != 0;)
        seen.push_back(c);
    return seen;
}

TEST(InputRecorder, AReplayShowsTheReadersWhatTheDevicesReported) {
    FakeDevice keyboard, mouse, ime;
    TempDir dir;
    ZRecordingWriter writer;
    std::string reason;
    ASSERT_TRUE(writer.Open(dir.File("r.rec").c_str(), "b", 60, 9, reason));
    ZInputRecorder live(&keyboard, &mouse, &ime, &writer);
    // Update by update: what the devices report at its start.
    struct Step {
        std::vector<int32_t> keysDown;
        int32_t dx, dy, button0;
        std::vector<int32_t> typed, imeTyped;
        int32_t composing;
    };
    const std::vector<Step> steps = {
        {{87}, 0, 0, 0, {}, {}, 0},
        {{87, 65}, -417, 583, 1, {65, 13}, {0xB0A1, 'x'}, 0xC7B0},
        {{}, 3, 0, 0, {27}, {}, 0},
    };
    std::vector<std::vector<int32_t>> liveSeen;
    for (const Step& s : steps) {
        std::fill(std::begin(keyboard.down), std::end(keyboard.down), 0);
        for (int32_t k : s.keysDown)
            keyboard.down[k] = 1;
        mouse.dx = s.dx;
        mouse.dy = s.dy;
        mouse.buttons[0] = s.button0;
        keyboard.queue = s.typed;
        ime.queue = s.imeTyped;
        ime.composing = s.composing;
        live.Update(1000);
        liveSeen.push_back(Seen(live));
    }
    EXPECT_EQ(keyboard.polls, 3);
    EXPECT_EQ(mouse.polls, 3);
    EXPECT_EQ(ime.polls, 0) << "the input method is not polled";
    EXPECT_EQ(liveSeen[1][3], 1) << "W is down";
    EXPECT_EQ(liveSeen[1][7], -417);
    ASSERT_TRUE(writer.Close());

    ZRecording recording;
    ASSERT_TRUE(ZLoadRecording(dir.File("r.rec").c_str(), "b", recording, reason)) << reason;
    ASSERT_EQ(recording.updates.size(), steps.size());
    ZInputRecorder replay(&recording.updates);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_FALSE(replay.Finished());
        // The live run passed 1000 here and the replay passes 0, yet the answers have to match:
        // they come from the frames, not from the time argument.
        replay.Update(0);
        EXPECT_EQ(Seen(replay), liveSeen[i]) << "update " << i + 1;
    }
    EXPECT_TRUE(replay.Finished());
    replay.Update(0);
    // The last recorded step moved the mouse by 3, so 0 shows that the replay does not go on
    // repeating its final frame.
    EXPECT_EQ(replay.Mouse()->Query(0, 1), 0) << "nothing is pressed after the end";
}

TEST(InputRecorder, UnreadTextWaitsAndAResetDropsIt) {
    std::vector<ZInputFrame> frames = {Frame({}, 0, 0, 0, {65, 66}, {'a'}),
                                       Frame({}, 0, 0, 0, {67}, {'b'})};
    ZInputRecorder r(&frames);
    r.Update(0);
    // Two updates pass with no reads, so keys 65, 66, 67 and characters 'a', 'b' have queued up.
    // One read takes 65; the keyboard's Reset drops 66 and 67 but leaves the other queue, which
    // still gives 'a' until its own Reset drops 'b'.
    r.Update(0);
    EXPECT_EQ(r.Keyboard()->Query(3, 0), 65) << "the first update's keys wait in the queue";
    r.Keyboard()->Reset();
    EXPECT_EQ(r.Keyboard()->Query(3, 0), 0);
    EXPECT_EQ(r.Ime()->Query(3, 0), 'a');
    r.Ime()->Reset();
    EXPECT_EQ(r.Ime()->Query(3, 0), 0);
}

TEST(StateLog, TheFirstDifferenceIsNamedByItsUpdate) {
    struct Case {
        const char* a;
        const char* b;
        int64_t first;
    };
    // The expected value is an update number, or -1 when the logs agree. A line that just one log
    // has counts as a difference: three lines against two differ at 3, and an empty log against
    // one line at 1.
    const Case cases[] = {
        {"1 aa\n2 bb\n3 cc\n", "1 aa\n2 bb\n3 cc\n", -1},
        {"1 aa\n2 bb\n3 cc\n", "1 aa\n2 bx\n3 cc\n", 2},
        {"1 aa\n2 bb\n3 cc\n", "1 aa\n2 bb\n", 3},
        {"1 aa\n", "1 aa\n2 bb\n", 2},
        {"", "", -1},
        {"", "1 aa\n", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZFirstDifferentUpdate(c.a, c.b), c.first) << c.a << "|" << c.b;
}

TEST(StateLog, LinesHoldTheUpdateAndTheHash) {
    TempDir dir;
    ZStateLog log;
    std::string reason;
    ASSERT_TRUE(log.Open(dir.File("state.txt").c_str(), reason)) << reason;
    log.Write(1, 0x1234);
    log.Write(2, 0xfedcba9876543210ull);
    ASSERT_TRUE(log.Close());
    // The hash is padded to sixteen hex digits in small letters, so 0x1234 gets twelve zeros in
    // front.
    EXPECT_EQ(ReadFile(dir.File("state.txt")), "1 0000000000001234\n2 fedcba9876543210\n");
    EXPECT_FALSE(log.Open(dir.File("missing/state.txt").c_str(), reason));
}

// A voice ends when the mixer has played it, at the clock's pace; a replay run back to back
// reaches the same update sooner. The hash does not see the difference.
TEST(StateLog, TheSoundManagersPlayingVoicesAreLeftOut) {
    TempDir dir;
    const std::string wave =
        std::string("RIFF") + std::string("\x2c\0\0\0", 4) + "WAVEfmt " +
        std::string("\x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xac\0\0\x02\0\x10\0", 20) + "data" +
        std::string("\x08\0\0\0", 4) + std::string(8, '\x01');
    ASSERT_TRUE(WriteFile(dir.File("door.wav"), wave));
    FakeAudioDevice device;
    ZRenderer scene;
    scene.audio = &device;
    ZWorld world;
    auto* manager = new ZObjSoundManager(&scene);
    world.AddObject(manager, true);
    world.NameObject(manager, "사운드");
    const uint64_t quiet = ZWorldStateHash(world);
    manager->Message("연주", dir.File("door.wav").c_str());
    ASSERT_TRUE(manager->Flags() & kFlagOverlay) << "a voice plays";
    // Playing has set the overlay flag, so the manager's flags differ from the quiet moment; the
    // hash has to leave out that flag as well as the voice.
    EXPECT_EQ(ZWorldStateHash(world), quiet);
    // Plays the part of the mixer reaching the end of the sound. DrawOverlay then finds the
    // buffers stopped, lets the voice go and clears the overlay flag.
    for (auto& [handle, buffer] : device.buffers)
        buffer.playing = false;
    manager->DrawOverlay(nullptr);
    ASSERT_FALSE(manager->Flags() & kFlagOverlay) << "the voice was reaped";
    EXPECT_EQ(ZWorldStateHash(world), quiet);
    // A hash that skipped the manager's flags altogether would pass the two equal checks above and
    // fail here.
    manager->SetFlags(kFlagUpdate, 1);
    EXPECT_NE(ZWorldStateHash(world), quiet) << "its other flags count";
    world.DeleteObject(manager, true);
}

TEST(GameOptions, RecordingOptions) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        const char* errorPart;
    };
    // The refused sets lack a value, record and replay at once, or pair a replay with a network
    // session, and the error must say which. Argument 0 is the program's name, as in main.
    const std::vector<Case> cases = {
        {{"duskhall", "--record", "a.rec", "--state-log", "s.txt"}, true, ""},
        {{"duskhall", "--replay", "a.rec", "--unpaced"}, true, ""},
        {{"duskhall", "--replay"}, false, "needs a value"},
        {{"duskhall", "--record", "a", "--replay", "b"}, false, "exclude each other"},
        {{"duskhall", "--replay", "a", "--host"}, false, "network session"},
    };
    for (const Case& c : cases) {
        ZGameOptions o;
        std::string error;
        EXPECT_EQ(ZParseGameOptions(static_cast<int>(c.args.size()), c.args.data(), o, error), c.ok)
            << c.args[1];
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    ZGameOptions o;
    std::string error;
    const char* args[] = {"duskhall", "--replay", "walk.rec", "--state-log", "s", "--unpaced"};
    ASSERT_TRUE(ZParseGameOptions(6, args, o, error));
    EXPECT_EQ(o.replay, "walk.rec");
    EXPECT_EQ(o.stateLog, "s");
    EXPECT_TRUE(o.unpaced);
    EXPECT_NE(std::string(ZGameUsage()).find("--replay FILE"), std::string::npos);
}

} // namespace
} // namespace dusk::test
