/*
 * Synthesises a Sound by adding all its layers into one buffer of doubles and converting that to
 * 16-bit samples at the end. Render sizes the buffer with Seconds, and Sounding adds one note or
 * repeat at a time, running oscillator, filter and envelope per sample. Echo, peak scaling and the
 * closing fade then work on the whole mix, in that order. One noise generator serves all layers,
 * so changing the order of noise layers changes the samples.
 */
#include "tools/sfxmake/SoundSynth.h"

#include <algorithm>
#include <cmath>

namespace sfxmake {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The span of one sounding of a layer: all its notes.
double NoteSpan(const Layer& l) {
    if (l.notes.empty())
        return l.length;
    // Without a step the notes follow end to end; a step shorter than the length makes them
    // overlap.
    const double step = l.step > 0 ? l.step : l.length;
    // The last note starts after all the steps and then lasts its full length: 4 notes with step
    // 0.25 and length 0.5 span 0.75 + 0.5 = 1.25 s.
    return static_cast<double>(l.notes.size() - 1) * step + l.length;
}

// interval runs from start to start, so only repeat - 1 of them count: at 0.1, 3 repeats 0.5 apart
// and a span of 0.2 end at 1.3 s.
double LayerEnd(const Layer& l) {
    return l.at + (l.repeat - 1) * l.interval + NoteSpan(l);
}

// xorshift32: small, and the same on every machine.
struct Noise {
    uint32_t state;
    // A state of 0 would stay 0 through every shift and xor, so a zero seed is replaced.
    explicit Noise(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    double Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483647.5 - 1.0;
    }
};

// A two-pole filter after the well-known audio cookbook formulas.
class Biquad {
  public:
    void Set(Filter::Kind kind, double corner, double q, double rate) {
        // Keeps the corner below half the sample rate, where the formulas break down: at a rate of
        // 4000 it goes no higher than 1800 Hz.
        corner = std::clamp(corner, 10.0, rate * 0.45);
        const double w = kTwoPi * corner / rate;
        const double alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w);
        double b0, b1, b2;
        if (kind == Filter::LowPass) {
            b0 = (1 - c) / 2;
            b1 = 1 - c;
            b2 = b0;
        } else if (kind == Filter::HighPass) {
            b0 = (1 + c) / 2;
            b1 = -(1 + c);
            b2 = b0;
        } else {
            b0 = alpha;
            b1 = 0;
            b2 = -alpha;
        }
        // Dividing by a0 here spares Run a division per sample. Set leaves the stored samples
        // alone, so a corner can move in mid-sound without restarting the filter.
        const double a0 = 1 + alpha;
        k[0] = b0 / a0;
        k[1] = b1 / a0;
        k[2] = b2 / a0;
        k[3] = -2 * c / a0;
        k[4] = (1 - alpha) / a0;
    }
    double Run(double x) {
        const double y = k[0] * x + k[1] * x1 + k[2] * x2 - k[3] * y1 - k[4] * y2;
        // The older value must be moved along before the newer one overwrites it.
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

  private:
    double k[5] = {1, 0, 0, 0, 0};
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// phase is the position within one cycle, from 0 up to but not including 1. Noise ignores it, and
// only noise advances the generator.
double Oscillator(Wave wave, double phase, Noise& noise) {
    switch (wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Triangle:
            return 4.0 * std::fabs(phase - 0.5) - 1.0;
        case Wave::Square:
            return phase < 0.5 ? 1.0 : -1.0;
        case Wave::Saw:
            return 2.0 * phase - 1.0;
        case Wave::Noise:
            return noise.Next();
    }
    return 0;
}

// One sounding of a layer: from start seconds, base frequency hz, scaled by gain.
void Sounding(const Layer& l, double start, double hz, double gain, int32_t rate, Noise& noise,
              std::vector<double>& mix) {
    const size_t first = static_cast<size_t>(std::llround(start * rate));
    const size_t count = static_cast<size_t>(std::llround(l.length * rate));
    if (first >= mix.size())
        return;
    const size_t last = std::min(mix.size(), first + count);
    // The sweep is a ratio, so it carries over to notes: with freq 440 to 880, a note of 220 Hz
    // rises to 440. Halfway it has risen by the square root of the ratio.
    const double sweep = l.freqTo / l.freqFrom;
    const bool sweeping = sweep != 1.0;
    Biquad filter;
    const bool filtered = l.filter.kind != Filter::None;
    const bool filterSweeps = l.filter.to != l.filter.from;
    if (filtered)
        filter.Set(l.filter.kind, l.filter.from, l.filter.q, rate);
    double phase = 0;
    for (size_t i = first; i < last; ++i) {
        const double t = static_cast<double>(i - first) / rate;
        const double along = t / l.length;
        double f = sweeping ? hz * std::pow(sweep, along) : hz;
        if (l.vibratoDepth > 0)
            f *= 1.0 + l.vibratoDepth * std::sin(kTwoPi * l.vibratoRate * t);
        double env = l.attack > 0 ? std::min(1.0, t / l.attack) : 1.0;
        // Decay begins when the attack is over and falls to about 37 % after each l.decay seconds;
        // 0 holds the level.
        if (l.decay > 0 && t > l.attack)
            env *= std::exp(-(t - l.attack) / l.decay);
        const double left = l.length - t;
        // The release lies inside the length, not after it, so a sounding never outlasts LayerEnd.
        if (l.release > 0 && left < l.release)
            env *= std::max(0.0, left / l.release);
        // Swings between 1 and 1 - depth, starting at 1, so tremolo only ever makes a layer
        // quieter.
        if (l.tremoloDepth > 0)
            env *= 1.0 - l.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * l.tremoloRate * t));
        double s = Oscillator(l.wave, phase, noise);
        // Adding up the phase, rather than computing it from t, keeps the wave continuous while
        // the frequency changes.
        phase += f / rate;
        phase -= std::floor(phase);
        if (filtered) {
            // A sweeping corner is set again every 16 samples: smooth enough, and cheap.
            if (filterSweeps && (i - first) % 16 == 0)
                filter.Set(l.filter.kind,
                           l.filter.from * std::pow(l.filter.to / l.filter.from, along), l.filter.q,
                           rate);
            s = filter.Run(s);
        }
        mix[i] += s * env * gain;
    }
}

} // namespace

