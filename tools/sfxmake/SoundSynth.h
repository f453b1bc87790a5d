#pragma once

#include <cstdint>
#include <vector>

#include "tools/sfxmake/SoundDescription.h"

namespace sfxmake {

// Renders a sound to 16-bit mono samples at its rate. The same sound always renders to the same
// samples: noise comes from the sound's own seed.
std::vector<int16_t> Render(const Sound& sound);

// The length in seconds that Render produces.
double Seconds(const Sound& sound);

} // namespace sfxmake
