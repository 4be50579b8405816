// Speed of the floating-point benchmark's transform at 2048 points: the
// benchmark's own form, which works out a cosine and a sine for every
// butterfly, beside the same radix-2 algorithm with the factors looked up
// in a table made beforehand. Both in microseconds per transform (the time
// column) and as the usual 5 N log2 N / time figure (MFLOP/s).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kvfloat/fft.h"
#include "kvfloat/waveform.h"
#include "platform/machine/rng.h"

namespace {

constexpr int NBITS = 11;
constexpr uint16_t N = 1u << NBITS;

// The same passes as fft, with factor p read from table[p] instead of
// computed: for context only.
void fft_with_table(Sample* x, uint16_t n, int16_t nbits, const Sample* table)
{
    unsigned half = n / 2u;
    int shift = nbits - 1;
    for (int16_t pass = 0; pass < nbits; ++pass) {
        for (unsigned block = 0; block < n; block += 2 * half) {
            for (unsigned k = block; k < block + half; ++k) {
                const Sample w = table[bit_reverse(static_cast<uint16_t>(k >> shift), nbits)];
                Sample& lo = x[k];
                Sample& hi = x[k + half];
                const double t_re = hi.re * w.re + hi.im * w.im;
                const double t_im = hi.im * w.re - hi.re * w.im;
                hi.re = lo.re - t_re;
                hi.im = lo.im - t_im;
                lo.re += t_re;
                lo.im += t_im;
            }
        }
        --shift;
        half /= 2u;
    }
    for (unsigned k = 0; k < n; ++k) {
        const unsigned r = bit_reverse(static_cast<uint16_t>(k), nbits);
        if (r > k) std::swap(x[k], x[r]);
    }
}

std::vector<Sample> factor_table()
{
    std::vector<Sample> table(N / 2);
    for (unsigned p = 0; p < N / 2; ++p) {
        const double a = p * KV_TWO_PI / N;
        table[p] = Sample{std::cos(a), std::sin(a)};
    }
    return table;
}

const std::vector<Sample>& input()
{
    static const std::vector<Sample> data = [] {
        std::vector<Sample> x(N + 1);
        kv::srand(1);
        generate_data(x.data(), N, DataSet::square, true);
        return x;
    }();
    return data;
}

void report(benchmark::State& state)
{
    // Shown as "MFLOP=x/s": millions of the nominal operations a second.
    const double flops = 5.0 * N * NBITS;
    state.counters["MFLOP"] =
        benchmark::Counter(flops * 1e-6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Each pass starts from the waveform again (a 32 KB copy, well under 1% of
// a transform), so that the values never grow toward overflow.
void BM_FftBenchmarkForm(benchmark::State& state)
{
    std::vector<Sample> x(N + 1);
    for (auto _ : state) {
        std::memcpy(x.data(), input().data(), N * sizeof(Sample));
        fft(x.data(), N, NBITS);
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_FftBenchmarkForm)->Unit(benchmark::kMicrosecond);

void BM_FftFactorTable(benchmark::State& state)
{
    const auto table = factor_table();
    std::vector<Sample> x(N + 1);
    for (auto _ : state) {
        std::memcpy(x.data(), input().data(), N * sizeof(Sample));
        fft_with_table(x.data(), N, NBITS, table.data());
        benchmark::DoNotOptimize(x.data());
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_FftFactorTable)->Unit(benchmark::kMicrosecond);

// The table form must compute the very same transform, or the comparison
// says nothing.
bool forms_agree()
{
    auto a = input(), b = input();
    fft(a.data(), N, NBITS);
    fft_with_table(b.data(), N, NBITS, factor_table().data());
    return std::memcmp(a.data(), b.data(), N * sizeof(Sample)) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!forms_agree()) {
        std::fprintf(stderr, "fft_bench: the table form differs from the transform\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
