// Sound descriptions of the sound generator: reading, and for short ones the rendering.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkpet/PetDescription.h"
#include "tools/sfxmake/SoundDescription.h"
#include "tools/sfxmake/SoundSynth.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<mkpet::Section> sections;
    std::vector<sfxmake::Sound> sounds;
    std::string error;
    // Includes name files: a fuzzed description reads none.
    if (text.find("include") != std::string::npos)
        return 0;
    if (!mkpet::ParseDescription(text, "fuzz.txt", sections, error) ||
        !sfxmake::BuildSounds(sections, sounds, error)) {
        if (error.empty())
            __builtin_trap(); // a refusal always says why
        return 0;
    }
    // Rendering is bounded by the length limits but slow near them; short sounds cover the code.
    double work = 0;
    for (const sfxmake::Sound& s : sounds) {
        double soundings = 0;
        for (const sfxmake::Layer& l : s.layers)
            soundings +=
                l.repeat * (l.notes.empty() ? 1.0 : static_cast<double>(l.notes.size())) * l.length;
        work += soundings + sfxmake::Seconds(s);
    }
    if (work > 2.0)
        return 0;
    for (const sfxmake::Sound& s : sounds)
        (void)sfxmake::Render(s);
    return 0;
}
