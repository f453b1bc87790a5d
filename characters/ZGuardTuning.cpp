/*
 * Fills the guard's distances, angles and chase time from one bracketed section of a text file.
 * Load fetches the bytes and hands them to Read, which strips the comments, cuts out the section
 * and looks up each key of a fixed table in it. A value that passes its range check is scaled to
 * engine units and stored. Other fields keep what they held, so a second Read lays its values over
 * the first.
 */
#include "characters/ZGuardTuning.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/ZFile.h"

namespace {

// The member pointer lets one loop in Read fill floats of different names; a new setting needs a
// field and a row in kKeys.
struct Key {
    const char* name;
    float ZGuardTuning::*field;
    float unit;
    float most; // the largest sensible value in the file's unit
};

const Key kKeys[] = {
    {"PATROL_ANGLE", &ZGuardTuning::patrolAngle, ZGuardTuning::kUnitsPerDegree, 360},
    {"PATROL_DISTANCE", &ZGuardTuning::patrolDistance, ZGuardTuning::kUnitsPerMetre, 1000},
    {"ALERT_DISTANCE", &ZGuardTuning::alertDistance, ZGuardTuning::kUnitsPerMetre, 1000},
    {"ALERT_ANGLE", &ZGuardTuning::alertAngle, ZGuardTuning::kUnitsPerDegree, 360},
    {"ALERT_ANGLE2", &ZGuardTuning::alertAngle2, ZGuardTuning::kUnitsPerDegree, 360},
    {"ALERT_DISTANCE2", &ZGuardTuning::alertDistance2, ZGuardTuning::kUnitsPerMetre, 1000},
    {"ALERT_DISTANCE3", &ZGuardTuning::alertDistance3, ZGuardTuning::kUnitsPerMetre, 1000},
    {"CHASE_DISTANCE", &ZGuardTuning::chaseDistance, ZGuardTuning::kUnitsPerMetre, 1000},
    {"CHASE_TIME", &ZGuardTuning::chaseTime, 1.0f, 3600},
};

// The file without its comments: ";" runs to the end of the line. NULs end nothing here, they
// are only bytes that match no key.
std::string WithoutComments(const char* text, size_t size) {
    std::string out;
    out.reserve(size);
    bool comment = false;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\n')
            comment = false;
        else if (c == ';')
            comment = true;
        // The flag is cleared on the newline before this test, so line ends survive. A NUL becomes
        // a space because strtof later reads the text as a C string.
        if (!comment)
            out.push_back(c == 0 ? ' ' : c);
    }
    return out;
}

} // namespace

int32_t ZGuardTuning::Read(const char* text, size_t size, const char* section,
                           std::string* warnings) {
    if (!text || !section || !section[0])
        return 0;
    // Comments go before the search, so a header or key behind ";" is not found.
    const std::string body = WithoutComments(text, size);
    const std::string header = std::string("[") + section + "]";
    size_t start = body.find(header);
    if (start == std::string::npos)
        return 0;
    start += header.size();
    // npos is the largest size_t, so without a further "[" the minimum is the end of the text.
    const size_t stop = std::min(body.find('[', start), body.size());
    const std::string part = body.substr(start, stop - start);
    int32_t found = 0;
    for (const Key& k : kKeys) {
        // The first place the key's text stands, even as the start of a longer key.
        const size_t where = part.find(k.name);
        if (where == std::string::npos)
            continue;
        const size_t equals = part.find('=', where);
        if (equals == std::string::npos)
            continue;
        const char* value = part.c_str() + equals + 1;
        char* end = nullptr;
        const float v = std::strtof(value, &end);
        // end == value means strtof found no number. The limit is in the file's unit and itself
        // allowed: a PATROL_ANGLE of 90 passes 360 and is stored as 90 * 364.0889, about 32768.
        if (end == value || !std::isfinite(v) || v < 0.0f || v > k.most) {
            if (warnings) {
                char line[96];
                std::snprintf(line, sizeof line, "guard tuning: %s has no usable value\n", k.name);
                *warnings += line;
            }
            continue;
        }
        this->*k.field = v * k.unit;
        ++found;
    }
    return found;
}

int32_t ZGuardTuning::Load(const char* path, const char* section) {
    std::vector<uint8_t> bytes;
    if (ZReadWholeFile(path, kMaxFileBytes, bytes) != ZWholeFile::Read)
        return 0;
    std::string warnings;
    const int32_t n =
        Read(reinterpret_cast<const char*>(bytes.data()), bytes.size(), section, &warnings);
    if (!warnings.empty())
        std::fputs(warnings.c_str(), stderr);
    return n;
}
