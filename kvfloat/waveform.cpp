/*
 * Produces the test data and the spectrum pass run between the two transforms: generate_data fills
 * the array, and spectrum_pass hands each lower bin's magnitude to a drawing callback and, with
 * the filter, zeroes a bin and its mirror.
 */
#include "waveform.h"

#include <cmath>

#include "platform/machine/rng.h"

void generate_data(Sample* x, uint16_t n, DataSet set, bool random_factor)
{
    const double w = KV_TWO_PI / n;
    for (unsigned i = 0; i < n; ++i) {
        double value = 0.0;
        switch (set) {
        // With n = 8, samples 0 to 4 are +1 and 5 to 7 are -1.
        case DataSet::square: value = i <= n / 2u ? 1.0 : -1.0; break;
        case DataSet::triangle: {
            double whole = 0.0;
            value = 1.0 - 2.0 * std::modf(2.0 * i / n, &whole);
            break;
        }
        case DataSet::sine: value = std::sin(i * w); break;
        case DataSet::mixture: {
            const double t = i * w;
            // The 11th harmonic lies above HIGHEST_KEPT_HARMONIC, so the filter removes it.
            value = std::sin(t) + std::sin(11 * t) / 3.0;
            break;
        }
        }
        x[i].im = 0.0;
        x[i].re = value;
        if (random_factor) x[i].re += kv::rand() / 200000.0;
    }
}

double plot_x_scale(int numxpixels, uint16_t n)
{
    const double scale = static_cast<double>(numxpixels) / n;
    if (scale >= 2.0) return scale;
    const uint16_t width = numxpixels > 0 ? static_cast<uint16_t>(numxpixels) : 0;
    // Width 640, n 2048: 0.3125 is below 2, so the scale is 512 / 2048 = 0.25.
    return static_cast<double>(1u << log2_floor(width)) / n;
}

double plot_y_scale(int numypixels) { return numypixels / -3.0; }

void spectrum_pass(Sample* x, uint16_t n, bool filter, void (*bar)(int, double, bool, void*), void* context)
{
    for (unsigned i = 0; i <= n / 2u; ++i) {
        const double m = std::sqrt(x[i].re * x[i].re + x[i].im * x[i].im);
        const bool kept = !(filter && (i == 0 || i > HIGHEST_KEPT_HARMONIC));
        if (!kept) {
            x[i] = Sample{0.0, 0.0};
            x[n - i] = Sample{0.0, 0.0};
        }
        bar(static_cast<int>(i), m, kept, context);
    }
}
