// soundgen: the sound pipeline's host tool.
//
//   soundgen sfx NAME OUT.wav            synthesize one named sound effect (48 kHz mono 16-bit)
//   soundgen list                        print the effect names
//   soundgen note PROGRAM KEY SECONDS OUT.mid
//                                        a MIDI file holding one note (General MIDI program 0-127)
//   soundgen midi SCORE.txt OUT.mid      a MIDI file from a text score (content/sound/music/*.txt)
//   soundgen music SCORE.txt IN.wav OUT.wav
//                                        finish a fluidsynth render of that score: mono, loop cut or
//                                        tail trim, exact length, peak normalization
//   soundgen finish IN.wav OUT.wav MAXSEC FADESEC
//                                        mono, leading/trailing silence trimmed, at most MAXSEC long
//                                        with a FADESEC fade-out, peak -3 dBFS
//
// Everything is deterministic: noise comes from a fixed-seed generator, so a rebuild gives the
// same samples. Voice-like effects take their words from espeak-ng and are shaped here.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Every Buf holds mono float samples at this rate. cmd_finish and speak resample to it, cmd_music
// rejects any other, and write_wav puts it in the header, so times in seconds turn into sample
// counts through ns() alone.
constexpr int SR = 48000;
constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2 * PI;
using Buf = std::vector<float>;

// Errors travel as exceptions up to main, which prints the message and returns 1. The noreturn
// mark lets a function with a result, such as read_wav_stream, end in a call to fail.
[[noreturn]] void fail(const std::string& m) { throw std::runtime_error(m); }

// ---------------------------------------------------------------- basics
size_t ns(double sec) { return static_cast<size_t>(std::llround(sec * SR)); }
Buf buf(double sec) { return Buf(ns(sec), 0.f); }
// Converts decibels to an amplitude factor, so -6 gives about 0.501 and -40 gives 0.01.
double db(double d) { return std::pow(10.0, d / 20.0); }

struct Rng {
  uint64_t s;
  // A xorshift state of zero would stay zero for good. The added 1 means that seed 0 starts from
  // state 1 instead.
  explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  // The top 53 bits fit a double exactly. Dividing them by 2^53 gives a value from 0 up to, but
  // not including, 1.
  double uni() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
  double noise() { return uni() * 2 - 1; }
  double range(double a, double b) { return a + (b - a) * uni(); }
};

// Mixes src into dst from second `at` on, growing dst with silence when src reaches past its end.
// Sums may exceed 1, because level or normalize scales the result later. `at` must not be
// negative, as it becomes an unsigned offset, and the two buffers must be distinct.
void add(Buf& dst, const Buf& src, double at, double gain = 1) {
  const size_t off = ns(at);
  if (dst.size() < off + src.size()) dst.resize(off + src.size(), 0.f);
  for (size_t i = 0; i < src.size(); ++i) dst[off + i] += static_cast<float>(src[i] * gain);
}

double peak(const Buf& b) {
  double p = 0;
  for (float v : b) p = std::max(p, static_cast<double>(std::abs(v)));
  return p;
}

// Scales the buffer so that its largest sample lands on peak_db. An empty or silent buffer has
// peak 0 and would divide by zero, so it is reported as an error.
void normalize(Buf& b, double peak_db) {
  const double p = peak(b);
  if (p <= 0) fail("silent sound");
  const double g = db(peak_db) / p;
  for (float& v : b) v = static_cast<float>(v * g);
}

// Applies raised-cosine ramps at both ends. Each ramp is cut to the buffer length, and a
// zero-length ramp runs no loop, so nothing divides by zero. Where the two ramps overlap, both
// gains apply.
void fade(Buf& b, double in_sec, double out_sec) {
  const size_t ni = std::min(b.size(), ns(in_sec)), no = std::min(b.size(), ns(out_sec));
  for (size_t i = 0; i < ni; ++i) b[i] *= static_cast<float>(0.5 - 0.5 * std::cos(PI * i / ni));
  for (size_t i = 0; i < no; ++i) b[b.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(PI * i / no));
}

// Trims leading and trailing parts quieter than thresh_db below the peak.
void trim_silence(Buf& b, double thresh_db, double keep_tail = 0.01) {
  // The threshold is relative to the peak: -40 dB keeps whatever reaches a hundredth of it. In a
  // fully silent buffer the threshold is 0, no sample is below it, and nothing is trimmed.
  const double th = peak(b) * db(thresh_db);
  size_t first = 0, last = b.size();
  while (first < b.size() && std::abs(b[first]) < th) ++first;
  while (last > first && std::abs(b[last - 1]) < th) --last;
  // Gives back a short tail after the last loud sample, so that a decay is not chopped, but not
  // beyond the real end.
  last = std::min(b.size(), last + ns(keep_tail));
  // Keeps 2 ms (96 samples) before the first loud sample to preserve the attack. The comparison
  // comes first because subtracting from a smaller unsigned value would wrap round.
  first = first > ns(0.002) ? first - ns(0.002) : 0;
  b = Buf(b.begin() + static_cast<ptrdiff_t>(first), b.begin() + static_cast<ptrdiff_t>(last));
}

// Envelopes ---------------------------------------------------------------------------------
double env_ad(double t, double a, double d) {  // linear attack, exponential decay (time constant d)
  if (t < 0) return 0;
  if (t < a) return t / a;
  // One time constant after the peak the level is 0.37, and it only approaches zero. A buffer that
  // ends before the tail has died therefore needs its own ending, as marimba gets from end_fade.
  return std::exp(-(t - a) / d);
}

// The pieces meet at exactly 1 and 0, so the envelope has no steps. Its full length is a + hold +
// r, and callers often pick the hold to fill the buffer: 0.015 + 0.16 + 0.045 makes the 0.22 s of
// the first horn toot. A zero a or r skips its branch and so its division.
double env_hold(double t, double a, double hold, double r) {  // attack, hold, release (raised cosine edges)
  if (t < 0) return 0;
  if (t < a) return 0.5 - 0.5 * std::cos(PI * t / a);
  if (t < a + hold) return 1;
  if (t < a + hold + r) return 0.5 + 0.5 * std::cos(PI * (t - a - hold) / r);
  return 0;
}

// The clamp lets callers use this as a timed glide. In truck, smooth((t - 0.8) / 0.6) stays 0
// until 0.8 s, rises, and stays 1 from 1.4 s on.
double smooth(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}
double lerp(double a, double b, double t) { return a + (b - a) * t; }

