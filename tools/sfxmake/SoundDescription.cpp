/*
 * Turns the parsed sections of a description into Sound records, stopping at the first fault with
 * its place and reason in error. BuildSounds walks the sections in order and keeps the value lists
 * it has met; for a sound it lets Expand pick one value per placeholder, and MakeSound fills the
 * text in and hands it line by line to SoundReader. SoundReader checks each number before the
 * synthesiser relies on it. File names and duplicates are checked last, on the filled-in names.
 * After a failure, out may still hold the sounds made before it.
 */
#include "tools/sfxmake/SoundDescription.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace sfxmake {

namespace {

using Values = std::map<std::string, std::string>;

// One line of a [vary] section: word stands in for the placeholder itself, and keys holds the
// further values that come with that choice.
struct VaryValue {
    std::string word;
    Values keys;
};
using Vary = std::vector<VaryValue>;

// Splits at white space, runs of it counting as one gap. An expression must therefore be written
// without blanks: "2 + 3" becomes three words, of which "+" is no number.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Accepts text only when strtod consumes all of it, so "12x" fails. Infinities, including those
// from overflow, and NaN fail too.
bool ReadPlain(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end && *end == 0 && std::isfinite(value);
}

// "A4", "C#3", "Eb2": equal temperament from A4 = 440 Hz; "-" is a rest (0).
bool ReadNote(const std::string& text, double& hz) {
    if (text == "-") {
        hz = 0;
        return true;
    }
    // A plain number is taken as Hz, with 0 acting as a rest like "-". A negative one is refused
    // here and not tried as a note name.
    if (ReadNumber(text, hz))
        return hz >= 0;
    // Octave numbers change at C, not at A, so semitones are counted from C although the table is
    // indexed from A.
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
    if (text.size() < 2 || text[0] < 'A' || text[0] > 'G')
        return false;
    int semitone = kSemitone[text[0] - 'A'];
    size_t at = 1;
    if (text[at] == '#' || text[at] == 'b') {
        semitone += text[at] == '#' ? 1 : -1;
        ++at;
    }
    // Exactly one octave digit must remain. The length test comes first, so "C#" fails before
    // anything past its end is looked at.
    if (at + 1 != text.size() || text[at] < '0' || text[at] > '8')
        return false;
    const int octave = text[at] - '0';
    // C#3 has semitone 1, so it lies 1 - 9 - 12 = -20 semitones from A4, about 138.6 Hz. Cb4 has
    // semitone -1 and correctly comes out as the B below, 246.9 Hz.
    const int fromA4 = semitone - 9 + 12 * (octave - 4);
    hz = 440.0 * std::pow(2.0, fromA4 / 12.0);
    return true;
}

// Replaces every {KEY} by its value. False, naming the key, when one has no value.
bool Fill(std::string& text, const Values& values, std::string& missing) {
    for (size_t at = text.find('{'); at != std::string::npos; at = text.find('{', at)) {
        const size_t close = text.find('}', at);
        // A brace that is never closed is ordinary text and stays as written.
        if (close == std::string::npos)
            return true;
        const std::string key = text.substr(at + 1, close - at - 1);
        auto it = values.find(key);
        if (it == values.end()) {
            missing = key;
            return false;
        }
        text.replace(at, close - at + 1, it->second);
        // The search resumes behind the inserted value, so braces inside a value are not expanded
        // and a value that contains its own key cannot loop forever.
        at += it->second.size();
    }
    return true;
}

// The placeholders of a name, in order of first appearance.
std::vector<std::string> Placeholders(const std::string& name) {
    std::vector<std::string> out;
    for (size_t at = name.find('{'); at != std::string::npos; at = name.find('{', at + 1)) {
        const size_t close = name.find('}', at);
        if (close == std::string::npos)
            break;
        const std::string key = name.substr(at + 1, close - at - 1);
        bool seen = false;
        // A placeholder used twice in a name is listed once. Otherwise Expand would run through
        // its values twice and make sounds of the same name.
        for (const std::string& k : out)
            seen = seen || k == key;
        if (!seen)
            out.push_back(key);
    }
    return out;
}

// Applies the lines of one section to a Sound, in order. The layers already present are its state:
// until the first "layer" line keys belong to the sound, afterwards to the newest layer. It holds
// references to the sound and the error text, so both must outlive it.
class SoundReader {
  public:
    SoundReader(Sound& sound, std::string& error) : sound(sound), error(error) {}

