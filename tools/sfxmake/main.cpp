// sfxmake: the game's sound effects and music, synthesised from a text description.
//   sfxmake DESCRIPTION.txt OUT_FOLDER
// Every [sound NAME] of the description becomes OUT_FOLDER/NAME, a 16-bit mono PCM WAVE file;
// names are written in UTF-8 in the description and as the CP949 bytes the game opens on disk.
// A file whose bytes would not change is left alone, so that what depends on it is not remade.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/ZSoundFiles.h"
#include "foundation/ZFile.h"
#include "platform/ZCodePage.h"
#include "platform/ZReplaceFile.h"
#include "tools/mkpet/PetDescription.h"
#include "tools/sfxmake/SoundDescription.h"
#include "tools/sfxmake/SoundSynth.h"

namespace {

constexpr size_t kMaxNameBytes = 1024;

bool SameBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    std::vector<uint8_t> old(bytes.size() + 1);
    const size_t got = std::fread(old.data(), 1, old.size(), f);
    std::fclose(f);
    return got == bytes.size() && std::equal(bytes.begin(), bytes.end(), old.begin());
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C");
    if (argc != 3) {
        std::fprintf(stderr, "usage: sfxmake DESCRIPTION.txt OUT_FOLDER\n");
        return 2;
    }
    const auto began = std::chrono::steady_clock::now();
    std::vector<mkpet::Section> sections;
    std::vector<sfxmake::Sound> sounds;
    std::string error;
    if (!mkpet::ReadDescription(argv[1], sections, error) ||
        !sfxmake::BuildSounds(sections, sounds, error)) {
        std::fprintf(stderr, "sfxmake: %s\n", error.c_str());
        return 1;
    }
    const std::string folder = argv[2];
    double seconds = 0;
    int written = 0;
    for (const sfxmake::Sound& sound : sounds) {
        const std::vector<int16_t> samples = sfxmake::Render(sound);
        ZWaveFormat format;
        format.formatTag = 1;
        format.channels = 1;
        format.samplesPerSec = static_cast<uint32_t>(sound.rate);
        format.bitsPerSample = 16;
        format.blockAlign = 2;
        format.avgBytesPerSec = format.samplesPerSec * 2;
        const std::vector<uint8_t> bytes =
            ZWaveFileBytes(format, reinterpret_cast<const uint8_t*>(samples.data()),
                           static_cast<uint32_t>(samples.size() * 2));
        char name[kMaxNameBytes];
        ZUtf8ToCp949(sound.name.c_str(), name, sizeof name);
        const std::string path = folder + "/" + name;
        seconds += static_cast<double>(samples.size()) / sound.rate;
        if (SameBytes(path, bytes))
            continue;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        std::string reason;
        if (!ZReplaceFile(path, bytes.data(), bytes.size(), &reason)) {
            std::fprintf(stderr, "sfxmake: %s: writing %s failed: %s\n", sound.where.c_str(),
                         sound.name.c_str(), reason.c_str());
            return 1;
        }
        ++written;
    }
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("sfxmake: %s: %zu sounds (%d written), %.1f s of sound made in %.3f s\n", argv[1],
                sounds.size(), written, seconds, took);
    return 0;
}