// Filters -----------------------------------------------------------------------------------
struct Biquad {
  // The starting coefficients pass the signal through unchanged. z1 and z2 carry the filter's
  // memory from one sample to the next.
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
  // Replaces the coefficients but leaves z1 and z2 alone, so a filter can be retuned on every
  // sample, as noise_band does, without restarting it.
  void set(double f, double q, int kind) {  // 0 low-pass, 1 band-pass (0 dB peak), 2 high-pass
    // Holds the cutoff between 10 Hz and 21600 Hz, below half the sample rate, where the formulas
    // still give a usable filter.
    f = std::clamp(f, 10.0, SR * 0.45);
    const double w = TAU * f / SR, c = std::cos(w), s = std::sin(w), al = s / (2 * q);
    double nb0, nb1, nb2;
    if (kind == 0) {
      nb0 = (1 - c) / 2, nb1 = 1 - c, nb2 = (1 - c) / 2;
    } else if (kind == 1) {
      nb0 = al, nb1 = 0, nb2 = -al;
    } else {
      nb0 = (1 + c) / 2, nb1 = -(1 + c), nb2 = (1 + c) / 2;
    }
    // Dividing all coefficients by a0 here saves run from doing it for each sample.
    const double a0 = 1 + al;
    b0 = nb0 / a0, b1 = nb1 / a0, b2 = nb2 / a0, a1 = -2 * c / a0, a2 = (1 - al) / a0;
  }
  // The order matters: y needs the old z1, and the new z1 needs the old z2, so z2 is updated last.
  double run(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

struct OnePole {
  double y = 0, a = 0;
  void set(double f) { a = std::exp(-TAU * f / SR); }
  double lp(double x) { return y = (1 - a) * x + a * y; }
};

// Oscillators -------------------------------------------------------------------------------
struct Osc {
  // The phase is counted in cycles, from 0 up to 1, not in radians.
  double ph = 0;
  // Each call moves the oscillator on by one sample, so an Osc must be called once per output
  // sample. Because the phase accumulates, f may change between calls without a jump in the wave.
  double step(double f) {
    ph += f / SR;
    ph -= std::floor(ph);
    return ph;
  }
  double sine(double f) { return std::sin(TAU * step(f)); }
  // Phase 0 gives -1 and phase 0.5 gives +1, with straight lines between them.
  double tri(double f) {
    const double p = step(f);
    return 1 - 4 * std::abs(p - 0.5);
  }
  // Correction that rounds off a jump in a waveform over one sample on each side, which cuts the
  // aliasing of a bare step. t is the phase and dt the phase advance per sample. It is -1 just
  // after the jump, near +1 just before it, and 0 elsewhere.
  static double blep(double t, double dt) {
    if (t < dt) {
      t /= dt;
      return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
      t = (t - 1) / dt;
      return t * t + t + t + 1;
    }
    return 0;
  }
  // The plain ramp drops from 1 to -1 at the wrap. At phase 0 the correction turns that -1 into 0,
  // the middle of the jump.
  double saw(double f) {
    const double p = step(f), dt = f / SR;
    return 2 * p - 1 - blep(p, dt);
  }
  double square(double f) {
    const double p = step(f), dt = f / SR;
    double v = p < 0.5 ? 1 : -1;
    v += blep(p, dt);
    // The falling edge sits half a cycle after the rising one. Shifting the phase by 0.5 puts that
    // edge at 0, where blep expects it, and the sign is reversed because the jump goes down.
    double q = p + 0.5;
    q -= std::floor(q);
    v -= blep(q, dt);
    return v;
  }
};

template <class F>
Buf gen(double dur, F f) {
  Buf b = buf(dur);
  // f is called once per sample in time order. The oscillators, filters and noise generators
  // captured in the callables depend on that, since each call advances their state. All calls are
  // finished when gen returns, so capturing a caller's locals by reference is fine.
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<float>(f(static_cast<double>(i) / SR));
  return b;
}

// Key 69 is 440 Hz and each 12 keys double it, so 81 gives 880 Hz. Fractions of a key are allowed.
double note_hz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Instruments -------------------------------------------------------------------------------
// A struck bar or bell: inharmonic partials, higher ones dying faster.
Buf bell(double f, double dur, double bright = 1.0) {
  // The ratios are not whole numbers, which is what makes the tone ring like metal rather than
  // like a string.
  static const double ratios[] = {1.0, 2.76, 5.40, 8.93};
  static const double gains[] = {1.0, 0.45, 0.22, 0.10};
  Osc o[4];
  return gen(dur, [&, bright](double t) {
    double v = 0;
    // The time constant drops from 0.6 s for the lowest partial to about 0.1 s for the highest.
    // `bright` is raised to the partial's index, so 0.5 leaves the lowest untouched and cuts the
    // highest to an eighth.
    for (int k = 0; k < 4; ++k) v += gains[k] * std::pow(bright, k) * o[k].sine(f * ratios[k]) * env_ad(t, 0.002, 0.6 / (1 + 1.6 * k));
    // Takes the last 50 ms down to zero, since a 0.6 s decay is still audible at the end of a
    // short bell.
    return v * (1 - smooth((t - dur + 0.05) / 0.05));
  });
}

// Ends that stop short fade out over their last 20 ms, so that they never click.
double end_fade(double t, double dur) { return 1 - smooth((t - dur + 0.02) / 0.02); }

Buf marimba(double f, double dur) {
  Osc a, b, c;
  return gen(dur, [&](double t) {
    // The partials at 4 and 9.9 times the pitch die within a few hundredths of a second. They give
    // the knock of the mallet, and the fundamental is what rings on.
    return (a.sine(f) * env_ad(t, 0.002, 0.28) + 0.35 * b.sine(f * 4.0) * env_ad(t, 0.001, 0.05) +
            0.12 * c.sine(f * 9.9) * env_ad(t, 0.001, 0.02)) * end_fade(t, dur);
  });
}

// Plucked string made from a delay line one period long: it starts as noise, and each pass smooths
// it, so the sound settles from a scratch into a tone. `seed` picks the noise and `damp` sets how
// quickly it dies.
Buf pluck(double f, double dur, uint64_t seed, double damp = 0.996) {
  Rng r(seed);
  // The length is cut to whole samples, so pitch moves in small steps: 659.3 Hz gives 72 samples.
  // f must not exceed SR, or the line would be empty and the modulo below would divide by zero.
  const size_t n = static_cast<size_t>(SR / f);
  std::vector<double> line(n);
  for (auto& v : line) v = r.noise();
  Buf b = buf(dur);
  size_t p = 0;
  double prev = 0;
  for (auto& s : b) {
    const double cur = line[p];
    // Averaging with the previous sample takes away high frequencies faster than low ones, and a
    // damp below 1 makes the whole string fade.
    line[p] = damp * 0.5 * (cur + prev);
    prev = cur;
    s = static_cast<float>(cur);
    p = (p + 1) % n;
  }
  for (size_t i = 0; i < b.size(); ++i) b[i] *= static_cast<float>(end_fade(static_cast<double>(i) / SR, dur));
  return b;
}

// Filtered noise with a centre frequency and amplitude that move over time.
template <class FF, class FA>
Buf noise_band(double dur, uint64_t seed, double q, FF freq, FA amp, int kind = 1) {
  Rng r(seed);
  // Two filters in a row give steeper sides than one. Both are retuned to the same moving
  // frequency for each sample, and the amplitude is applied after them, so it does not disturb
  // their state.
  Biquad bq, bq2;
  return gen(dur, [&](double t) {
    const double f = freq(t);
    bq.set(f, q, kind);
    bq2.set(f, q, kind);
    return bq2.run(bq.run(r.noise())) * amp(t);
  });
}

// A voice made of harmonics under a formant envelope: a vowel that can glide in pitch and colour.
struct Formants {
  double f1, f2, f3;
};
Formants mix(const Formants& a, const Formants& b, double t) {
  return {lerp(a.f1, b.f1, t), lerp(a.f2, b.f2, t), lerp(a.f3, b.f3, t)};
}
// Formant centres in Hz, one set for each mouth shape. formant_voice weighs f1 and f2 most, so
// these two largely decide which vowel is heard.
const Formants kEE{300, 2300, 3000}, kAH{800, 1250, 2600}, kOO{320, 800, 2400}, kOH{500, 900, 2500},
    kEH{550, 1800, 2600}, kUH{620, 1200, 2500}, kMM{250, 1000, 2400};

template <class FP, class FF, class FA>
Buf formant_voice(double dur, FP pitch, FF formants, FA amp, double breath = 0.05, uint64_t seed = 1) {
  Rng r(seed);
  double ph = 0;
  Biquad nb;
  return gen(dur, [&](double t) {
    const double f0 = pitch(t);
    const Formants F = formants(t);
    // One phase drives all harmonics, so they stay locked together while the pitch glides.
    // Dropping whole cycles is harmless, because each harmonic multiplies the phase by a whole
    // number.
    ph += f0 / SR;
    ph -= std::floor(ph);
    // Uses at most 60 harmonics and none above 0.42 of the sample rate (20160 Hz), which keeps
    // them from aliasing. A 520 Hz voice gets 38. The pitch function must stay above zero.
    const int K = std::min(60, static_cast<int>(SR * 0.42 / f0));
    double v = 0;
    for (int k = 1; k <= K; ++k) {
      const double f = k * f0;
      // Resonance curve with a gain of 1 at the formant's centre and one half at bw / 2 to either
      // side.
      auto res = [f](double c, double bw) { return 1.0 / (1.0 + std::pow((f - c) / (bw * 0.5), 2)); };
      // The three formants count 1, 0.6 and 0.25, and the division by k to the power 0.6 makes
      // higher harmonics weaker.
      const double g = (res(F.f1, 140) + 0.6 * res(F.f2, 200) + 0.25 * res(F.f3, 300)) / std::pow(k, 0.6);
      v += g * std::sin(TAU * k * ph);
    }
    // The breath noise is centred on the second formant, so it changes colour together with the
    // vowel.
    nb.set(F.f2, 2, 1);
    v += breath * nb.run(r.noise()) * 4;
    return v * amp(t);
  });
}

// espeak-ng words --------------------------------------------------------------------------
Buf read_wav_stream(FILE* f, int* rate_out);

Buf resample(const Buf& in, double in_rate, double out_rate) {
  // Input samples consumed per output sample. From 24000 to 48000 Hz the step is 0.5, and the
  // output has twice as many samples.
  const double step = in_rate / out_rate;
  const size_t n = static_cast<size_t>(in.size() / step);
  Buf out(n);
  for (size_t i = 0; i < n; ++i) {
    const double pos = i * step;
    const long j = static_cast<long>(pos);
    const double fr = pos - j;
    // Positions outside the input read as silence, so the four-point curve needs no special case
    // at either end.
    auto at = [&](long k) { return (k >= 0 && k < static_cast<long>(in.size())) ? in[k] : 0.f; };
    const double y0 = at(j - 1), y1 = at(j), y2 = at(j + 1), y3 = at(j + 2);  // Catmull-Rom
    // The curve passes through the input samples: a fraction of 0 gives y1, and towards 1 it
    // reaches y2.
    out[i] = static_cast<float>(y1 + 0.5 * fr * (y2 - y0 + fr * (2 * y0 - 5 * y1 + 4 * y2 - y3 + fr * (3 * (y1 - y2) + y3 - y0))));
  }
  return out;
}

// Speaks text with espeak-ng; `shift` > 1 plays it faster and higher (a child's or a cartoon's voice).
// `range` is the SSML pitch range: "medium", "high", "x-high" (livelier intonation).
Buf speak(const std::string& voice, const std::string& text, int speed, int pitch, double shift,
          const std::string& range = "high") {
  // The text is placed inside SSML within a single-quoted shell argument, so it must contain no
  // single quote, < or &. The callers in this file pass plain literals.
  const std::string cmd = "espeak-ng --stdout -z -m -v " + voice + " -s " + std::to_string(speed) + " -p " +
                          std::to_string(pitch) + " -a 160 '<speak><prosody range=\"" + range + "\">" + text +
                          "</prosody></speak>'";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) fail("cannot run espeak-ng");
  int rate = 0;
  Buf b = read_wav_stream(p, &rate);
  // The exit status is available only after pclose, which comes once the stream has been read to
  // its end. An empty result counts as a failure too.
  if (pclose(p) != 0 || b.empty()) fail("espeak-ng failed: " + cmd);
  // Overstating the input rate is what shifts the voice: with shift 1.25 the words last 0.8 of
  // their time and sound 1.25 times higher.
  b = resample(b, rate * shift, SR);
  trim_silence(b, -40, 0.02);
  // a little brightness and warmth: gentle high-pass against rumble
  Biquad hp;
  hp.set(120, 0.7, 2);
  for (auto& v : b) v = static_cast<float>(hp.run(v));
  return b;
}

// Several voices at slightly different pitches and times: a small group of children.
Buf chorus(const std::string& text, int speed, double shift, const std::vector<std::string>& voices) {
  Buf out;
  for (size_t i = 0; i < voices.size(); ++i) {
    // Each further voice speaks slower and starts 25 ms later, while pitch and shift go through
    // three steps. A fourth voice thus shares these two with the first but is 18 slower and starts
    // 75 ms after it.
    Buf v = speak(voices[i], text, speed - 6 * static_cast<int>(i), 70 + 7 * static_cast<int>(i % 3),
                  shift * (1 + 0.05 * static_cast<double>(i % 3)), "x-high");
    // Unrelated voices add up in power, so dividing by the square root of their number keeps the
    // group about as loud as one. Four voices get a gain of 0.5 each.
    add(out, v, 0.025 * i, 1.0 / std::sqrt(static_cast<double>(voices.size())));
  }
  return out;
}

// Loops: a sound that repeats every `period` seconds, rendered as one period whose end runs
// straight into its start. `render` draws 2 periods plus `xf`; the second period is kept and its
// first `xf` seconds are crossfaded with what followed the end of that period.
Buf make_loop(double period, double xf, const std::function<Buf(double)>& render) {
  Buf full = render(2 * period + xf);
  // With a period of 3.2 s and a crossfade of 0.05 s, L is 153600 and X is 2400. The first period
  // is dropped because it lacks the tails that ring over from a period before it.
  const size_t L = ns(period), X = ns(xf);
  // Fixes the length whatever render returned, so that full[2 * L + i] below stays in range.
  full.resize(2 * L + X, 0.f);
  Buf out(L);
  for (size_t i = 0; i < L; ++i) {
    double v = full[L + i];
    if (i < X) {
      // At i = 0 the weight is 0 and the output is full[2 * L], the very sample that followed the
      // last one kept. Playback therefore runs across the seam without a jump, then blends into
      // the second period.
      const double w = 0.5 - 0.5 * std::cos(PI * i / X);
      v = w * full[L + i] + (1 - w) * full[2 * L + i];
    }
    out[i] = static_cast<float>(v);
  }
  return out;
}

// ---------------------------------------------------------------- the effects
struct Effect {
  // Called only when the effect is wanted, so listing the names neither renders sound nor runs
  // espeak-ng.
  std::function<Buf()> make;
  double peak_db = -3;  // softer ones (the wrong sounds) peak lower and are not levelled up
  // cmd_sfx neither trims nor fades a loop, since either would change its length or break the
  // seam.
  bool loop = false;
};

// Loudness of the loudest 50 ms, in dB: how loud a short effect sounds.
double loudest_db(const Buf& b) {
  const size_t win = ns(0.05), hop = ns(0.01);
  double best = 0;
  // The max lets one window run even when the buffer is shorter than 50 ms. The sum is still
  // divided by the full window, as if the rest were silence.
  for (size_t i = 0; i + win <= std::max(b.size(), win); i += hop) {
    double s = 0;
    for (size_t k = i; k < std::min(b.size(), i + win); ++k) s += static_cast<double>(b[k]) * b[k];
    best = std::max(best, s / win);
  }
  // The small addend keeps the logarithm finite: silence gives -120 dB.
  return 10 * std::log10(best + 1e-12);
}

// Peak normalization, then sounds that are mostly sharp transients (crunches, plucks, chuffs) are
// raised toward the others through a soft limiter, so that peaks stay at peak_db.
void level(Buf& b, double peak_db, bool raise) {
  normalize(b, peak_db);
  constexpr double kFloor = -12;  // loudest-50-ms level the quieter effects are raised to
  const double short_db = loudest_db(b);
  if (!raise || short_db >= kFloor) return;
  // The boost is the distance to the floor, at most 9 dB. A sound measured at -18 dB gets 6 dB,
  // and one at -25 dB gets 9 instead of 13.
  const double g = db(std::min(kFloor - short_db, 9.0)), lim = db(peak_db);
  // Quiet samples are raised by nearly the full g, while loud ones bend towards lim and cannot
  // pass it.
  for (float& v : b) v = static_cast<float>(lim * std::tanh(v * g / lim));
  // The limiter leaves the highest sample somewhat under lim, so the peak is set once more.
  normalize(b, peak_db);
}

// `dur` is the length of each bell, so three keys with gap 0.07 and dur 0.9 last 1.04 s. A gap of
// 0 strikes all keys together as a chord.
Buf chime_run(const std::vector<double>& keys, double gap, double dur, double bright = 0.9) {
  Buf out;
  for (size_t i = 0; i < keys.size(); ++i) add(out, bell(note_hz(keys[i]), dur, bright), gap * i, 1.0);
  return out;
}

// The centre frequency moves by equal ratios in equal times, which sounds even to the ear: from
// 500 to 2800 Hz it passes about 1183 Hz halfway. Both frequencies must be above zero.
Buf whoosh(double dur, double f_from, double f_to, uint64_t seed) {
  return noise_band(
      dur, seed, 1.2, [=](double t) { return f_from * std::pow(f_to / f_from, t / dur); },
      [=](double t) { return std::sin(PI * std::clamp(t / dur, 0.0, 1.0)) * std::sin(PI * std::clamp(t / dur, 0.0, 1.0)); });
}

Buf boing(double dur, double f_from, double f_to, double wobble) {
  Osc o;
  // The oscillator is copied into the lambda, and mutable lets that copy advance. gen uses one
  // copy for the whole run, so the phase stays continuous.
  return gen(dur, [=](double t) mutable {
    const double u = t / dur;
    // The glide ends after 40 percent of the duration and the pitch then holds at f_to, while a 14
    // Hz wobble grows stronger up to the end.
    const double f = f_from * std::pow(f_to / f_from, std::min(1.0, u * 2.5)) * (1 + wobble * std::sin(TAU * 14 * t) * u);
    return o.sine(f) * env_ad(t, 0.005, dur * 0.35) * end_fade(t, dur);
  });
}

Buf meow(double dur, double base, double seed) {
  return formant_voice(
      dur,
      [=](double t) {
        const double u = t / dur;
        // The power of 0.7 moves the top of the pitch arch forward to a bit over a third of the
        // call. The last term lets it end 10 percent below `base`.
        return base * (1 + 0.35 * std::sin(PI * std::pow(u, 0.7)) - 0.1 * u);
      },
      [=](double t) {
        const double u = t / dur;
        // The three glides share their end shapes, so the vowel does not jump at 0.15 or 0.55. The
        // volume envelope fills `dur` exactly and needs it to be at least 0.2 s.
        if (u < 0.15) return mix(kMM, kEE, u / 0.15);
        if (u < 0.55) return mix(kEE, kAH, (u - 0.15) / 0.4);
        return mix(kAH, kOO, (u - 0.55) / 0.45);
      },
      [=](double t) { return env_hold(t, 0.04, dur - 0.2, 0.16); }, 0.04, static_cast<uint64_t>(seed));
}

Buf bark(double base, uint64_t seed) {
  const double d = 0.2;
  // The pitch falls from 1.25 to 0.65 times `base`, so 330 starts near 412 Hz and ends near 214
  // Hz. The strong breath makes it rough.
  Buf v = formant_voice(
      d, [=](double t) { return base * (1.25 - 0.6 * t / d); },
      [=](double t) { return mix(kAH, kOO, t / d); }, [=](double t) { return env_ad(t, 0.008, 0.07); }, 0.35, seed);
  return v;
}

Buf crunch(double dur, uint64_t seed) {
  Rng r(seed);
  Buf out = buf(dur);
  // many tiny crackles under a short envelope
  for (int k = 0; k < 26; ++k) {
    // Each crackle draws its start, then its frequency, then its gain from the same generator. An
    // extra draw or a changed order would alter the crackles that follow.
    const double at = r.range(0, dur * 0.7);
    Buf c = noise_band(
        0.03, seed * 31 + k, 1.5, [f = r.range(1200, 3800)](double) { return f; },
        [](double t) { return env_ad(t, 0.0008, 0.006); });
    // Later crackles are quieter, so the bite is dense at first and crumbles away.
    add(out, c, at, r.range(0.4, 1.0) * std::exp(-at / (dur * 0.5)));
  }
  Buf body = noise_band(dur, seed + 7, 0.8, [](double) { return 700.0; }, [=](double t) { return 0.35 * env_ad(t, 0.005, dur * 0.3); });
  add(out, body, 0);
  return out;
}

Buf thump(double dur, double f_from, double f_to) {
  Osc o;
  return gen(dur, [=](double t) mutable {
    // The pitch dives from f_from towards f_to with a 30 ms time constant, and that quick drop is
    // heard as the impact.
    return o.sine(f_to + (f_from - f_to) * std::exp(-t / 0.03)) * env_ad(t, 0.002, dur * 0.3) * end_fade(t, dur);
  });
}

Buf breath_burst(double dur, const Formants& f, uint64_t seed) {
  Rng r(seed);
  Biquad a, b;
  // There is no pitch here: two band-passes side by side shape the same noise into a whispered
  // vowel. The shape is constant, so the filters are set once, outside the sample loop.
  a.set(f.f1, 3, 1);
  b.set(f.f2, 4, 1);
  Biquad lp;
  lp.set(3000, 0.7, 0);
  return gen(dur, [&](double t) {
    const double n = r.noise();
    return lp.run(a.run(n) + 0.7 * b.run(n)) * env_hold(t, dur * 0.25, dur * 0.2, dur * 0.55);
  });
}

Buf chirp(double dur, double f_from, double f_to, double am = 0) {
  Osc o;
  return gen(dur, [=](double t) mutable {
    const double u = t / dur;
    const double f = f_from + (f_to - f_from) * smooth(u);
    // `am` is the depth of a 45 Hz flutter: 0 leaves the level alone and 0.3 moves it between 0.7
    // and 1. The half sine starts and ends at zero, so no further fade is needed.
    return o.sine(f) * std::sin(PI * u) * (1 - am + am * (0.5 + 0.5 * std::sin(TAU * 45 * t)));
  });
}

Buf shimmer(double dur, double lo_key, double hi_key, int count, uint64_t seed) {
  Rng r(seed);
  Buf out;
  for (int i = 0; i < count; ++i) {
    const double u = static_cast<double>(i) / count;
    // The keys climb from lo_key to hi_key with up to two semitones of random shift, so the run
    // does not sound like a plain scale.
    const double key = std::round(lerp(lo_key, hi_key, u) + r.range(-2, 2));
    // keep to a major pentatonic so the sparkle is always sweet
    static const int penta[] = {0, 2, 4, 7, 9};
    // pc is the key's place in its octave, and the second modulo keeps it from being negative.
    int k = static_cast<int>(key), pc = ((k % 12) + 12) % 12, best = 0;
    for (int p : penta)
      if (std::abs(p - pc) < std::abs(best - pc)) best = p;
    // The key moves to the nearest allowed place in its own octave, the lower one on a tie: 97
    // becomes 96, and 107 becomes 105 rather than 108.
    k += best - pc;
    add(out, bell(note_hz(k), 0.5, 0.7), u * dur * 0.8 + r.range(0, 0.03), 0.5 + 0.5 * r.uni());
  }
  return out;
}

Buf fanfare(const std::vector<std::pair<double, double>>& notes, double tempo_beat) {
  // bright brass-like tones: band-limited saw through a low-pass that opens on each note
  Buf out;
  double at = 0;
  for (auto [key, beats] : notes) {
    const double dur = beats * tempo_beat;
    Osc a, b;
    Biquad lp;
    const double f = note_hz(key);
    // Each note is rendered 0.25 s past its length, so that its release rings into the next note.
    Buf n = gen(dur + 0.25, [&, dur, f](double t) {
      // The cutoff jumps from 2 to 8 times the note's pitch during the attack and sinks back,
      // which gives the brassy bite. Tying it to f gives high and low notes the same character.
      lp.set(f * (2 + 6 * env_ad(t, 0.03, 0.25)), 0.8, 0);
      // The second saw is 0.4 percent sharp and beats slowly against the first, which has a light
      // 5 Hz vibrato. One player sounds like several.
      const double v = 0.6 * a.saw(f * (1 + 0.003 * std::sin(TAU * 5 * t))) + 0.4 * b.saw(f * 1.004);
      // The max keeps the hold from going negative for notes shorter than 60 ms.
      return lp.run(v) * env_hold(t, 0.02, std::max(0.0, dur - 0.06), 0.2);
    });
    add(out, n, at);
    // Advances by the written length, not the rendered one, so the release tails do not delay the
    // rhythm.
    at += dur;
  }
  return out;
}

Buf popper(uint64_t seed) {
  Buf p = noise_band(0.12, seed, 0.7, [](double) { return 1800.0; }, [](double t) { return env_ad(t, 0.001, 0.018); });
  add(p, thump(0.08, 300, 120), 0, 0.6);
  return p;
}

// Maps each name accepted by `soundgen sfx` to its recipe. A name must match its key letter for
// letter, whatever its spelling. Entries that give only a function peak at -3 dB and do not loop.
std::map<std::string, Effect> effects() {
  std::map<std::string, Effect> e;

  // ---- taps, moves and places
  e["click"] = {[] {
    Osc o, h;
    return gen(0.08, [&](double t) {
      return 0.8 * o.sine(1500 - 500 * t / 0.08) * env_ad(t, 0.001, 0.012) + 0.3 * h.sine(3200) * env_ad(t, 0.0005, 0.004);
    });
  }};
  e["clickObject"] = {[] {  // a bubble pop
    Osc o;
    // The tone falls from 1280 Hz towards 380 Hz with an 18 ms time constant, and this fast drop
    // makes the pop.
    Buf b = gen(0.14, [&](double t) { return o.sine(380 + 900 * std::exp(-t / 0.018)) * env_ad(t, 0.002, 0.035); });
    return b;
  }};
  e["collision"] = {[] {  // a soft bump: low thud with a little wooden knock
    Buf b = thump(0.35, 180, 60);
    add(b, marimba(392, 0.25), 0, 0.25);
    add(b, noise_band(0.1, 3, 0.7, [](double) { return 500.0; }, [](double t) { return env_ad(t, 0.001, 0.02); }), 0, 0.5);
    return b;
  }};
  e["itemMovein"] = {[] {
    Buf b = whoosh(0.45, 500, 2800, 11);
    Osc o;
    add(b, gen(0.45, [&](double t) { return 0.25 * o.sine(400 + 700 * t / 0.45) * std::sin(PI * t / 0.45); }), 0);
    return b;
  }};
  e["itemmoveout"] = {[] {
    Buf b = whoosh(0.45, 2800, 450, 12);
    Osc o;
    add(b, gen(0.45, [&](double t) { return 0.25 * o.sine(1100 - 700 * t / 0.45) * std::sin(PI * t / 0.45); }), 0);
    return b;
  }};
  e["objScale"] = {[] {  // a growing "bwoop"
    Osc o, v;
    return gen(0.5, [&](double t) {
      const double u = t / 0.5;
      // The pitch glides from 260 to 832 Hz, a factor of 3.2, with a 9 Hz vibrato on top.
      const double f = 260 * std::pow(3.2, smooth(u)) * (1 + 0.03 * v.sine(9));
      return (o.sine(f) + 0.2 * std::sin(2 * TAU * o.ph)) * env_hold(t, 0.03, 0.3, 0.17);
    });
  }};
  e["move"] = {[] { return whoosh(0.35, 700, 1700, 21); }};
  e["move1"] = {[] {  // a little slide-whistle zip
    Osc o;
    return gen(0.3, [&](double t) { return o.sine(520 + 500 * smooth(t / 0.22)) * env_hold(t, 0.02, 0.18, 0.1); });
  }};
  e["ketch"] = {[] {  // catching: a bright pluck with a soft snap
    Buf b = pluck(659.3, 0.3, 5, 0.993);
    Buf s = pluck(987.8, 0.3, 6, 0.99);
    add(b, s, 0.0, 0.5);
    // Shortens the ringing strings to a quick pluck. It comes before the noise is added, so the
    // snap keeps its own envelope.
    for (size_t i = 0; i < b.size(); ++i) b[i] *= static_cast<float>(env_ad(static_cast<double>(i) / SR, 0.001, 0.09));
    add(b, noise_band(0.03, 7, 1, [](double) { return 3000.0; }, [](double t) { return env_ad(t, 0.0005, 0.004); }), 0, 0.4);
    return b;
  }};
  e["placesound"] = {[] {  // a wooden block set down
    Buf b = marimba(523.3, 0.3);
    add(b, thump(0.2, 200, 90), 0, 0.7);
    return b;
  }};
  e["jmp"] = {[] {
    Osc o;
    return gen(0.35, [&](double t) { return o.sine(300 + 600 * smooth(t / 0.16)) * env_hold(t, 0.01, 0.12, 0.2); });
  }};
  e["circusjmp"] = {[] {  // a springy boing and a slide whistle up
    Buf b = boing(0.7, 180, 520, 0.12);
    Osc o;
    add(b, gen(0.6, [&](double t) { return 0.6 * o.sine(600 + 900 * smooth(t / 0.45)) * env_hold(t, 0.04, 0.35, 0.2); }), 0.1);
    return b;
  }};
  e["rabit1x"] = {[] { return boing(0.3, 320, 700, 0.05); }};  // one hop

  // ---- right and wrong
  e["wrongEffect"] = {[] {  // a friendly "uh-uh": two soft falling tones
    Buf out;
    for (int k = 0; k < 2; ++k) {
      Osc o, v;
      const double f = k == 0 ? 330 : 262;
      // Each tone sags 4 percent while it sounds, and the second starts lower, 20 ms before the
      // first has finished fading. The peak of -8 below also tells cmd_sfx not to raise it.
      add(out, gen(0.24, [&](double t) { return o.tri(f * (1 - 0.04 * t / 0.24) * (1 + 0.01 * v.sine(6))) * env_hold(t, 0.02, 0.12, 0.1); }),
          0.22 * k);
    }
    return out;
  }, -8};
  e["correct1"] = {[] { return chime_run({79, 84}, 0.12, 0.8); }};
  e["correct2"] = {[] {
    Buf out;
    const int keys[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i) add(out, marimba(note_hz(keys[i]), 0.4), 0.08 * i);
    add(out, bell(note_hz(96), 0.6, 0.6), 0.32, 0.3);
    return out;
  }};
  e["correct3"] = {[] {
    Buf out = chime_run({72, 76, 79}, 0.07, 0.9);
    // A gap of 0 turns this run into a chord, struck just after the three rising notes.
    add(out, chime_run({84, 88, 91}, 0.0, 0.9, 0.7), 0.24, 0.9);
    add(out, shimmer(0.6, 96, 104, 8, 33), 0.3, 0.4);
    return out;
  }};
  e["babywrong1"] = {[] { return speak("en-us+f4", "uh oh", 110, 85, 1.35); }, -6};
  e["babywrong2"] = {[] { return speak("en-us+f2", "oh oh", 110, 90, 1.4); }, -6};
  e["babywrong3"] = {[] { return speak("en-us+f4", "oopsie", 120, 80, 1.35); }, -6};

  // ---- voices
  e["yay"] = {[] { return chorus("yay!", 150, 1.25, {"en-us+f3", "en-us+f4", "en-us+m3", "en-us+f2"}); }};
  e["wow1"] = {[] { return speak("en-us+f3", "wow!", 120, 80, 1.25); }};
  e["wow2"] = {[] { return speak("en-us+m3", "woooww", 90, 75, 1.3, "x-high"); }};
  e["girlmain"] = {[] { return speak("en-us+f4", "hee hee hee", 150, 90, 1.3); }};
  e["boymain"] = {[] { return speak("en-us+m3", "ha ha ha", 150, 70, 1.25); }};
  e["rabitmain"] = {[] {  // a squeaky little giggle
    Buf b = speak("en-us+f2", "hee hee", 170, 95, 1.7);
    add(b, chirp(0.08, 1800, 2600), 0.0, 0.2);
    return b;
  }};
  e["eatingcelebrate"] = {[] {
    Buf b = speak("en-us+f3", "yum yum!", 130, 80, 1.25);
    add(b, chime_run({84, 88, 91}, 0.09, 0.6, 0.7), 0.75, 0.35);
    return b;
  }};
  e["parrot"] = {[] {  // a parrot saying hello, with a fluttery squawk
    Buf b = speak("en-us+f4", "hello!", 140, 99, 1.45);
    // A 38 Hz tremolo swings the gain between 0.5 and 1. It is applied before the squawk is mixed
    // in, so only the words flutter.
    for (size_t i = 0; i < b.size(); ++i) b[i] *= static_cast<float>(0.75 + 0.25 * std::sin(TAU * 38 * i / SR));
    Buf sq = formant_voice(0.18, [](double t) { return 1100 - 1500 * t; }, [](double) { return kEH; },
                           [](double t) { return env_hold(t, 0.01, 0.1, 0.07); }, 0.3, 9);
    add(b, sq, 0, 0.5);
    return b;
  }};

  // ---- animals
  e["cat1"] = {[] { return meow(0.7, 520, 1); }};
  e["cat2"] = {[] { return meow(0.45, 760, 2); }};
  e["catmain"] = {[] {
    Buf b = meow(0.65, 600, 3);
    // a happy purr to finish
    Rng r(4);
    Biquad lp;
    lp.set(400, 0.7, 0);
    Buf purr = gen(0.5, [&](double t) {
      // Noise below about 400 Hz, pulsed 24 times a second, makes the purr.
      return lp.run(r.noise()) * (0.5 + 0.5 * std::sin(TAU * 24 * t)) * env_hold(t, 0.08, 0.25, 0.17) * 2.5;
    });
    // Starts during the last 0.1 s of the meow, so the two run together.
    add(b, purr, 0.55, 0.6);
    return b;
  }};
  e["dog"] = {[] {
    Buf b = bark(330, 1);
    add(b, bark(300, 2), 0.24);
    return b;
  }};
  e["pantring"] = {[] {  // a happy dog panting: "hah-hah-hah"
    Buf out;
    // The vowel and loudness alternate, like breathing out and in. Each breath lasts 0.14 s of a
    // 0.16 s step, which leaves a short gap.
    for (int i = 0; i < 6; ++i) add(out, breath_burst(0.14, i % 2 ? kEH : kAH, 50 + i), 0.16 * i, i % 2 ? 0.7 : 1.0);
    return out;
  }};
  e["monkey"] = {[] {  // "ooh ooh aah aah"
    Buf out;
    const double starts[] = {0, 0.17, 0.38, 0.62};
    for (int i = 0; i < 4; ++i) {
      // The first two calls stay on the low "ooh". The last two are higher and longer and open to
      // "aah" within 50 ms.
      const bool ah = i >= 2;
      const double d = ah ? 0.22 : 0.15;
      Buf v = formant_voice(
          d, [=](double t) { return (ah ? 700 : 480) * (1 + 0.3 * std::sin(PI * t / d)); },
          [=](double t) { return ah ? mix(kOO, kAH, std::min(1.0, t / 0.05)) : kOO; },
          [=](double t) { return env_hold(t, 0.02, d - 0.07, 0.05); }, 0.08, 20 + i);
      add(out, v, starts[i]);
    }
    return out;
  }};
  e["monkey2"] = {[] {  // excited chatter "ee-ee-ee-ee"
    Buf out;
    for (int i = 0; i < 5; ++i) {
      const double d = 0.1;
      Buf v = formant_voice(
          d, [=](double t) { return (950 + 40 * i) * (1 + 0.25 * std::sin(PI * t / d)); }, [](double) { return kEE; },
          [=](double t) { return env_hold(t, 0.01, d - 0.04, 0.03); }, 0.1, 30 + i);
      add(out, v, 0.12 * i);
    }
    return out;
  }};
  e["bird1"] = {[] {
    Buf out = chirp(0.12, 2600, 4200);
    add(out, chirp(0.12, 2700, 4400), 0.2);
    add(out, chirp(0.18, 3800, 2900, 0.3), 0.4);
    return out;
  }};
  e["bird2"] = {[] {  // a trill
    Buf out;
    // Each chirp falls, and each starts lower and quieter than the one before: the ninth runs from
    // 3240 to 2280 Hz at gain 0.6.
    for (int i = 0; i < 9; ++i) add(out, chirp(0.06, 4200 - 120 * i, 3000 - 90 * i), 0.07 * i, 1 - 0.05 * i);
    return out;
  }};
  e["rabit"] = {[] {  // a bunny's nibbling squeaks
    Buf out;
    for (int i = 0; i < 3; ++i) add(out, chirp(0.07, 1600 + 100 * i, 2300 + 100 * i, 0.2), 0.13 * i);
    add(out, boing(0.25, 300, 650, 0.04), 0.36, 0.7);
    return out;
  }};

  // ---- vehicles and things
  e["horn"] = {[] {  // toot-toot
    Buf out;
    for (int k = 0; k < 2; ++k) {
      Osc a, b;
      Biquad lp;
      lp.set(1400, 0.7, 0);
      const double d = k == 0 ? 0.22 : 0.38;
      add(out, gen(d, [&, d](double t) {
        // The note starts 3 percent flat and reaches its pitch within about a tenth of a second,
        // like air filling a real horn.
        const double bend = 1 - 0.03 * std::exp(-t / 0.03);
        return lp.run(0.5 * a.square(392 * bend) + 0.5 * b.square(493.9 * bend)) * env_hold(t, 0.015, d - 0.06, 0.045);
      }), k * 0.3);
    }
    return out;
  }};
  e["train"] = {[] {  // a chugging loop: 8 chuffs over 3.2 s, accent on every fourth
    const double period = 3.2;
    return make_loop(period, 0.05, [](double len) {
      Buf out = buf(len);
      const double beat = 0.4;
      for (int i = 0; i * beat < len; ++i) {
        const double acc = (i % 4 == 0) ? 1.0 : 0.65;
        // The noise seeds repeat every 8 chuffs, which is one period, and the accents every 4.
        // Both must keep dividing the period, or the pattern would not match at the seam.
        Buf ch = noise_band(0.3, 100 + (i % 8), 1.0, [](double t) { return 900 - 500 * std::min(1.0, t / 0.2); },
                            [](double t) { return env_ad(t, 0.01, 0.06); });
        add(out, ch, i * beat, acc);
        add(out, thump(0.15, 110, 70), i * beat, 0.25 * acc);
        // wheels on the rail joints
        add(out, marimba(220, 0.08), i * beat + 0.2, 0.06);
      }
      Rng r(77);
      Biquad lp;
      lp.set(160, 0.7, 0);
      // This rumble does not repeat with the period. The crossfade in make_loop is what joins its
      // end to its start.
      for (auto& v : out) v += static_cast<float>(lp.run(r.noise()) * 0.25);
      // Sounds near the end made add grow the buffer, so it is cut back to the length asked for.
      out.resize(ns(len));
      return out;
    });
  }, -3, true};
  e["truck"] = {[] {  // a friendly engine: vroom up and settle, with a putt-putt
    Osc a, b, am;
    Biquad lp;
    Rng r(9);
    return gen(1.8, [&](double t) {
      // The engine rises from 55 to 90 Hz in the first half second, then settles at 75 Hz between
      // 0.8 and 1.4 s.
      const double f = 55 + 35 * smooth(t / 0.5) - 15 * smooth((t - 0.8) / 0.6);
      lp.set(500 + 600 * smooth(t / 0.5), 0.9, 0);
      const double v = 0.6 * a.saw(f) + 0.4 * b.square(f * 0.5) + 0.15 * r.noise();
      // The putt-putt runs at a quarter of the engine's pitch, so it speeds up and slows down with
      // it.
      return lp.run(v) * (0.75 + 0.25 * am.sine(f / 4)) * env_hold(t, 0.06, 1.4, 0.34);
    });
  }};
  e["cart"] = {[] {  // a shopping cart rolling: rattles over a soft rumble
    Buf out = noise_band(1.2, 41, 0.7, [](double) { return 250.0; }, [](double t) { return 0.6 * env_hold(t, 0.15, 0.8, 0.25); });
    Rng r(42);
    // Random steps of 45 to 75 ms keep the rattle from sounding like a steady beat.
    for (double t = 0.02; t < 1.1; t += r.range(0.045, 0.075)) {
      Buf k = noise_band(0.03, static_cast<uint64_t>(t * 1000), 3, [f = r.range(1500, 2600)](double) { return f; },
                         [](double u) { return env_ad(u, 0.0005, 0.005); });
      // Each rattle is scaled by the envelope of the rumble at its start time, so both swell and
      // die together.
      add(out, k, t, 0.5 * env_hold(t, 0.15, 0.8, 0.25));
    }
    return out;
  }};
  e["handpump"] = {[] {  // a balloon pump: "pfff" rising, with a little squeak
    Buf b = noise_band(0.5, 61, 2.5, [](double t) { return 500 + 1400 * t / 0.5; }, [](double t) { return env_hold(t, 0.05, 0.3, 0.15); });
    add(b, chirp(0.08, 1400, 1700), 0.42, 0.15);
    return b;
  }};
  e["windSound"] = {[] {
    Osc l1, l2;
    // The centre drifts on two sines whose rates do not line up, so the gusts seem irregular. It
    // stays between 130 and 870 Hz.
    return noise_band(
        2.5, 71, 4, [&](double t) { return 500 + 250 * std::sin(TAU * 0.6 * t) + 120 * std::sin(TAU * 1.7 * t + 1); },
        [&](double t) { return (0.7 + 0.3 * std::sin(TAU * 0.8 * t)) * env_hold(t, 0.6, 1.2, 0.7); });
  }};
  e["eating"] = {[] {
    Buf out;
    for (int i = 0; i < 3; ++i) add(out, crunch(0.25, 80 + i), 0.28 * i, 1 - 0.1 * i);
    return out;
  }};

  // ---- the treasure chest
  e["chestAppers"] = {[] {
    Buf b = whoosh(0.9, 300, 2400, 91);
    // Turns the sweep down before the sparkle is added, so that the sparkle stands out.
    for (auto& v : b) v *= 0.4f;
    add(b, shimmer(1.0, 79, 100, 14, 92), 0.05);
    return b;
  }};
  e["treasurebox"] = {[] {  // creak open, then a sparkling run
    Osc o, w;
    Biquad lp;
    lp.set(900, 2, 1);
    Buf b = gen(0.45, [&](double t) {
      // The creak wanders 60 Hz either way about a slowly rising pitch, and the fixed band-pass
      // makes it sound wooden.
      const double f = 160 + 60 * std::sin(TAU * 3 * t) + 40 * t;
      return lp.run(o.saw(f * (1 + 0.05 * w.sine(23)))) * env_hold(t, 0.05, 0.3, 0.1);
    });
    for (auto& v : b) v *= 0.5f;
    add(b, chime_run({72, 76, 79, 84, 88}, 0.08, 0.9, 0.8), 0.4);
    add(b, shimmer(0.6, 96, 103, 8, 93), 0.7, 0.35);
    return b;
  }};
  e["chestshake"] = {[] {  // a rattling chest with coins inside; loops every 0.8 s
    return make_loop(0.8, 0.03, [](double len) {
      Buf out = buf(len);
      Rng r(101);
      // Four knocks of 0.2 s fill one period, an even number, so the alternating marimba pitches
      // continue correctly across the seam.
      for (int i = 0; i * 0.2 < len; ++i) {
        const double at = i * 0.2;
        add(out, marimba(180 + 20 * (i % 2), 0.15), at, 0.6);
        add(out, thump(0.1, 160, 90), at, 0.4);
        for (int c = 0; c < 3; ++c) add(out, bell(note_hz(98 + (i * 3 + c) % 5), 0.12, 0.5), at + 0.02 + 0.03 * c, 0.15);
      }
      out.resize(ns(len));
      return out;
    });
  }, -3, true};

  // ---- celebrations
  e["celbartion"] = {[] {
    const double beat = 0.15;
    Buf out = fanfare({{67, 1}, {72, 1}, {76, 1}, {79, 2}, {76, 1}, {79, 6}}, beat);
    add(out, popper(111), 0.0, 0.7);
    add(out, popper(112), 0.5, 0.6);
    // The cheer enters at 0.9 s, together with the long last note: six beats of 0.15 s come before
    // it.
    add(out, chorus("yay!", 150, 1.25, {"en-us+f3", "en-us+m3", "en-us+f4"}), 0.9, 0.6);
    add(out, shimmer(1.0, 91, 103, 12, 113), 1.2, 0.3);
    return out;
  }};
  e["celebaration2"] = {[] {
    Buf out;
    const int run[] = {72, 74, 76, 77, 79, 81, 83, 84};
    for (int i = 0; i < 8; ++i) add(out, marimba(note_hz(run[i]), 0.4), 0.07 * i, 0.8);
    add(out, chime_run({84, 88, 91, 96}, 0.0, 1.2, 0.8), 0.6, 0.6);
    add(out, chorus("hooray!", 140, 1.25, {"en-us+f4", "en-us+m3", "en-us+f2"}), 0.85, 0.7);
    add(out, shimmer(1.0, 88, 103, 12, 121), 1.3, 0.3);
    return out;
  }};
  return e;
}

// ---------------------------------------------------------------- WAV io
Buf read_wav_stream(FILE* f, int* rate_out) {
  // Reads the whole stream first, because a pipe from espeak-ng cannot seek.
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) data.insert(data.end(), chunk, chunk + n);
  if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) || std::memcmp(data.data() + 8, "WAVE", 4)) fail("not a WAV");
  // Builds numbers from single bytes, low byte first as WAV stores them, so neither alignment nor
  // host byte order matters.
  auto u16 = [&](size_t o) { return static_cast<unsigned>(data[o] | data[o + 1] << 8); };
  auto u32 = [&](size_t o) { return static_cast<uint32_t>(u16(o) | u16(o + 2) << 16); };
  size_t pos = 12;
  // These hold until a fmt chunk is met. If data came first, it would be read as mono 16-bit and
  // *rate_out would keep the caller's value.
  int channels = 1, bits = 16, fmt = 1;
  while (pos + 8 <= data.size()) {
    const uint32_t len = u32(pos + 4);
    if (!std::memcmp(&data[pos], "fmt ", 4)) {
      fmt = static_cast<int>(u16(pos + 8));
      channels = static_cast<int>(u16(pos + 10));
      *rate_out = static_cast<int>(u32(pos + 12));
      bits = static_cast<int>(u16(pos + 22));
      // 0xFFFE marks the extensible header, which keeps the real format in a later field. Here it
      // is inferred from the sample size: 32 bits means float, anything else integer.
      if (fmt == 0xFFFE) fmt = bits == 32 ? 3 : 1;
    } else if (!std::memcmp(&data[pos], "data", 4)) {
      const size_t start = pos + 8;
      const size_t avail = data.size() - start;
      // A program writing to a pipe cannot go back to fill in the length, so the header may claim
      // more bytes than arrived. The smaller number counts.
      const size_t bytes = std::min<size_t>(avail, len);
      const int bps = bits / 8;
      // Only whole frames are used, and a partial one at the end is dropped.
      const size_t frames = bytes / (bps * channels);
      Buf out(frames);
      for (size_t i = 0; i < frames; ++i) {
        double acc = 0;
        for (int c = 0; c < channels; ++c) {
          const size_t o = start + (i * channels + c) * bps;
          if (fmt == 3 && bits == 32) {
            float v;
            std::memcpy(&v, &data[o], 4);
            acc += v;
          } else if (bits == 16) {
            acc += static_cast<int16_t>(u16(o)) / 32768.0;
          } else if (bits == 32) {
            acc += static_cast<int32_t>(u32(o)) / 2147483648.0;
          } else {
            fail("unsupported WAV sample format");
          }
        }
        // Averaging the channels yields mono without exceeding the input's range.
        out[i] = static_cast<float>(acc / channels);
      }
      return out;
    }
    // Chunks are padded to an even size: a length of 5 moves on by 8 + 5 + 1 bytes.
    pos += 8 + len + (len & 1);
  }
  fail("WAV without data");
}

