#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/mkpet/PetDescription.h"

namespace sfxmake {

enum class Wave { Sine, Triangle, Square, Saw, Noise };

// A two-pole filter whose corner may sweep from `from` to `to` across the layer.
struct Filter {
    enum Kind { None, LowPass, HighPass, BandPass } kind = None;
    double from = 0, to = 0, q = 0.7071;
};

// One voice of a sound: an oscillator or noise with its envelope and filter, sounding once per
// note (or once) and repeated `repeat` times `interval` seconds apart.
struct Layer {
    Wave wave = Wave::Sine;
    double at = 0, length = 0.1;
    double freqFrom = 440, freqTo = 440; // exponential sweep across the layer
    double gain = 1;
    double attack = 0.002, decay = 0, release = 0.005;
    Filter filter;
    double vibratoRate = 0, vibratoDepth = 0; // depth as a fraction of the frequency
    double tremoloRate = 0, tremoloDepth = 0; // depth 0..1
    std::vector<double> notes;                // frequencies; 0 is a rest; empty: freq alone
    double step = 0;                          // seconds from one note to the next
    int32_t repeat = 1;
    double interval = 0, repeatGain = 1;
};

struct Sound {
    std::string name; // the file name below the output folder, UTF-8 as written
    std::string where;
    int32_t rate = 22050;
    double length = 0;    // 0: up to the end of the last layer
    double peak = 0.8;    // the loudest sample, as a fraction of full scale; 0 leaves it
    double echoDelay = 0; // seconds; 0 for none
    double echoFeedback = 0;
    uint32_t seed = 0;
    std::vector<Layer> layers;
};

// Limits that keep one description from asking for more than a game's sound.
constexpr double kMaxSeconds = 600;
constexpr int32_t kMaxLayers = 64;
constexpr int32_t kMaxRepeats = 1000;
constexpr int32_t kMaxNotes = 4096;
constexpr size_t kMaxSounds = 4096;

// Turns the sections of a description into sounds. "[vary NAME]" sections list the values of a
// placeholder: each line "VALUE = KEY NUMBER ..." sets {NAME} to VALUE and {KEY} to NUMBER. A
// "[sound FILE]" section whose FILE holds placeholders is made once for every combination of
// their values, with every {KEY} of its lines replaced. Numbers may be products and sums
// ("{tone}*1.5+20"). False with "FILE:LINE: reason".
bool BuildSounds(const std::vector<mkpet::Section>& sections, std::vector<Sound>& out,
                 std::string& error);

// Reads a number or a sum of products of numbers; false when the text is anything else.
bool ReadNumber(const std::string& text, double& value);

} // namespace sfxmake
