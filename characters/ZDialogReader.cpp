/*
 * Turns the dialogue text into a list of entries looked up by key, each with a curve for the
 * mouth. Load hands the file's bytes to Read, which walks them word by word, gathers fields in one
 * working entry and stores it when the next "#" word arrives; the curve is built at that moment
 * from the time and flag lists gathered so far. A failed Load or Read leaves no entries. Both
 * empty the list, so pointers from Find or At do not outlive the next call.
 */
#include "characters/ZDialogReader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/ZFile.h"
#include "foundation/ZText.h"

namespace {

bool IsBlank(unsigned char c) {
    return c <= 32;
}

// Walks the file's bytes word by word, and from a field word to its quoted value.
class WordWalk {
  public:
    WordWalk(const char* text, size_t size) : p(text), end(text + size) {}

    // The next word, or false at the end of the text.
    bool Next(const char*& word, size_t& length) {
        while (p < end && IsBlank(static_cast<unsigned char>(*p)))
            ++p;
        if (p >= end)
            return false;
        word = p;
        while (p < end && !IsBlank(static_cast<unsigned char>(*p)))
            ++p;
        length = static_cast<size_t>(p - word);
        return true;
    }
    // The text between the next double quote and the one after it; false when they do not close.
    bool Quoted(const char*& value, size_t& length) {
        // The search may pass other words on its way to the quote. The value is then stepped over
        // whole, so a "#" or a field word inside the quotes is not taken for a word of the file.
        const char* open =
            static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
        if (!open)
            return false;
        const char* close = static_cast<const char*>(
            std::memchr(open + 1, '"', static_cast<size_t>(end - open - 1)));
        if (!close)
            return false;
        value = open + 1;
        length = static_cast<size_t>(close - open - 1);
        p = close + 1;
        return true;
    }

  private:
    const char* p;
    const char* end;
};

bool WordIs(const char* word, size_t length, const char* field) {
    // The word is not terminated, so the lengths are compared first and memcmp stays inside both
    // texts.
    return std::strlen(field) == length && std::memcmp(word, field, length) == 0;
}

// A value as a terminated text of at most capacity - 1 bytes, cut on a character boundary.
void TakeValue(char* out, size_t capacity, const char* value, size_t length) {
    // A NUL inside the value ends it.
    const char* nul = static_cast<const char*>(std::memchr(value, 0, length));
    if (nul)
        length = static_cast<size_t>(nul - value);
    ZCopyText(out, capacity, value, length);
}

} // namespace

// Points (0, 0), (0.5, 1) and (1, 0) give 0.5 at t = 0.25. Where several points share a time, the
// last of them is the left neighbour, since the search passes all times up to and including t.
float ZDialogEntry::MouthAt(float t) const {
    // The negated test also turns a NaN time away. At the last point's own time the result is
    // already 0.
    if (curve.empty() || !(t >= curve.front().time) || t >= curve.back().time)
        return 0.0f;
    // The first point later than t.
    auto after = std::upper_bound(curve.begin(), curve.end(), t,
                                  [](float v, const Point& p) { return v < p.time; });
    if (after == curve.begin() || after == curve.end())
        return 0.0f;
    const Point& b = *after;
    const Point& a = *(after - 1);
    const float span = b.time - a.time;
    if (!(span > 0.0f))
        return b.value;
    return a.value + (b.value - a.value) * (t - a.time) / span;
}

void ZDialogReader::BuildCurve(const char* times, const char* flags,
                               std::vector<ZDialogEntry::Point>& out) {
    out.clear();
    std::vector<float> t;
    const char* p = times ? times : "";
    while (t.size() < kMaxPoints) {
        char* stop = nullptr;
        const float v = std::strtof(p, &stop);
        // The list stops at the first word that is no time, or one that goes back.
        if (stop == p || !std::isfinite(v) || v < 0.0f || v > kMaxTime ||
            (!t.empty() && v < t.back()))
            break;
        t.push_back(v);
        p = stop;
    }
    if (t.empty())
        return;
    const bool leading = t.front() > 0.0f;
    // Starts the curve shut at time 0, so that the mouth opens gradually up to the first listed
    // time. This point comes on top of kMaxPoints.
    if (leading)
        out.push_back({0.0f, 0.0f});
    const bool hasFlags = flags && flags[0];
    const char* f = hasFlags ? flags : "";
    for (float time : t) {
        float value;
        if (hasFlags) {
            char* stop = nullptr;
            const long n = std::strtol(f, &stop, 10);
            // Once the flags run out or a word is no number, strtol leaves stop at f, so this
            // point and all later ones get 0.
            value = stop == f ? 0.0f : static_cast<float>(std::clamp(n, -1000L, 1000L));
            f = stop;
        } else {
            // Odd places in the curve are open, even ones shut. A leading point takes place 0, so
            // the first listed time opens the mouth; a list that begins at 0 has it shut there.
            value = (out.size() % 2) ? 1.0f : 0.0f;
        }
        out.push_back({time, value});
    }
    // Goes forward, so each point is held against its already limited neighbour: times "0.1 0.3"
    // without flags give 1 at 0.1, cut to 4.5 * 0.1 = 0.45, then 0 at 0.3. Points at the same time
    // end with the same value, as the reach is 0.
    for (size_t i = 1; i < out.size(); ++i) {
        const float reach = kMaxSlope * (out[i].time - out[i - 1].time);
        out[i].value = std::clamp(out[i].value, out[i - 1].value - reach, out[i - 1].value + reach);
    }
}

