#pragma once

#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/ZDevice.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {

// The mixer reads its configuration once per process, on first use, so one configuration and
// one output file serve every test of the process: each opened device writes the file anew.
inline const std::string& ProcessWavePath() {
    static TempDir dir;
    static const std::string wave = [] {
        std::string path = dir.File("out.wav");
        std::string conf =
            "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n"
            "hrtf = false\n[wave]\nfile = " +
            path + "\n";
        WriteFile(dir.File("alsoft.conf"), conf);
        setenv("ALSOFT_CONF", dir.File("alsoft.conf").c_str(), 1);
        return path;
    }();
    return wave;
}

// Runs the audio device of the built plug-in with the mixer writing its output to a WAVE file,
// so that tests can check what would have been heard.
class AudioTestOutput {
  public:
    static constexpr int kRate = 44100;
    static constexpr size_t kFrameBytes = 4; // stereo, 16 bits

    AudioTestOutput() : wavePath(ProcessWavePath()) {
        // A device that fails to open must not leave the previous test's output to be read.
        std::remove(wavePath.c_str());
        library = dlopen((BinDir() + "/libgrelmark.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return;
        auto enumerate = reinterpret_cast<ZEnumAudioDevicesFn>(dlsym(library, "ZEnumAudioDevices"));
        if (enumerate)
            descriptor = enumerate(0);
    }

    ~AudioTestOutput() {
        delete device;
        if (library)
            dlclose(library);
    }

    ZAudioDevice* Descriptor() const { return descriptor; }

    ZAudioDevice* Open() {
        if (!device && descriptor)
            device = descriptor->Create("", nullptr);
        return device;
    }

    // Waits until the mixer has written the given stretch of output beyond what it had written at
    // the call: the mixer runs at its own pace, so a test waits on the output, not on the clock.
    // eachPoll runs between the checks (a stream's feeding, as the game's frames would do it).
    bool WaitForOutput(double seconds, const std::function<void()>& eachPoll = {}) {
        const size_t target = OutputBytes() + static_cast<size_t>(seconds * kRate) * kFrameBytes;
        return WaitUntil([&] {
            if (eachPoll)
                eachPoll();
            return OutputBytes() >= target;
        });
    }

    // Closes the device (which finishes the file) and returns the interleaved stereo samples.
    std::vector<int16_t> Finish() {
        delete device;
        device = nullptr;
        std::string bytes = ReadFile(wavePath);
        std::vector<int16_t> samples;
        size_t at = 12;
        while (at + 8 <= bytes.size()) {
            uint32_t size;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
                size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
                samples.resize(n);
                std::memcpy(samples.data(), bytes.data() + at + 8, n * 2);
                break;
            }
            at += 8 + size;
        }
        return samples;
    }

  private:
    size_t OutputBytes() const {
        struct stat st;
        return stat(wavePath.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    }

    std::string wavePath;
    void* library = nullptr;
    ZAudioDevice* descriptor = nullptr;
    ZAudioDevice* device = nullptr;
};

inline double Rms(const std::vector<int16_t>& stereo, int channel, size_t firstFrame,
                  size_t frameCount) {
    double sum = 0;
    size_t n = 0;
    for (size_t f = firstFrame; f < firstFrame + frameCount && 2 * f + 1 < stereo.size(); ++f) {
        double s = stereo[2 * f + static_cast<size_t>(channel)];
        sum += s * s;
        ++n;
    }
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

inline std::vector<int16_t> Sine(int rate, double seconds, double hz, double amplitude) {
    std::vector<int16_t> out(static_cast<size_t>(rate * seconds));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<int16_t>(amplitude *
                                      std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    return out;
}

inline ZWaveFormat MonoFormat(int rate) {
    ZWaveFormat f;
    f.formatTag = 1;
    f.channels = 1;
    f.samplesPerSec = static_cast<uint32_t>(rate);
    f.bitsPerSample = 16;
    f.blockAlign = 2;
    f.avgBytesPerSec = static_cast<uint32_t>(rate * 2);
    return f;
}

} // namespace dusk::test