    bool Entry(const mkpet::Entry& e) {
        where = e.where;
        const std::vector<std::string> w = Words(e.value);
        // "layer" is tested first because it may come at any point. The order of the other lines
        // matters: "length" before it sets the whole sound's length, after it the layer's.
        if (e.key == "layer")
            return NewLayer(e.value);
        if (sound.layers.empty())
            return SoundKey(e.key, w);
        return LayerKey(e.key, w, sound.layers.back());
    }

  private:
    // Returns false in every case, so that a check can report and leave in one statement.
    bool Fail(const std::string& reason) {
        error = where + ": " + reason;
        return false;
    }

    // Reads count numbers (at least min) into out.
    bool Numbers(const std::vector<std::string>& w, size_t min, size_t max, double* out,
                 const std::string& key) {
        // The count is checked before anything is stored, which keeps the writes within out: max
        // must not exceed the size of the caller's array.
        if (w.size() < min || w.size() > max)
            return Fail(key + " takes " + std::to_string(min) +
                        (max > min ? " to " + std::to_string(max) : std::string()) + " numbers");
        for (size_t i = 0; i < w.size(); ++i)
            if (!ReadNumber(w[i], out[i]))
                return Fail(key + ": \"" + w[i] + "\" is not a number");
        return true;
    }

    // Both ends are allowed. A NaN would pass these comparisons, but ReadNumber lets only finite
    // values get this far.
    bool InRange(double v, double lo, double hi, const std::string& key) {
        if (v < lo || v > hi) {
            std::ostringstream s;
            s << key << " must lie in " << lo << ".." << hi;
            return Fail(s.str());
        }
        return true;
    }

    bool NewLayer(const std::string& kind) {
        static const std::pair<const char*, Wave> kWaves[] = {{"sine", Wave::Sine},
                                                              {"triangle", Wave::Triangle},
                                                              {"square", Wave::Square},
                                                              {"saw", Wave::Saw},
                                                              {"noise", Wave::Noise}};
        if (static_cast<int32_t>(sound.layers.size()) >= kMaxLayers)
            return Fail("too many layers");
        for (const auto& [word, wave] : kWaves)
            if (kind == word) {
                // The new layer starts from the defaults of Layer, and as the last element it is
                // the one the following keys change.
                sound.layers.emplace_back();
                sound.layers.back().wave = wave;
                return true;
            }
        return Fail("unknown layer kind \"" + kind + "\" (sine, triangle, square, saw, noise)");
    }

    bool SoundKey(const std::string& key, const std::vector<std::string>& w) {
        double v[2] = {0, 0};
        if (key == "rate") {
            if (!Numbers(w, 1, 1, v, key) || !InRange(v[0], 4000, 96000, key))
                return false;
            // The cast drops a fraction: 22050.9 becomes 22050.
            sound.rate = static_cast<int32_t>(v[0]);
        } else if (key == "length") {
            if (!Numbers(w, 1, 1, v, key) || !InRange(v[0], 0, kMaxSeconds, key))
                return false;
            sound.length = v[0];
        } else if (key == "peak") {
            if (!Numbers(w, 1, 1, v, key) || !InRange(v[0], 0, 1, key))
                return false;
            sound.peak = v[0];
        } else if (key == "seed") {
            if (!Numbers(w, 1, 1, v, key) || !InRange(v[0], 0, 4294967295.0, key))
                return false;
            // The range is exactly that of uint32_t, without which the cast would be undefined.
            // The value replaces the seed MakeSound derived from the name.
            sound.seed = static_cast<uint32_t>(v[0]);
        } else if (key == "echo") {
            // Feedback stays below 1, so each echo is weaker than the one before and the echoes
            // die away.
            if (!Numbers(w, 2, 2, v, key) || !InRange(v[0], 0.001, 5, key + " delay") ||
                !InRange(v[1], 0, 0.95, key + " feedback"))
                return false;
            sound.echoDelay = v[0];
            sound.echoFeedback = v[1];
        } else {
            return Fail("unknown key \"" + key + "\" before the first layer");
        }
        return true;
    }

