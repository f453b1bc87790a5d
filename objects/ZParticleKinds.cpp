/*
 * Turns a text table of particle kinds into clamped records and serves them by index or name. Load
 * reads the bytes and passes them to Parse, which pulls words through WordReader and keeps the
 * kinds that are complete. Shared builds one table on first use and holds it until ResetShared. A
 * failed read leaves the table empty, so check Count() before using At(), which does no bounds
 * check.
 */
#include "objects/ZParticleKinds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/ZFile.h"
#include "foundation/ZText.h"

namespace {

// Whitespace-separated words of a bounded text; a word longer than its buffer is cut.
class WordReader {
  public:
    WordReader(const char* text, size_t size) : at(text), end(text + size) {}

    // False at the end of the data.
    bool Next(char* word, size_t capacity) {
        // The unsigned cast keeps bytes above 0x7F as parts of words; as signed characters they
        // would compare as blanks. Line breaks count as blanks too, so fields are told apart by
        // position alone.
        while (at < end && (uint8_t(*at) <= ' '))
            ++at;
        if (at >= end || !*at)
            return false;
        const char* start = at;
        while (at < end && *at && uint8_t(*at) > ' ')
            ++at;
        // The position is already past the whole word here, so the tail of a cut word is not read
        // as the next one.
        ZCopyText(word, capacity, start, size_t(at - start));
        return true;
    }

  private:
    const char* at;
    const char* end;
};

// False means only that the words ran out: a word that is no number yields 0 and true. The clamp
// comes before the narrowing, so 99999999999 becomes 1000000000 instead of wrapping.
bool ReadInt(WordReader& r, int32_t& out) {
    char word[32];
    if (!r.Next(word, sizeof word))
        return false;
    const long v = std::strtol(word, nullptr, 10);
    out = int32_t(std::clamp<long>(v, -1000000000L, 1000000000L));
    return true;
}

bool ReadFloat(WordReader& r, float& out) {
    char word[64];
    if (!r.Next(word, sizeof word))
        return false;
    const double v = std::strtod(word, nullptr);
    const double limit = ZParticleKinds::kLargestValue;
    // Infinity would pass through as the limit with its sign, so "1e999" gives 100000, while "nan"
    // gives 0.
    out = std::isfinite(v) ? float(std::clamp(v, -limit, limit))
                           : (std::isnan(v) ? 0.0f : float(v > 0 ? limit : -limit));
    return true;
}

std::unique_ptr<ZParticleKinds>& SharedTable() {
    static std::unique_ptr<ZParticleKinds> table;
    return table;
}

} // namespace

bool ZParticleKinds::Parse(const char* text, size_t size, std::string* reason) {
    kinds.clear();
    if (!text) {
        if (reason)
            *reason = "no text";
        return false;
    }
    WordReader r(text, size);
    int32_t count = 0;
    if (!ReadInt(r, count) || count <= 0) {
        if (reason)
            *reason = "the table does not start with a count of kinds";
        return false;
    }
    count = std::min(count, kMaxKinds);
    for (int32_t i = 0; i < count; ++i) {
        ZParticleKind k;
        char name[256];
        if (!r.Next(name, sizeof name))
            break;
        ZCopyText(k.name, sizeof k.name, name);
        // Each kind is 26 words: name, capacity, 23 values, blend. Once a read fails, the
        // remaining ones are skipped and the kind is dropped.
        bool whole = ReadInt(r, k.capacity);
        for (int32_t v = 0; whole && v < ZParticleKind::kValues; ++v)
            whole = ReadFloat(r, k.values[v]);
        whole = whole && ReadInt(r, k.blend);
        if (!whole)
            break; // cut off by the end of the data
        k.capacity = std::clamp(k.capacity, 1, kMaxParticles);
        k.blend = k.blend == 1 ? 1 : 0;
        kinds.push_back(k);
    }
    if (kinds.empty()) {
        if (reason)
            *reason = "no whole kind in the table";
        return false;
    }
    return true;
}

bool ZParticleKinds::Load(const char* path, std::string* reason) {
    std::vector<uint8_t> bytes;
    const ZWholeFile got = ZReadWholeFile(path, kMaxFileBytes, bytes);
    if (got != ZWholeFile::Read) {
        kinds.clear();
        if (reason)
            *reason = got == ZWholeFile::TooLarge ? "the file is too large" : "the file is missing";
        return false;
    }
    return Parse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), reason);
}

// The first of several equal names wins. Index 0 is also the answer for an empty table, where it
// names no element.
int32_t ZParticleKinds::Find(const char* name) const {
    if (!name)
        return 0;
    for (size_t i = 0; i < kinds.size(); ++i)
        if (ZEqualsNoCase(kinds[i].name, name))
            return int32_t(i);
    return 0;
}

const ZParticleKinds& ZParticleKinds::Shared() {
    std::unique_ptr<ZParticleKinds>& table = SharedTable();
    if (!table) {
        // The table is stored before loading, so a missing file is reported once and not tried
        // again on each call. References handed out end with ResetShared.
        table = std::make_unique<ZParticleKinds>();
        std::string reason;
        if (!table->Load(kFile, &reason))
            std::fprintf(stderr, "particles: %s: %s; every emitter uses the default kind\n", kFile,
                         reason.c_str());
    }
    return *table;
}

void ZParticleKinds::ResetShared() {
    SharedTable().reset();
}

const ZParticleKind& ZParticleKinds::Fallback() {
    static const ZParticleKind kind = [] {
        ZParticleKind k;
        ZCopyText(k.name, sizeof k.name, "default");
        k.capacity = 200;
        // Values not set here stay 0. At 50 particles a second living 2 seconds, about 100 are
        // alive, within the capacity of 200, and alpha falls from 1 to 0 just as life ends.
        float* v = k.values;
        v[ZParticleKind::kRed] = v[ZParticleKind::kGreen] = v[ZParticleKind::kBlue] = 0.8f;
        v[ZParticleKind::kAlpha] = 1.0f;
        v[ZParticleKind::kAlphaRate] = -0.5f;
        v[ZParticleKind::kSize] = 2.0f;
        v[ZParticleKind::kLife] = 2.0f;
        v[ZParticleKind::kSpeed] = 10.0f;
        v[ZParticleKind::kSpread] = 0.3f;
        v[ZParticleKind::kRate] = 50.0f;
        return k;
    }();
    return kind;
}
