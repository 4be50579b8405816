// The floating-point benchmark's data and what it shows of them: the four
// test waveforms, the plot scales, and the pass over the spectrum that
// draws its bars and removes the high harmonics.
#pragma once
#include <cstdint>

#include "kvfloat/fft.h"

enum class DataSet { square, triangle, sine, mixture };

// Fills samples[0..n-1] with the waveform (imaginary parts 0). With the
// random factor each real part gets the next number of the suite's
// generator divided by 200000.0; the generator is not seeded here.
void generate_data(Sample* samples, uint16_t n, DataSet set, bool random_factor);

// Pixels per sample: the screen width over n when that is at least 2,
// otherwise the largest power of two not above the width, over n.
double plot_x_scale(int numxpixels, uint16_t n);

// Pixels per unit of sample value, upward: a value of 1.0 stands a third of
// the screen height above the middle line.
double plot_y_scale(int numypixels);

// Harmonics above this one are removed by the filter, and so is the mean.
inline constexpr int HIGHEST_KEPT_HARMONIC = 10;

// For i = 0..n/2: calls bar(i, m, kept, context) with m = |samples[i]| as
// it was before any clearing. With the filter, i = 0 and i above the
// highest kept harmonic are not kept: samples i and n - i are set to zero
// (for i = 0 that is the spare slot samples[n], which must exist).
void spectrum_pass(Sample* samples, uint16_t n, bool filter,
                   void (*bar)(int i, double magnitude, bool kept, void* context), void* context);