    bool LayerKey(const std::string& key, const std::vector<std::string>& w, Layer& l) {
        double v[3] = {0, 0, 0};
        if (key == "at") {
            if (!Numbers(w, 1, 1, v, key) || !InRange(v[0], 0, kMaxSeconds, key))
                return false;
            l.at = v[0];
        } else if (key == "length") {
            // Unlike the sound's own length, a layer's may not be 0: the synthesiser divides by it
            // to find how far a sweep has come.
            if (!Numbers(w, 1, 1, v, key) || !InRange(v[0], 0.0001, kMaxSeconds, key))
                return false;
            l.length = v[0];
        } else if (key == "freq") {
            if (!Numbers(w, 1, 2, v, key) || !InRange(v[0], 1, 20000, key))
                return false;
            l.freqFrom = v[0];
            // One number holds the frequency still, two sweep it: "880 440" falls an octave. The
            // lower bound of 1 also keeps the ratio of the two ends defined.
            l.freqTo = w.size() > 1 ? v[1] : v[0];
            if (!InRange(l.freqTo, 1, 20000, key))
                return false;
        } else if (key == "gain") {
            if (!Numbers(w, 1, 1, v, key) || !InRange(v[0], 0, 16, key))
                return false;
            l.gain = v[0];
        } else if (key == "attack" || key == "decay" || key == "release") {
            if (!Numbers(w, 1, 1, v, key) || !InRange(v[0], 0, kMaxSeconds, key))
                return false;
            (key == "attack" ? l.attack : key == "decay" ? l.decay : l.release) = v[0];
        } else if (key == "lowpass" || key == "highpass") {
            if (!Numbers(w, 1, 2, v, key) || !InRange(v[0], 10, 20000, key))
                return false;
            // A layer has one filter, so the last of lowpass, highpass and bandpass decides its
            // kind.
            l.filter.kind = key == "lowpass" ? Filter::LowPass : Filter::HighPass;
            l.filter.from = v[0];
            l.filter.to = w.size() > 1 ? v[1] : v[0];
            if (!InRange(l.filter.to, 10, 20000, key))
                return false;
        } else if (key == "bandpass") {
            if (!Numbers(w, 2, 3, v, key) || !InRange(v[0], 10, 20000, key) ||
                !InRange(v[1], 0.1, 100, key + " q"))
                return false;
            l.filter.kind = Filter::BandPass;
            l.filter.from = v[0];
            l.filter.q = v[1];
            // The end of the sweep comes last, after q: "800 4 2000" moves from 800 to 2000 Hz
            // with a q of 4, while "800 4" stays at 800.
            l.filter.to = w.size() > 2 ? v[2] : v[0];
            if (!InRange(l.filter.to, 10, 20000, key))
                return false;
        } else if (key == "vibrato" || key == "tremolo") {
            if (!Numbers(w, 2, 2, v, key) || !InRange(v[0], 0, 100, key + " rate") ||
                !InRange(v[1], 0, 1, key + " depth"))
                return false;
            (key == "vibrato" ? l.vibratoRate : l.tremoloRate) = v[0];
            (key == "vibrato" ? l.vibratoDepth : l.tremoloDepth) = v[1];
        } else if (key == "notes") {
            if (w.empty() || w.size() > static_cast<size_t>(kMaxNotes))
                return Fail("notes takes 1 to " + std::to_string(kMaxNotes) + " notes");
            // A second "notes" line replaces the first and does not extend it.
            l.notes.clear();
            for (const std::string& n : w) {
                double hz;
                if (!ReadNote(n, hz) || hz > 20000)
                    return Fail("notes: \"" + n + "\" is not a note (A4, C#3, Eb2, Hz or -)");
                l.notes.push_back(hz);
            }
        } else if (key == "step") {
            if (!Numbers(w, 1, 1, v, key) || !InRange(v[0], 0.001, kMaxSeconds, key))
                return false;
            l.step = v[0];
        } else if (key == "repeat") {
            if (!Numbers(w, 2, 3, v, key) || !InRange(v[0], 1, kMaxRepeats, key + " count") ||
                !InRange(v[1], 0, kMaxSeconds, key + " interval"))
                return false;
            // The count includes the first sounding, so 1 means no repetition, and a fraction is
            // dropped. Without a third number, repeats keep the same loudness.
            l.repeat = static_cast<int32_t>(v[0]);
            l.interval = v[1];
            l.repeatGain = w.size() > 2 ? v[2] : 1.0;
            if (!InRange(l.repeatGain, 0, 4, key + " gain"))
                return false;
        } else {
            return Fail("unknown layer key \"" + key + "\"");
        }
        return true;
    }