// A given length wins over the layers, cutting them off or leaving silence behind them.
double Seconds(const Sound& sound) {
    double end = sound.length;
    if (end <= 0)
        for (const Layer& l : sound.layers)
            end = std::max(end, LayerEnd(l));
    return std::min(end, kMaxSeconds);
}

std::vector<int16_t> Render(const Sound& sound) {
    const int32_t rate = sound.rate;
    std::vector<double> mix(static_cast<size_t>(std::llround(Seconds(sound) * rate)), 0.0);
    Noise noise(sound.seed);
    for (const Layer& l : sound.layers) {
        const double step = l.step > 0 ? l.step : l.length;
        double gain = l.gain;
        // Repeats that grow louder stop before they overflow; the peak scales the rest anyway.
        for (int32_t r = 0; r < l.repeat && gain < 1e6; ++r, gain *= l.repeatGain) {
            const double start = l.at + r * l.interval;
            if (l.notes.empty()) {
                Sounding(l, start, l.freqFrom, gain, rate, noise, mix);
                continue;
            }
            for (size_t n = 0; n < l.notes.size(); ++n)
                if (l.notes[n] > 0)
                    Sounding(l, start + static_cast<double>(n) * step, l.notes[n], gain, rate,
                             noise, mix);
        }
    }
    if (sound.echoDelay > 0) {
        const size_t d = std::max<size_t>(1, static_cast<size_t>(sound.echoDelay * rate));
        // Runs forward in place, so each echo is echoed again: with feedback 0.5 a click returns
        // at 0.5, 0.25 and so on. Echoes past the end of the buffer are lost.
        for (size_t i = d; i < mix.size(); ++i)
            mix[i] += sound.echoFeedback * mix[i - d];
    }
    double loudest = 0;
    for (double& s : mix) {
        if (!std::isfinite(s))
            s = 0; // a filter driven past its limits is silenced, never written as noise
        loudest = std::max(loudest, std::fabs(s));
    }
    // A mix whose loudest sample is 2.5 is scaled by 0.32 for a peak of 0.8. Silence keeps a scale
    // of 1, which avoids dividing by zero.
    const double scale = sound.peak > 0 && loudest > 0 ? sound.peak / loudest : 1.0;
    // The last two milliseconds fade out, so that a sound cut off by its length does not click.
    const size_t fade = std::min(mix.size(), static_cast<size_t>(rate / 500));
    std::vector<int16_t> out(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        double s = mix[i] * scale;
        const size_t left = mix.size() - i;
        // left is 1 at the last sample, which thus becomes exactly 0. At 22050 Hz the fade covers
        // 44 samples, starting at 43/44.
        if (left <= fade)
            s *= static_cast<double>(left - 1) / static_cast<double>(fade);
        // The clamp matters when peak is 0: the mix is then unscaled and may exceed full scale,
        // which would not fit in 16 bits.
        out[i] = static_cast<int16_t>(std::lround(std::clamp(s, -1.0, 1.0) * 32767.0));
    }
    return out;
}

} // namespace sfxmake