int32_t ZDialogReader::Read(const char* text, size_t size, std::string* error) {
    entries.clear();
    auto refuse = [&](const char* why) {
        entries.clear();
        if (error)
            *error = why;
        return 1;
    };
    // A null text is walked as an empty one, which is then refused for want of "#end".
    WordWalk walk(text ? text : "", text ? size : 0);
    ZDialogEntry current;
    bool open = false, given = false, ended = false;
    char times[kValueBytes] = {}, flags[kFlagBytes] = {};
    // Runs at every "#" word, the first included, so having no entry open or no field given counts
    // as success. A repeated key overwrites the earlier entry in its old place, which works even
    // when the list is full.
    auto store = [&]() {
        if (!open || !given)
            return true;
        BuildCurve(times, flags, current.curve);
        for (ZDialogEntry& e : entries)
            if (std::strcmp(e.key, current.key) == 0) {
                e = current;
                return true;
            }
        if (entries.size() >= kMaxEntries)
            return false;
        entries.push_back(current);
        return true;
    };
    const char* word = nullptr;
    size_t length = 0;
    while (walk.Next(word, length)) {
        if (word[0] == '#') {
            if (!store())
                return refuse("more entries than the reader keeps");
            if (length == 4 && ZEqualsNoCase(word + 1, "end", 3)) {
                ended = true;
                break;
            }
            current = ZDialogEntry{};
            TakeValue(current.key, sizeof current.key, word + 1, length - 1);
            times[0] = flags[0] = 0;
            open = true;
            given = false;
            continue;
        }
        char* target = nullptr;
        size_t capacity = 0;
        if (WordIs(word, length, "wavename"))
            target = current.voice, capacity = sizeof current.voice;
        else if (WordIs(word, length, "text"))
            target = current.caption, capacity = sizeof current.caption;
        else if (WordIs(word, length, "timechart"))
            target = times, capacity = sizeof times;
        else if (WordIs(word, length, "flag"))
            target = flags, capacity = sizeof flags;
        else if (WordIs(word, length, "facename"))
            target = current.face, capacity = sizeof current.face;
        else
            continue; // a word the file format does not know
        const char* value = nullptr;
        size_t n = 0;
        if (!walk.Quoted(value, n))
            return refuse("a value whose quotes do not close");
        // Stripped before the copy, so the bound applies to the file name alone: "a/b/hello.wav"
        // becomes "hello.wav".
        if (target == current.voice) {
            // Only the file name: the folder is the game's own.
            for (size_t i = n; i > 0; --i)
                if (value[i - 1] == '/' || value[i - 1] == '\\') {
                    value += i;
                    n -= i;
                    break;
                }
        }
        TakeValue(target, capacity, value, n);
        // Cuts at the last space: "smile 2" is kept as "smile", and a name without a space stays
        // whole.
        if (target == current.face)
            if (char* space = std::strrchr(current.face, ' '))
                *space = 0;
        // Fields before the first header must still close their quotes, but they are never stored.
        if (open)
            given = true;
    }
    if (!ended)
        return refuse("no \"#end\"");
    return 0;
}

int32_t ZDialogReader::Load(const char* path) {
    std::vector<uint8_t> bytes;
    if (ZReadWholeFile(path, kMaxFileBytes, bytes) != ZWholeFile::Read) {
        entries.clear();
        return 1;
    }
    std::string why;
    // Read has emptied the list itself when it refuses, so only the report is left to do here.
    if (Read(reinterpret_cast<const char*>(bytes.data()), bytes.size(), &why) != 0) {
        std::fprintf(stderr, "dialog: %s refused: %s\n", path, why.c_str());
        return 1;
    }
    return 0;
}

const ZDialogEntry* ZDialogReader::Find(const char* key) const {
    if (!key)
        return nullptr;
    // Keys are kept cut to their bound, so the asked key is cut the same way.
    char cut[ZDialogEntry::kKeyBytes];
    ZCopyText(cut, sizeof cut, key);
    for (const ZDialogEntry& e : entries)
        if (std::strcmp(e.key, cut) == 0)
            return &e;
    return nullptr;
}