    Sound& sound;
    std::string& error;
    std::string where;
};

// Each line's key is the value's word and the rest of the line its pairs. The numbers stay text
// here; they are read only once a sound line uses them. If a line names a KEY twice, the last one
// counts.
bool ReadVary(const mkpet::Section& s, Vary& out, std::string& error) {
    for (const mkpet::Entry& e : s.entries) {
        VaryValue v;
        v.word = e.key;
        const std::vector<std::string> w = Words(e.value);
        if (w.size() % 2) {
            error = e.where + ": a value lists KEY NUMBER pairs";
            return false;
        }
        for (size_t i = 0; i < w.size(); i += 2)
            v.keys[w[i]] = w[i + 1];
        out.push_back(std::move(v));
    }
    // With an empty list the loop in Expand would run zero times, and the sound would vanish
    // without a message.
    if (out.empty()) {
        error = s.where + ": [vary " + s.name + "] lists no values";
        return false;
    }
    return true;
}

bool MakeSound(const mkpet::Section& s, const Values& values, std::vector<Sound>& out,
               std::string& error) {
    // out is shared by all sections, so this limits the whole description, and it also ends an
    // expansion with too many combinations.
    if (out.size() >= kMaxSounds) {
        error = s.where + ": too many sounds";
        return false;
    }
    Sound sound;
    sound.where = s.where;
    sound.name = s.name;
    std::string missing;
    // The name is filled before the rest because the seed and later messages use the finished
    // name.
    if (!Fill(sound.name, values, missing)) {
        error = s.where + ": nothing is given for {" + missing + "}";
        return false;
    }
    // Each sound draws its own noise, so that two variants of one section differ.
    uint32_t hash = 2166136261u;
    // The loop takes unsigned bytes, so UTF-8 names give the same seed whether or not char is
    // signed.
    for (unsigned char c : sound.name)
        hash = (hash ^ c) * 16777619u;
    // Set before the lines are read, so that a "seed" line can override it.
    sound.seed = hash;
    SoundReader reader(sound, error);
    for (const mkpet::Entry& e : s.entries) {
        // Works on a copy, since the section is read again with other values for the next
        // combination.
        mkpet::Entry filled = e;
        if (!Fill(filled.value, values, missing)) {
            error = e.where + ": nothing is given for {" + missing + "}";
            return false;
        }
        if (!reader.Entry(filled))
            return false;
    }
    if (sound.layers.empty()) {
        error = s.where + ": " + sound.name + " has no layer";
        return false;
    }
    out.push_back(std::move(sound));
    return true;
}

// Makes the section once for each combination of the values of placeholders[from..].
bool Expand(const mkpet::Section& s, const std::map<std::string, Vary>& varies,
            const std::vector<std::string>& placeholders, size_t from, Values& values,
            std::vector<Sound>& out, std::string& error) {
    // Every placeholder has a value now. The last one varies fastest: "{A}_{B}" with 2 values of A
    // and 3 of B makes 6 sounds, the first three sharing the first A.
    if (from == placeholders.size())
        return MakeSound(s, values, out, error);
    // varies holds only the sections read so far, so a [vary] section must stand before the sounds
    // that use it.
    const auto it = varies.find(placeholders[from]);
    if (it == varies.end()) {
        error = s.where + ": no [vary " + placeholders[from] + "] comes before this sound";
        return false;
    }
    for (const VaryValue& v : it->second) {
        // Each value starts from the caller's set, so the keys of one value cannot leak into the
        // next.
        Values inner = values;
        inner[placeholders[from]] = v.word;
        // On a clash the later entry wins: keys overwrite what earlier placeholders set.
        for (const auto& [key, value] : v.keys)
            inner[key] = value;
        if (!Expand(s, varies, placeholders, from + 1, inner, out, error))
            return false;
    }
    return true;
}

// Accepts a relative path with no empty, "." or ".." part. The trailing slash needs its own test
// because getline yields no empty last part for "a/".
bool SafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.back() == '/')
        return false;
    std::istringstream parts(name);
    for (std::string part; std::getline(parts, part, '/');)
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

} // namespace

