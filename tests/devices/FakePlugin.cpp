// A plug-in for the device manager's tests, built twice with different tags. Its devices are
// named after their descriptor; a Create parameter "fail:<tag>,<tag>" makes those descriptors
// fail, so tests can walk the fall-through.
#include <cstring>
#include <string>
#include <vector>

#include "devices/ZDevice.h"

#ifndef FAKE_TAG
#error FAKE_TAG names the build of the fake plug-in
#endif

namespace {

// Constructing g_setup fills three lists of descriptors according to the build's tag, and the
// exported enumerators hand them out by index until they answer null. A descriptor's Create either
// refuses, when the parameter names its tag, or makes a device that carries that tag as its own
// name. Devices count themselves in and out of this counter. It has internal linkage, so two
// loaded builds keep separate counts.
int g_liveDevices = 0;

bool Fails(const char* text, const std::string& tag) {
    if (!text || std::strncmp(text, "fail:", 5) != 0)
        return false;
    // Commas at both ends let one search match whole tags only: "fail:A1,A2" becomes ",A1,A2,",
    // which holds ",A2," but not ",A,". Spaces are not trimmed.
    std::string list = std::string(",") + (text + 5) + ",";
    return list.find("," + tag + ",") != std::string::npos;
}

template <typename Base> class FakeDevice : public Base {
  public:
    FakeDevice(std::string tag, ZWindowHandle window) : tag(std::move(tag)), window(window) {
        ++g_liveDevices;
    }
    ~FakeDevice() override { --g_liveDevices; }
    const char* GetName() override { return tag.c_str(); }
    // Devices report the window they were made for as their single "mode".
    const char* GetModeList() override {
        modes = window ? "window" : "nowindow";
        // This null and the one c_str() adds end the list with an empty string. The text lives in
        // a member so that the pointer outlasts the call; the next call rewrites it.
        modes.push_back('\0');
        return modes.c_str();
    }

  private:
    std::string tag;
    ZWindowHandle window;
    std::string modes;
};

template <typename Base> class FakeDescriptor : public Base {
  public:
    // The size is passed because modes holds nulls inside: built from the pointer alone, the
    // string would stop after "WindowMode".
    FakeDescriptor(const char* name, const char* tag, const char* modes, size_t modesSize)
        : name(name), tag(tag), modes(modes, modesSize) {}
    const char* GetName() override { return name.c_str(); }
    const char* GetModeList() override { return modes.c_str(); }
    Base* Create(const char* text, ZWindowHandle window) override {
        if (Fails(text, tag))
            return nullptr;
        return new FakeDevice<Base>(tag, window);
    }

  private:
    std::string name, tag, modes;
};

using Video = FakeDescriptor<ZVideoDevice>;
using Audio = FakeDescriptor<ZAudioDevice>;
using Input = FakeDescriptor<ZInputDevice>;

constexpr char VideoModes[] = "WindowMode\0w640 h480 b16\0";
constexpr char NoModes[] = "";
constexpr char InputModes[] = "Keyboard\0Mouse\0";

template <typename T> struct List {
    std::vector<T*> items;
    ~List() {
        for (T* t : items)
            delete t;
    }
    T* At(int32_t i) {
        // Null for an index outside the list ends a walk that counts up from 0; an empty list
        // gives null at once.
        return i >= 0 && static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)]
                                                               : nullptr;
    }
};

List<ZVideoDevice> g_video;
List<ZAudioDevice> g_audio;
List<ZInputDevice> g_input;

struct Setup {
    Setup() {
        const std::string t = FAKE_TAG;
        g_video.items.push_back(
            new Video("FakeVideo", (t + "-video").c_str(), VideoModes, sizeof VideoModes));
        if (t == "B") {
            // Long names, to fill the shared name buffer; the last short one still fits.
            for (int i = 0; i < 8; ++i) {
                // Each name is 8 + 1 + 53 = 62 characters, 63 bytes with its null, so seven take
                // 441 bytes and eight take 504.
                std::string name =
                    "LongName" + std::string(1, static_cast<char>('0' + i)) + std::string(53, 'x');
                g_video.items.push_back(new Video(name.c_str(), "long", NoModes, 1));
            }
            g_video.items.push_back(new Video("Short", "short", NoModes, 1));
            g_audio.items.push_back(new Audio("DirectSound", "B1", NoModes, 1));
        } else {
            // Two names that differ only in case, so a lookup that ignores case meets A1 first and
            // A2 when A1 refuses.
            g_audio.items.push_back(new Audio("DirectSound", "A1", NoModes, 1));
            g_audio.items.push_back(new Audio("directsound", "A2", NoModes, 1));
            g_input.items.push_back(
                new Input("DirectInput", "A-input", InputModes, sizeof InputModes));
        }
    }
};

// Must stay below the three lists: globals of one source file are constructed in order, and this
// constructor pushes into them.
Setup g_setup;

} // namespace

extern "C" {
__attribute__((visibility("default"))) ZVideoDevice* ZEnumVideoDevices(int32_t i) {
    return g_video.At(i);
}
__attribute__((visibility("default"))) ZAudioDevice* ZEnumAudioDevices(int32_t i) {
    return g_audio.At(i);
}
#if FAKE_HAS_INPUT
__attribute__((visibility("default"))) ZInputDevice* ZEnumInputDevices(int32_t i) {
    return g_input.At(i);
}
#endif
// How many devices of this library are alive.
__attribute__((visibility("default"))) int FakeLiveDevices() {
    return g_liveDevices;
}
}
