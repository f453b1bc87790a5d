#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One kind of particle emission, a line of "data/misc/particle/setparti.ini": its name, the
// largest number of living particles, 23 numbers (start values, ranges and rates of the particle
// fields) and a drawing mode.
struct ZParticleKind {
    static constexpr size_t kNameBytes = 32; // 31 bytes and the terminator
    static constexpr int32_t kValues = 23;

    // What each of the 23 numbers means.
    enum Value {
        kRed,
        kGreen,
        kBlue, // start colour, 0..1
        kRedRate,
        kGreenRate,
        kBlueRate, // change per second
        kAlpha,
        kAlphaRate,
        kSize,
        kSizeRate,
        kGravity,
        kGravityRate, // gravity factor (1: 9.8 units/s^2) and its change
        kLife,
        kLifeRange, // seconds, and the random part added
        kSpeed,
        kSpeedRange, // units per second along the emitter's direction
        kSpread,     // largest angle from the direction, radians
        kRate,       // new particles per second
        kJitterX,
        kJitterY,
        kJitterZ,     // half extents of the box new particles start in
        kColourRange, // random part added to each colour channel
        kSizeRange,   // random part added to the size
    };

    char name[kNameBytes] = {};
    int32_t capacity = 0; // largest number of living particles (1..10000)
    float values[kValues] = {};
    int32_t blend = 0; // 0 additive, 1 alpha blended
};

// The table of particle kinds. Read once from its file and shared by every particle object.
class ZParticleKinds {
  public:
    static constexpr const char* kFile = "data/misc/particle/setparti.ini";
    static constexpr int32_t kMaxKinds = 256;
    static constexpr int32_t kMaxParticles = 10000;
    static constexpr size_t kMaxFileBytes = 1 << 20;
    // Numbers beyond this size are taken as this size, so that a damaged table cannot ask for
    // absurd lifetimes, speeds or rates.
    static constexpr float kLargestValue = 100000.0f;

    // Reads the table from text. The count is bounded and reading stops at the end of the data;
    // a kind cut off by the end is dropped. Returns false (and says why) when not even one kind
    // could be read; the table is then empty.
    bool Parse(const char* text, size_t size, std::string* reason = nullptr);
    bool Load(const char* path, std::string* reason = nullptr);

    int32_t Count() const { return int32_t(kinds.size()); }
    const ZParticleKind& At(int32_t i) const { return kinds[size_t(i)]; }
    // Index of a name, ignoring ASCII case; 0 when unknown.
    int32_t Find(const char* name) const;

    // The table every particle object uses, read from kFile on first use.
    static const ZParticleKinds& Shared();
    // Forgets the shared table so that the next use reads the file again (tests).
    static void ResetShared();

    // The kind used when the table is missing or empty.
    static const ZParticleKind& Fallback();

  private:
    std::vector<ZParticleKind> kinds;
};
