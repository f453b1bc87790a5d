#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How far and how wide the guard notices, in the engine's units (turn units, world units,
// seconds), read from one section of "data/misc/guard.txt". A key the section lacks, or one
// whose value is no sensible number, keeps its default.
struct ZGuardTuning {
    static constexpr float kUnitsPerDegree = 364.0889f;
    static constexpr float kUnitsPerMetre = 32.0f;
    static constexpr size_t kMaxFileBytes = 256 * 1024;

    float patrolAngle = 120 * kUnitsPerDegree;
    float patrolDistance = 20 * kUnitsPerMetre;
    float alertDistance = 15 * kUnitsPerMetre;
    float alertAngle = 60 * kUnitsPerDegree;
    float alertAngle2 = 5 * kUnitsPerDegree;
    float alertDistance2 = 5 * kUnitsPerMetre;
    float alertDistance3 = 20 * kUnitsPerMetre; // hearing running steps
    float chaseDistance = 10 * kUnitsPerMetre;
    float chaseTime = 10.0f;

    // Reads the section named section from the file's text; returns how many keys were found.
    // Lines about values that were refused go to warnings when given.
    int32_t Read(const char* text, size_t size, const char* section,
                 std::string* warnings = nullptr);
    // Reads the file through the file layer; a missing file changes nothing and gives 0.
    int32_t Load(const char* path, const char* section);
};