Buf read_wav(const std::string& path, int* rate) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail("cannot read " + path);
  Buf b = read_wav_stream(f, rate);
  std::fclose(f);
  return b;
}

void write_wav(const std::string& path, const Buf& b) {
  // The sound goes to a temporary name and is renamed at the end, so a failed write leaves no
  // half-finished file under the real name.
  const std::string tmp = path + ".tmp";
  std::ofstream out(tmp, std::ios::binary);
  if (!out) fail("cannot write " + path);
  // Copies the integer as it lies in memory, which matches WAV's byte order on little-endian
  // hosts.
  auto w32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto w16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(b.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size excludes its own first 8 bytes: 36 header bytes remain before the samples.
  w32(36 + bytes);
  out.write("WAVEfmt ", 8);
  w32(16);
  w16(1);
  w16(1);
  w32(SR);
  w32(SR * 2);
  w16(2);
  w16(16);
  out.write("data", 4);
  w32(bytes);
  // Clamping before the conversion makes an overshoot stay at full scale instead of wrapping to
  // the opposite sign. Full scale is 32767 in both directions.
  for (float v : b) w16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.f, 1.f) * 32767.0))));
  out.close();
  // Closing flushes the last bytes, so a full disk shows up here, before the rename.
  if (!out) fail("short write " + path);
  std::rename(tmp.c_str(), path.c_str());
}

