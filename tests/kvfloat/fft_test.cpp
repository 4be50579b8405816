/*
 * Tests for the transform and waveform code: results of fft_full_turn with an exact 2π turn are
 * checked against a term-by-term DFT, and fft with the benchmark's turn is checked against a bound
 * worked out from that turn's error. It also pins bit_reverse, log2_floor, the four data sets, the
 * random factor drawn from kv::rand, the plot scales and spectrum_pass's filter and per-bar
 * callback. Most tests build input with data(), which seeds the generator to 1 first, so repeated
 * fills give identical samples. Errors are measured as the largest complex distance per element,
 * relative to the largest output magnitude.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "kvfloat/fft.h"
#include "kvfloat/waveform.h"
#include "platform/machine/rng.h"

namespace {

// Each loop over data sets covers these four, and name() labels the failure message with the set.
constexpr DataSet ALL_SETS[] = {DataSet::square, DataSet::triangle, DataSet::sine, DataSet::mixture};
const char* name(DataSet s)
{
    switch (s) {
    case DataSet::square: return "square";
    case DataSet::triangle: return "triangle";
    case DataSet::sine: return "sine";
    case DataSet::mixture: return "mixture";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

// The waveform with the random factor, from a freshly seeded generator, and
// the spare slot after it.
std::vector<Sample> data(DataSet set, uint16_t n, bool random_factor = true)
{
    // One element more than n because spectrum_pass also works on slot x[n]; every slot starts at
    // zero.
    std::vector<Sample> x(n + 1u, Sample{0.0, 0.0});
    // Seeding here makes each call with the same set and n give the same random factors, since
    // generate_data does not seed by itself.
    kv::srand(1);
    generate_data(x.data(), n, set, random_factor);
    return x;
}

// The discrete Fourier transform summed term by term, with the exact turn.
std::vector<Sample> direct_dft(const std::vector<Sample>& x, unsigned n)
{
    std::vector<Sample> out(n);
    for (unsigned k = 0; k < n; ++k) {
        double re = 0.0, im = 0.0;
        for (unsigned j = 0; j < n; ++j) {
            // Reducing j·k mod n keeps the angle in [0, 2π) before scaling. For example, n=4, j=3,
            // k=3 gives 9 mod 4 = 1, a quarter turn.
            const double a = 2.0 * std::numbers::pi * static_cast<double>((uint64_t{j} * k) % n) / n;
            // Multiplies by e^(−ia), the forward sign: for a=π/2 the term becomes (x.im, −x.re).
            re += x[j].re * std::cos(a) + x[j].im * std::sin(a);
            im += x[j].im * std::cos(a) - x[j].re * std::sin(a);
        }
        out[k] = Sample{re, im};
    }
    return out;
}

double largest(const std::vector<Sample>& x, unsigned n)
{
    double m = 0.0;
    // The largest output magnitude scales the relative 1e-9 tolerance used by every comparison.
    for (unsigned i = 0; i < n; ++i) m = std::max(m, std::hypot(x[i].re, x[i].im));
    return m;
}

double sum_abs(const std::vector<Sample>& x, unsigned n)
{
    double s = 0.0;
    // Σ|x| bounds any single DFT output, so an angle error δ in every factor moves an output by at
    // most δ·Σ|x|.
    for (unsigned i = 0; i < n; ++i) s += std::hypot(x[i].re, x[i].im);
    return s;
}

double largest_difference(const std::vector<Sample>& a, const std::vector<Sample>& b, unsigned n)
{
    double m = 0.0;
    // Distance in the complex plane, so real and imaginary errors count together.
    for (unsigned i = 0; i < n; ++i) m = std::max(m, std::hypot(a[i].re - b[i].re, a[i].im - b[i].im));
    return m;
}

TEST(Fft, AlgorithmWithTheExactTurnMatchesTheDirectSum)
{
    for (DataSet set : ALL_SETS)
        for (int nbits : {0, 1, 2, 3, 5, 8, 11}) {
            // nbits 0 gives a single point, whose transform is the point itself.
            const auto n = static_cast<uint16_t>(1u << nbits);
            auto x = data(set, n);
            const auto want = direct_dft(x, n);
            fft_full_turn(x.data(), n, static_cast<int16_t>(nbits), 2.0 * std::numbers::pi);
            EXPECT_LE(largest_difference(x, want, n), 1e-9 * largest(want, n)) << name(set) << " n=" << n;
        }
}

// The benchmark's turn, 6.283185, puts each factor's angle off by at most
// nbits/2 times its error (the half turns of the butterflies stay exact),
// which bounds how far the transform may stray from the exact sum.
TEST(Fft, BenchmarkTransformStaysWithinItsTurnsError)
{
    const double turn_error = 2.0 * std::numbers::pi - KV_TWO_PI;
    for (DataSet set : ALL_SETS)
        for (int nbits : {3, 7, 11}) {
            const auto n = static_cast<uint16_t>(1u << nbits);
            auto x = data(set, n);
            const auto want = direct_dft(x, n);
            // For nbits=11 this allows 5.5 × turn_error × Σ|x|.
            const double bound = nbits / 2.0 * turn_error * sum_abs(x, n);
            fft(x.data(), n, static_cast<int16_t>(nbits));
            // The 1e-9 relative term leaves room for rounding on top of the turn's error.
            EXPECT_LE(largest_difference(x, want, n), bound + 1e-9 * largest(want, n)) << name(set) << " n=" << n;
        }
}

TEST(Fft, UsesTheBenchmarksTurnForItsFactors)
{
    // A single impulse at 1 of four: X[1] is the factor at a quarter turn,
    // whose cosine is not 0 with 6.283185 for a full turn.
    std::vector<Sample> x = {{0, 0}, {1, 0}, {0, 0}, {0, 0}};
    fft(x.data(), 4, 2);
    // The real part should match the cosine of the benchmark's quarter turn, and the imaginary
    // part its negated sine, the same forward sign as direct_dft.
    EXPECT_NEAR(x[1].re, std::cos(6.283185 / 4), 1e-15);
    EXPECT_NEAR(x[1].im, -std::sin(6.283185 / 4), 1e-15);
    // Guards against the transform quietly using an exact π/2, whose cosine would round to about
    // 0.
    EXPECT_NE(x[1].re, 0.0);
}

// Two forward DFTs give n·x[(n−j) mod n].
TEST(Fft, TwiceGivesNTimesTheMirroredInput)
{
    for (DataSet set : ALL_SETS)
        for (int nbits : {0, 1, 4, 11}) {
            const auto n = static_cast<uint16_t>(1u << nbits);
            const auto original = data(set, n);
            std::vector<Sample> mirrored(n);
            for (unsigned j = 0; j < n; ++j) {
                // (n−j) % n keeps index 0 in place. For n=4 the order becomes x0, x3, x2, x1.
                mirrored[j] = original[(n - j) % n];
                mirrored[j].re *= n;
                mirrored[j].im *= n;
            }
            auto exact = original;
            fft_full_turn(exact.data(), n, static_cast<int16_t>(nbits), 2.0 * std::numbers::pi);
            fft_full_turn(exact.data(), n, static_cast<int16_t>(nbits), 2.0 * std::numbers::pi);
            EXPECT_LE(largest_difference(exact, mirrored, n), 1e-9 * largest(mirrored, n)) << name(set) << " n=" << n;

            // With the benchmark's turn, both passes stray within the bound
            // of the test above.
            auto x = original;
            fft(x.data(), n, static_cast<int16_t>(nbits));
            fft(x.data(), n, static_cast<int16_t>(nbits));
            // Doubles the single-pass bound and scales it by n. The first pass's error can grow
            // n-fold in the second sum, and the second pass's own error is bounded by Σ|X| ≤
            // n·Σ|x|.
            const double bound = 2.0 * nbits / 2.0 * (2.0 * std::numbers::pi - KV_TWO_PI) * n * sum_abs(original, n);
            EXPECT_LE(largest_difference(x, mirrored, n), bound + 1e-9 * largest(mirrored, n)) << name(set) << " n=" << n;
        }
}

TEST(Fft, BitReverseAndLog2Floor)
{
    const struct {
        uint16_t value;
        int16_t nbits;
        uint16_t reversed;
    } reverse_cases[] = {
        {0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {1, 3, 4}, {6, 3, 3}, {0xFFFF, 3, 7}, {1, 11, 1024},
        {0x0403, 11, 0x0601}, {0x8000, 16, 1}, {0xFFFE, 16, 0x7FFF},
    };
    // Only the low nbits bits are reversed and higher ones are dropped. For example, 6 = 110 over
    // three bits gives 011 = 3, and 0xFFFF over three bits gives 7.
    for (const auto& c : reverse_cases) EXPECT_EQ(bit_reverse(c.value, c.nbits), c.reversed) << c.value << "/" << c.nbits;

    const struct {
        uint16_t value, log;
    } log_cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {511, 8}, {512, 9}, {640, 9}, {720, 9}, {0xFFFF, 15}};
    // Zero yields 0, the same as one.
    for (const auto& c : log_cases) EXPECT_EQ(log2_floor(c.value), c.log) << c.value;
}

TEST(Waveform, DataSetsOfEightPoints)
{
    // The square's first half and its middle point are +1, the same i ≤ n/2 split checked for 2048
    // points below.
    const double square[8] = {1, 1, 1, 1, 1, -1, -1, -1};
    const double triangle[8] = {1.0, 0.5, 0.0, -0.5, 1.0, 0.5, 0.0, -0.5};
    auto sq = data(DataSet::square, 8, false);
    auto tr = data(DataSet::triangle, 8, false);
    auto si = data(DataSet::sine, 8, false);
    auto mx = data(DataSet::mixture, 8, false);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(sq[i].re, square[i]) << i;
        EXPECT_EQ(tr[i].re, triangle[i]) << i;
        // Samples are spaced by the benchmark's turn over n, not an exact 2π.
        const double t = i * (6.283185 / 8);
        EXPECT_DOUBLE_EQ(si[i].re, std::sin(t)) << i;
        // The mixture adds an eleventh harmonic at one third of the fundamental's amplitude.
        EXPECT_DOUBLE_EQ(mx[i].re, std::sin(t) + std::sin(11 * t) / 3.0) << i;
        for (const auto* set : {&sq, &tr, &si, &mx}) EXPECT_EQ((*set)[i].im, 0.0) << i;
    }
    // At the quarter turn the sine is near its peak and flat, so the turn's small error barely
    // moves the value from 1.
    EXPECT_NEAR(si[2].re, 1.0, 1e-12);
    EXPECT_NEAR(mx[2].re, 1.0 + std::sin(11 * 6.283185 / 4) / 3.0, 1e-12);
}

TEST(Waveform, RandomFactorFollowsTheGeneratorFromSeedOne)
{
    auto x = data(DataSet::square, 2048);
    EXPECT_DOUBLE_EQ(x[0].re, 1.0 + 41 / 200000.0);  // 1.000205
    kv::srand(1);
    for (int i = 0; i < 2048; ++i) {
        // Index 1024 is the middle point and still counts as +1.
        const double base = i <= 1024 ? 1.0 : -1.0;
        // ASSERT stops at the first mismatch rather than reporting up to 2048 of them.
        ASSERT_DOUBLE_EQ(x[i].re, base + kv::rand() / 200000.0) << i;
    }
    // Not seeded by the waveform itself: a second fill goes on in the
    // sequence.
    kv::srand(1);
    // Nine slots leave the spare slot after eight points.
    std::vector<Sample> a(9), b(9);
    generate_data(a.data(), 8, DataSet::sine, true);
    generate_data(b.data(), 8, DataSet::sine, true);
    // The second fill continues the sequence, so its first sample gets a different random factor.
    EXPECT_NE(a[0].re, b[0].re);
}

TEST(Waveform, PlotScales)
{
    const struct {
        int width;
        uint16_t n;
        double scale;
    } cases[] = {{640, 2048, 0.25}, {640, 256, 2.5}, {640, 512, 1.0}, {640, 320, 2.0}, {320, 2048, 0.125},
                 {720, 1024, 0.5}, {640, 1, 640.0}};
    // The scale is not always width over n: 640 over 512 gives 1.0, not 1.25, and 640 over 2048
    // gives 0.25.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(plot_x_scale(c.width, c.n), c.scale) << c.width << "/" << c.n;
    // Height over minus three: 480 gives −160.
    EXPECT_DOUBLE_EQ(plot_y_scale(480), -160.0);
    EXPECT_DOUBLE_EQ(plot_y_scale(350), 350 / -3.0);
}

// Gathers the callback's arguments in call order, one entry per bar.
struct Bars {
    std::vector<int> index;
    std::vector<double> magnitude;
    std::vector<bool> kept;
};

// Matches spectrum_pass's callback, which passes the Bars through its void* context.
void record_bar(int i, double m, bool kept, void* context)
{
    auto& bars = *static_cast<Bars*>(context);
    bars.index.push_back(i);
    bars.magnitude.push_back(m);
    bars.kept.push_back(kept);
}

TEST(Waveform, FilterLeavesOnlyHarmonicsOneToTen)
{
    for (int nbits : {6, 11}) {
        const auto n = static_cast<uint16_t>(1u << nbits);
        auto x = data(DataSet::square, n);
        fft(x.data(), n, static_cast<int16_t>(nbits));
        // A nonzero spare slot shows that spectrum_pass clears it and does not just leave it at
        // zero.
        x[n] = Sample{5.0, 5.0};  // the spare slot is cleared with element 0
        const auto before = x;
        Bars bars;
        spectrum_pass(x.data(), n, true, record_bar, &bars);
        // One bar for each index 0 through n/2.
        ASSERT_EQ(bars.index.size(), n / 2u + 1u);
        for (unsigned i = 0; i <= n; ++i) {
            // Harmonics 1–10 and their mirrors n−10…n−1 survive. For n=64 these are 1–10 and
            // 54–63, so the mean, slot n and all other slots must be zero.
            const bool may_stay = (i >= 1 && i <= 10) || (i >= n - 10u && i < n);
            if (may_stay) {
                EXPECT_EQ(x[i].re, before[i].re) << i;
                EXPECT_EQ(x[i].im, before[i].im) << i;
                // A nonzero kept value keeps the equality checks from passing on cleared slots.
                EXPECT_NE(x[i].re, 0.0) << i;
            } else {
                EXPECT_EQ(x[i].re, 0.0) << i;
                EXPECT_EQ(x[i].im, 0.0) << i;
            }
        }
        for (unsigned i = 0; i <= n / 2u; ++i) {
            EXPECT_EQ(bars.index[i], static_cast<int>(i));
            // Magnitudes as they were before the clearing.
            EXPECT_DOUBLE_EQ(bars.magnitude[i], std::hypot(before[i].re, before[i].im)) << i;
            // Only indices 1–10 among the reported half are flagged as kept.
            EXPECT_EQ(bars.kept[i], i >= 1 && i <= 10) << i;
        }
    }
}

TEST(Waveform, SpectrumPassWithoutFilterOrWithFewPoints)
{
    auto x = data(DataSet::mixture, 64);
    fft(x.data(), 64, 6);
    auto before = x;
    Bars bars;
    spectrum_pass(x.data(), 64, false, record_bar, &bars);
    for (unsigned i = 0; i <= 64; ++i) EXPECT_EQ(x[i].re, before[i].re) << i;
    // Without the filter, nothing changes and every bar is flagged as kept.
    for (bool k : bars.kept) EXPECT_TRUE(k);

    // Sixteen points have no harmonic above 8: only the mean goes.
    x = data(DataSet::square, 16);
    fft(x.data(), 16, 4);
    before = x;
    // With 16 points, 1–10 and 6–15 cover every index but 0. The same Bars keeps collecting
    // entries here.
    spectrum_pass(x.data(), 16, true, record_bar, &bars);
    EXPECT_EQ(x[0].re, 0.0);
    for (unsigned i = 1; i < 16; ++i) EXPECT_EQ(x[i].re, before[i].re) << i;

    // One point: element 0 alone is looked at; it and the spare slot go.
    std::vector<Sample> one = {{3.0, 4.0}, {1.0, 1.0}};
    Bars single;
    spectrum_pass(one.data(), 1, true, record_bar, &single);
    ASSERT_EQ(single.index.size(), 1u);
    // The magnitude of 3+4i is 5.
    EXPECT_DOUBLE_EQ(single.magnitude[0], 5.0);
    EXPECT_EQ(one[0].re, 0.0);
    EXPECT_EQ(one[1].re, 0.0);
}

}  // namespace
