#pragma once

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devices/ZDevice.h"
#include "tests/support/TestSupport.h"

namespace dusk::test {

// Runs the audio device of the built plug-in with the mixer writing its output to a WAVE file,
// so that tests can check what would have been heard.
class AudioTestOutput {
  public:
    AudioTestOutput() {
        wavePath = dir.File("out.wav");
        std::string conf =
            "[general]\ndrivers = wave\nfrequency = 44100\nchannels = stereo\nsample-type = int16\n"
            "hrtf = false\n[wave]\nfile = " +
            wavePath + "\n";
        WriteFile(dir.File("alsoft.conf"), conf);
        // The mixer reads its configuration once per process, on first use.
        setenv("ALSOFT_CONF", dir.File("alsoft.conf").c_str(), 1);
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
    TempDir dir;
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