// ---------------------------------------------------------------- MIDI
struct MidiEvent {
  // Counted from the start of the piece. track_chunk turns these into the gaps between events that
  // MIDI files store.
  uint32_t tick;
  int order;  // note-offs before note-ons at the same tick
  std::vector<uint8_t> bytes;
};

// Writes a MIDI variable-length number: groups of 7 bits, highest first, with the top bit set on
// all but the last. The groups are collected lowest first and pushed in reverse. 480 is 3 * 128 +
// 96 and becomes 0x83 0x60.
void put_var(std::vector<uint8_t>& v, uint32_t x) {
  uint8_t tmp[5];
  int n = 0;
  tmp[n++] = x & 0x7F;
  while (x >>= 7) tmp[n++] = static_cast<uint8_t>((x & 0x7F) | 0x80);
  while (n) v.push_back(tmp[--n]);
}

std::vector<uint8_t> track_chunk(std::vector<MidiEvent> ev, uint32_t end_tick) {
  // The stable sort keeps events of equal tick and order as they were added, so program and
  // controller settings stay in sequence.
  std::stable_sort(ev.begin(), ev.end(), [](const MidiEvent& a, const MidiEvent& b) {
    return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
  });
  std::vector<uint8_t> body;
  uint32_t now = 0;
  for (const auto& e : ev) {
    // The difference is unsigned and relies on the sort above to stay non-negative.
    put_var(body, e.tick - now);
    now = e.tick;
    body.insert(body.end(), e.bytes.begin(), e.bytes.end());
  }
  // The end marker waits until end_tick, which gives the renderer time for the last notes to ring.
  // If an event lies later, it follows at once.
  put_var(body, end_tick > now ? end_tick - now : 0);
  body.insert(body.end(), {0xFF, 0x2F, 0x00});
  std::vector<uint8_t> out = {'M', 'T', 'r', 'k'};
  // The length goes high byte first and is known only now that the body is complete.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<uint8_t>(body.size() >> s));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// MIDI ticks per beat, the resolution to which note times are rounded.
constexpr int PPQ = 480;

void write_midi(const std::string& path, uint32_t tempo_us, const std::vector<std::vector<MidiEvent>>& tracks, uint32_t end_tick) {
  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  // One track more than the caller gave, because the tempo gets a track of its own at the front.
  const size_t ntr = tracks.size() + 1;
  file.push_back(static_cast<uint8_t>(ntr >> 8));
  file.push_back(static_cast<uint8_t>(ntr));
  file.push_back(PPQ >> 8);
  file.push_back(PPQ & 0xFF);
  // The tempo is stored in three bytes, high byte first: 500000 becomes 07 A1 20. It must fit 24
  // bits, so a score needs a tempo above roughly 3.6 beats per minute.
  std::vector<MidiEvent> meta = {{0, 0, {0xFF, 0x51, 0x03, static_cast<uint8_t>(tempo_us >> 16), static_cast<uint8_t>(tempo_us >> 8), static_cast<uint8_t>(tempo_us)}}};
  auto t0 = track_chunk(meta, end_tick);
  file.insert(file.end(), t0.begin(), t0.end());
  for (const auto& t : tracks) {
    auto c = track_chunk(t, end_tick);
    file.insert(file.end(), c.begin(), c.end());
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  if (!out) fail("cannot write " + path);
}

// Text scores. Lines:
//   tempo 84            beats per minute
//   meter 4             beats per bar: every "|" checks that the bar is full
//   loop                the piece repeats: rendered twice and the second pass kept
//   seconds 4.0         exact length of the finished clip (not for loops)
//   track program=10 velocity=80 volume=100 pan=64 reverb=40 chorus=0 gate=0.9 [drums]
//   then notes: C5:1 means C in octave 5 for 1 beat; a missing ":beats" repeats the last length;
//   chords join with "+" (C4+E4+G4:2); "r" rests; "v=90" changes the velocity; "|" bar checks.
struct Score {
  double tempo = 100;
  // Zero means that no meter was given, and then the bar checks are off.
  double meter = 0;
  bool loop = false;
  // Zero means no fixed length, and cmd_music then trims the tail by level.
  double seconds = 0;
  double beats = 0;  // length of one pass
  struct Note {
    double start, len;
    int key, vel;
  };
  struct Track {
    int program = 0, velocity = 90, volume = 100, pan = 64, reverb = 40, chorus = 0;
    // The fraction of a note's length for which the key is held down. It does not affect when the
    // next note starts.
    double gate = 0.92;
    bool drums = false;
    std::vector<Note> notes;
    // Beat at which the next note starts. After parsing it is the length of the track.
    double cursor = 0;
  };
  std::vector<Track> tracks;
  // MIDI stores whole microseconds per beat, and pass_seconds uses this rounded value too, so the
  // loop cut matches what was rendered. Tempo 84 gives 714286, and 16 beats last 11.428576 s.
  uint32_t tempo_us() const { return static_cast<uint32_t>(std::lround(60e6 / tempo)); }
  double pass_seconds() const { return beats * tempo_us() / 1e6; }
};

int parse_key(const std::string& s) {
  // A token that starts with a digit is taken as the MIDI key number itself, which is handy for
  // drums.
  if (!s.empty() && std::isdigit(static_cast<unsigned char>(s[0]))) return std::stoi(s);
  static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  if (s.empty() || s[0] < 'A' || s[0] > 'G') fail("bad note '" + s + "'");
  int k = base[s[0] - 'A'];
  size_t i = 1;
  while (i < s.size() && (s[i] == '#' || s[i] == 'b')) k += s[i++] == '#' ? 1 : -1;
  if (i >= s.size()) fail("note '" + s + "' has no octave");
  // Octaves are numbered so that C4 is 60. Bb3 gives 11 - 1 + 12 * 4 = 58.
  return k + 12 * (std::stoi(s.substr(i)) + 1);
}

Score parse_score(const std::string& path) {
  std::ifstream in(path);
  if (!in) fail("cannot read " + path);
  Score sc;
  std::string line;
  int lineno = 0;
  // Both are reset by each track line, so a track inherits neither its first note length nor its
  // bar position from the track above.
  double last_len = 1, bar_start = 0;
  auto where = [&] { return path + ":" + std::to_string(lineno) + ": "; };
  while (std::getline(in, line)) {
    ++lineno;
    // a comment starts with '#' at the start of a line or after a space ("F#4" is a note)
    for (size_t h = 0; h < line.size(); ++h)
      if (line[h] == '#' && (h == 0 || std::isspace(static_cast<unsigned char>(line[h - 1])))) {
        line.resize(h);
        break;
      }
    std::istringstream ss(line);
    std::string tok;
    if (!(ss >> tok)) continue;
    if (tok == "tempo") {
      ss >> sc.tempo;
    } else if (tok == "meter") {
      ss >> sc.meter;
    } else if (tok == "loop") {
      sc.loop = true;
    } else if (tok == "seconds") {
      ss >> sc.seconds;
    } else if (tok == "track") {
      Score::Track t;
      std::string kv;
      while (ss >> kv) {
        if (kv == "drums") {
          t.drums = true;
          continue;
        }
        const auto eq = kv.find('=');
        if (eq == std::string::npos) fail(where() + "bad track option " + kv);
        const std::string k = kv.substr(0, eq);
        const double v = std::stod(kv.substr(eq + 1));
        if (k == "program") t.program = static_cast<int>(v);
        else if (k == "velocity") t.velocity = static_cast<int>(v);
        else if (k == "volume") t.volume = static_cast<int>(v);
        else if (k == "pan") t.pan = static_cast<int>(v);
        else if (k == "reverb") t.reverb = static_cast<int>(v);
        else if (k == "chorus") t.chorus = static_cast<int>(v);
        else if (k == "gate") t.gate = v;
        else fail(where() + "unknown track option " + k);
      }
      sc.tracks.push_back(t);
      last_len = 1;
      bar_start = 0;
    } else {
      if (sc.tracks.empty()) fail(where() + "notes before any track");
      Score::Track& t = sc.tracks.back();
      // The first token was already taken to look for a keyword, so the line is read again from
      // its start. clear comes with it because a line of one token has set the end-of-file flag,
      // which would stop further reads.
      ss.clear();
      ss.str(line);
      while (ss >> tok) {
        if (tok == "|") {
          // A bar line with no beats since the last one passes, so a line may open with "|". The
          // tolerance covers lengths such as thirds, which do not add up exactly.
          if (sc.meter > 0 && t.cursor > bar_start && std::abs(t.cursor - bar_start - sc.meter) > 1e-6)
            fail(where() + "bar of " + std::to_string(t.cursor - bar_start) + " beats");
          bar_start = t.cursor;
          continue;
        }
        if (tok.rfind("v=", 0) == 0) {
          // The new velocity is stored in the track, so it stays in force on the following lines
          // as well.
          t.velocity = std::stoi(tok.substr(2));
          continue;
        }
        std::string pitches = tok;
        if (auto c = tok.find(':'); c != std::string::npos) {
          pitches = tok.substr(0, c);
          // The length carries over to later tokens, rests included. "C4:0.5 D4 r E4:2" starts its
          // notes at 0, 0.5 and 1.5 and ends at 3.5.
          last_len = std::stod(tok.substr(c + 1));
        }
        if (pitches != "r") {
          std::stringstream ps(pitches);
          std::string p;
          while (std::getline(ps, p, '+')) t.notes.push_back({t.cursor, last_len, parse_key(p), t.velocity});
        }
        // Advances once per token, so all notes of a chord share one start.
        t.cursor += last_len;
      }
    }
  }
  for (const auto& t : sc.tracks) sc.beats = std::max(sc.beats, t.cursor);
  // The loop is cut at a single length for all tracks, so a shorter track would leave a gap in
  // each round.
  for (const auto& t : sc.tracks)
    if (sc.loop && std::abs(t.cursor - sc.beats) > 1e-6) fail(path + ": in a loop every track must have the same length");
  if (sc.tracks.empty()) fail(path + ": no tracks");
  return sc;
}

int cmd_midi(const std::string& score_path, const std::string& out) {
  const Score sc = parse_score(score_path);
  // A loop is played twice, so that the second pass, which cmd_music keeps, already contains the
  // ringing tails of the first.
  const int passes = sc.loop ? 2 : 1;
  std::vector<std::vector<MidiEvent>> tracks;
  int next_channel = 0;
  for (const auto& t : sc.tracks) {
    // General MIDI reserves channel 9, counted from 0, for drums. Other tracks skip it, which
    // leaves room for 15 of them.
    int ch = t.drums ? 9 : next_channel++;
    if (next_channel == 9) next_channel = 10;
    if (ch > 15) fail("too many tracks");
    const auto c = static_cast<uint8_t>(ch);
    std::vector<MidiEvent> ev;
    // Program, volume, pan, reverb and chorus are set at tick 0, a beat before the first note can
    // sound.
    ev.push_back({0, 0, {static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(t.program)}});
    ev.push_back({0, 0, {static_cast<uint8_t>(0xB0 | c), 7, static_cast<uint8_t>(t.volume)}});
    ev.push_back({0, 0, {static_cast<uint8_t>(0xB0 | c), 10, static_cast<uint8_t>(t.pan)}});
    ev.push_back({0, 0, {static_cast<uint8_t>(0xB0 | c), 91, static_cast<uint8_t>(t.reverb)}});
    ev.push_back({0, 0, {static_cast<uint8_t>(0xB0 | c), 93, static_cast<uint8_t>(t.chorus)}});
    for (int p = 0; p < passes; ++p)
      for (const auto& n : t.notes) {
        const double st = n.start + p * sc.beats;
        const auto on = static_cast<uint32_t>(std::lround(st * PPQ) + PPQ);  // one beat of lead-in
        // The gate shortens only the sounding part. A one-beat note at the start with gate 0.92
        // goes on at tick 480 and off at 922.
        const auto off = static_cast<uint32_t>(std::lround((st + n.len * t.gate) * PPQ) + PPQ);
        ev.push_back({on, 1, {static_cast<uint8_t>(0x90 | c), static_cast<uint8_t>(n.key), static_cast<uint8_t>(n.vel)}});
        // The release comes at least one tick after the start. At the same tick it would be sorted
        // before the note-on, and the note would hang.
        ev.push_back({std::max(off, on + 1), 0, {static_cast<uint8_t>(0x80 | c), static_cast<uint8_t>(n.key), 0}});
      }
    tracks.push_back(std::move(ev));
  }
  // room for the last notes and the reverb to ring out (1.5 s)
  const auto end = static_cast<uint32_t>(std::lround((passes * sc.beats + 1) * PPQ + 1.5 * 1e6 / sc.tempo_us() * PPQ));
  write_midi(out, sc.tempo_us(), tracks, end);
  return 0;
}

int cmd_note(int program, int key, double seconds, const std::string& out) {
  const uint32_t tempo_us = 500000;  // 120 bpm: 960 ticks a second
  // At 120 beats per minute a second is two beats, hence the factor 2.
  const auto len = static_cast<uint32_t>(std::lround(seconds * 2 * PPQ));
  std::vector<MidiEvent> ev = {{0, 0, {0xC0, static_cast<uint8_t>(program)}},
                               {0, 0, {0xB0, 91, 30}},
                               {0, 1, {0x90, static_cast<uint8_t>(key), 100}},
                               {len, 0, {0x80, static_cast<uint8_t>(key), 0}}};
  // Leaves one more second after the release for the sound to die away.
  write_midi(out, tempo_us, {ev}, len + 2 * PPQ);
  return 0;
}

// The score must be the one cmd_midi used for this render, because the lead-in, pass length and
// clip length are worked out from it again and not read from the audio.
int cmd_music(const std::string& score_path, const std::string& in, const std::string& out) {
  const Score sc = parse_score(score_path);
  int rate = 0;
  Buf b = read_wav(in, &rate);
  if (rate != SR) fail(in + ": expected 48 kHz");
  const size_t lead = ns(sc.tempo_us() / 1e6);  // the one-beat lead-in
  if (sc.loop) {
    const size_t L = ns(sc.pass_seconds());
    // Pads a render that is too short, so that the cut below stays inside the buffer.
    if (b.size() < lead + 2 * L) b.resize(lead + 2 * L, 0.f);
    // Keeps the second pass to the exact sample. No fade or trim follows, because the end has to
    // run straight into the start.
    b = Buf(b.begin() + static_cast<ptrdiff_t>(lead + L), b.begin() + static_cast<ptrdiff_t>(lead + 2 * L));
  } else {
    b.erase(b.begin(), b.begin() + static_cast<ptrdiff_t>(std::min(b.size(), lead)));
    if (sc.seconds > 0) {
      // Cut or padded to the exact length before the fade, so that the fade finishes on the last
      // sample.
      b.resize(ns(sc.seconds), 0.f);
      // The fade takes a quarter of the clip, at most 0.6 s: a clip of 1.2 s gets 0.3 s.
      fade(b, 0, std::min(0.6, sc.seconds / 4));
    } else {
      trim_silence(b, -60, 0.05);
      fade(b, 0, 0.3);
    }
  }
  normalize(b, -3);
  write_wav(out, b);
  return 0;
}

int cmd_finish(const std::string& in, const std::string& out, double max_sec, double fade_sec) {
  int rate = 0;
  Buf b = read_wav(in, &rate);
  if (rate != SR) b = resample(b, rate, SR);
  trim_silence(b, -55, 0.02);
  // A limit of zero or less means no limit. The cut comes before the fade, so that the fade falls
  // on the new end.
  if (max_sec > 0 && b.size() > ns(max_sec)) b.resize(ns(max_sec));
  fade(b, 0.002, fade_sec);
  // Comes last because the cut or the fade may have removed the loudest sample.
  normalize(b, -3);
  write_wav(out, b);
  return 0;
}

int cmd_sfx(const std::string& name, const std::string& out) {
  auto all = effects();
  auto it = all.find(name);
  if (it == all.end()) fail("no effect named " + name);
  Buf b = it->second.make();
  if (!it->second.loop) {
    trim_silence(b, -60, 0.01);
    fade(b, 0.002, 0.01);
  }
  // Effects that ask for a peak below -3 dB are meant to stay soft, so they are not raised, and
  // neither is the click.
  level(b, it->second.peak_db, it->second.peak_db >= -3 && name != "click");
  write_wav(out, b);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  try {
    // A command runs only with its exact number of arguments. Anything else falls through to the
    // usage text and exit code 2, while a failed command returns 1.
    if (a.size() == 3 && a[0] == "sfx") return cmd_sfx(a[1], a[2]);
    if (a.size() == 1 && a[0] == "list") {
      for (const auto& [n, e] : effects()) std::printf("%s\n", n.c_str());
      return 0;
    }
    // Text that is not a number makes stoi or stod throw, and the handler below reports it like
    // any other error.
    if (a.size() == 5 && a[0] == "note") return cmd_note(std::stoi(a[1]), std::stoi(a[2]), std::stod(a[3]), a[4]);
    if (a.size() == 3 && a[0] == "midi") return cmd_midi(a[1], a[2]);
    if (a.size() == 4 && a[0] == "music") return cmd_music(a[1], a[2], a[3]);
    if (a.size() == 5 && a[0] == "finish") return cmd_finish(a[1], a[2], std::stod(a[3]), std::stod(a[4]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "soundgen: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: soundgen sfx NAME OUT.wav | list | note PROGRAM KEY SECONDS OUT.mid | midi SCORE OUT.mid |\n"
               "       music SCORE IN.wav OUT.wav | finish IN.wav OUT.wav MAXSEC FADESEC\n");
  return 2;
}