// Splits at "+" and then each term at "*", so products bind tighter: "440*1.5+20" is 660 + 20 =
// 680. There is no minus operator, but a number may carry a sign: "3+-1" is 2. Since "+" always
// separates, an exponent is written "1e5", not "1e+5". value is left untouched on failure.
bool ReadNumber(const std::string& text, double& value) {
    double sum = 0;
    std::istringstream terms(text);
    bool any = false;
    for (std::string term; std::getline(terms, term, '+');) {
        double product = 1;
        std::istringstream factors(term);
        bool anyFactor = false;
        for (std::string factor; std::getline(factors, factor, '*');) {
            double f;
            if (!ReadPlain(factor, f))
                return false;
            product *= f;
            anyFactor = true;
        }
        if (!anyFactor)
            return false;
        sum += product;
        any = true;
    }
    // getline drops an empty last piece, so a sign at the very end must be looked for here.
    // Testing any first keeps back() from being called on empty text.
    if (!any || !std::isfinite(sum) || text.back() == '+' || text.back() == '*')
        return false;
    value = sum;
    return true;
}

bool BuildSounds(const std::vector<mkpet::Section>& sections, std::vector<Sound>& out,
                 std::string& error) {
    std::map<std::string, Vary> varies;
    for (const mkpet::Section& s : sections) {
        if (s.kind == "vary") {
            // A second list under the same name is refused; otherwise its values would be appended
            // to the first.
            if (s.name.empty() || varies.count(s.name)) {
                error = s.where + ": a [vary NAME] needs a name of its own";
                return false;
            }
            if (!ReadVary(s, varies[s.name], error))
                return false;
        } else if (s.kind == "sound") {
            Values values;
            // One section can make many sounds; the check below covers just those it added.
            const size_t before = out.size();
            if (!Expand(s, varies, Placeholders(s.name), 0, values, out, error))
                return false;
            // Names are checked after filling, because a value can bring in a slash or a ".." that
            // the written name did not show.
            for (size_t i = before; i < out.size(); ++i)
                if (!SafeName(out[i].name)) {
                    error =
                        s.where + ": \"" + out[i].name + "\" is not a file name below the folder";
                    return false;
                }
        } else {
            error = s.where + ": unknown section [" + s.kind + "] (vary, sound)";
            return false;
        }
    }
    // Compares every pair, at most about 8.4 million for 4096 sounds. The message points at the
    // later of the two.
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (out[i].name == out[j].name) {
                error = out[i].where + ": " + out[i].name + " is made twice";
                return false;
            }
    return true;
}

} // namespace sfxmake
