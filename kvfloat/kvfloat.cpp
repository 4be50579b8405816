// KVFLOAT: the floating-point test. Fills an array with a test waveform,
// times a forward transform and a second one that brings the waveform back
// (mirrored and scaled), and, when a graphics mode is available, plots the
// data, the spectrum with the high harmonics removed, and the rebuilt
// waveform over the original.
#include "kvfloat/kvfloat.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "graphics/graphics.h"
#include "kvfloat/fft.h"
#include "kvfloat/options.h"
#include "kvfloat/waveform.h"
#include "platform/graph/graph.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/rng.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"
#include "results/figures.h"
#include "results/kvtimer.h"
#include "results/repeat.h"
#include "results/results.h"

namespace {

ResultRecord records[] = {
    make_record(0, "Total: Floating Point"),
    make_record(0, ""),  // forward transform, labelled after timing
    make_record(0, ""),  // second transform, likewise
    make_record(0, "Total Time including graphics"),
    make_record(TICKS_NONE, "KVFLOAT"),
};
constexpr int RECORDED = static_cast<int>(std::size(records)) - 1;  // all but the end record

const char USAGE[] =
    "Usage:  KVFLOAT [-nNBITS] [-q|-t|-m|-s] [-r] [-f] [-g] [-?]\n"
    "   where NBITS is the number of bits in the FFT\n"
    "   (example: 7 is 128 points, 9 is 512 points)\n"
    "   Other options choose data set: -q is squarewave,\n"
    "   -t is triangle, -s sinewave, -m mixture of two sines\n"
    "   -r toggles addition of random factor to the data\n"
    "   -h toggles hi-freq filter; filters everything above the\n"
    "      tenth harmonic before reconstructing the inverse FFT.\n"
    "   -g prevents use of graphics mode.\n"
    "   Note:  This could take a long time on a machine without\n"
    "     an 80x87 math coprocessor.\n";

[[noreturn]] void usage()
{
    std::fputs(USAGE, stdout);
    std::exit(1);
}

// Conversion toward zero, held to the range of a screen coordinate.
short coord(double v)
{
    if (!(v > SHRT_MIN)) return v != v ? 0 : SHRT_MIN;
    if (v >= SHRT_MAX) return SHRT_MAX;
    return static_cast<short>(v);
}

// Progress on the console, shown at once although no line ends.
void say(const char* text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void status(short colour, const char* text)
{
    _settextcolor(colour);
    _outtext(text);
}

// One key, without echo; the scan code of an extended key is taken too so
// that it is not left for whoever reads the keyboard next.
void wait_for_key()
{
    if (kv::kb_getch() == 0) kv::kb_getch();
}

struct Plot {
    double x_scale;
    double y_scale;
    uint16_t n;
};

void spectrum_bar(int i, double m, bool kept, void* context)
{
    const Plot& plot = *static_cast<const Plot*>(context);
    _setcolor(colour_map[kept ? 3 : 2]);
    const short h = coord(plot.y_scale * m * 2.0 / plot.n);
    const short left = coord(i * plot.x_scale), right = coord((plot.n - i) * plot.x_scale);
    _moveto(left, h);
    _lineto(left, 0);
    _moveto(right, h);
    _lineto(right, 0);
}

// The filter of a repetition that is not plotted.
void no_bar(int, double, bool, void*) {}

void plot_data(const Sample* x, const Plot& plot)
{
    _setcolor(colour_map[2]);
    _moveto(0, coord(plot.y_scale * x[0].re));
    for (unsigned v = 1; v < plot.n; ++v) _lineto(coord(plot.x_scale * v), coord(x[v].re * plot.y_scale));
}

// The second transform gives n x[(n - i) mod n]: over -n it draws the
// mirror image back onto the waveform.
void plot_rebuilt(const Sample* x, const Plot& plot)
{
    _setcolor(colour_map[4]);
    _moveto(0, coord(plot.y_scale * x[0].re / plot.n));
    for (unsigned i = 1; i < plot.n; ++i)
        _lineto(coord(i * plot.x_scale), coord(x[i].re * plot.y_scale / -static_cast<double>(plot.n)));
}

// One line of the table. A figure below a second carries its unit
// ("5.23ms") and takes the place of the word "secs", the labels staying
// in their column.
void print_time(TimeFigure figure, const char* label)
{
    if (figure_has_unit(figure)) std::printf("%s:       %s\n", format_time(figure), label);
    else std::printf("%s secs:  %s\n", format_time(figure), label);
}

}  // namespace

int kvfloat_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvfloat", USAGE);
    FloatOptions options;
    if (!parse_float_options(argc, argv, &options)) usage();
    const int nbits = options.nbits;
    const DataSet set = options.set;
    const bool random_factor = options.random_factor, filter = options.filter, automatic = options.automatic,
               no_table = options.no_table;
    bool graphics = options.graphics;
    const char* file_name = options.file_name;
    const int program = options.program;
    const uint16_t n = static_cast<uint16_t>(1u << nbits);

    // The spare element n is the slot the filter clears together with 0.
    auto* x = static_cast<Sample*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(Sample)));
    if (x == nullptr) {
        std::printf("Unable to allocate space for %d points!\n", n);
        return 1;
    }

    videoconfig vc{};
    if (graphics) {
        if (init_graphics(&vc) == 0) {
            std::printf("Unable to use graphics.\n");
            graphics = false;
        } else if (vc.numxpixels <= 0 || vc.numypixels <= 0) {
            // KVGRAPH named a text mode: there is nothing to plot on, so
            // the run goes on on the console as on a machine without
            // graphics.
            _setvideomode(_DEFAULTMODE);
            std::printf("Unable to use graphics.\n");
            graphics = false;
        }
    } else {
        std::printf("Not using graphics.\n");
    }

    Plot plot{0.0, 0.0, n};
    if (graphics) {
        plot.x_scale = plot_x_scale(vc.numxpixels, n);
        plot.y_scale = plot_y_scale(vc.numypixels);
        _setcolor(colour_map[15]);
        _moveto(0, 0);
        _lineto(0, vc.numypixels);
        _setlogorg(0, static_cast<short>(vc.numypixels / 2));
        _moveto(0, 0);
        _lineto(vc.numxpixels, 0);
        status(colour_map[15], "Data...");
    } else {
        say("Data...");
    }

    // One repetition is the data and both transforms, with the filter
    // between them. The first one is the run the user watches: it alone
    // plots and shows its progress (a plot drawn again would cross the
    // status line), so the time including graphics is its own.
    Repetitions times(RECORDED);
    for (int pass = 0, passes = repeat_count(); pass < passes; ++pass) {
        const bool first = pass == 0;
        if (first) start_timer(0);
        kv::srand(1);  // the generator's first state: every repetition gets the same data
        generate_data(x, n, set, random_factor);
        if (first && graphics) {
            plot_data(x, plot);
            status(colour_map[2], "FFT...");
        } else if (first) {
            say("FFT...");
        }

        start_timer(1);
        fft(x, n, static_cast<int16_t>(nbits));
        mark_time();
        const int32_t forward_ticks = elapsed_ticks(1);
        const int64_t forward_ns = elapsed_ns(1);
        times.add(1, forward_ticks, forward_ns);

        if (graphics) {
            if (first && filter) status(colour_map[3], "filtered...");
            spectrum_pass(x, n, filter, first ? spectrum_bar : no_bar, &plot);
            if (first) status(colour_map[4], "Reverse...");
        } else if (first) {
            // Without the spectrum on screen the data stay as they are: the
            // filter belongs to the plotted run only.
            say("Reverse...");
        }

        start_timer(1);
        fft(x, n, static_cast<int16_t>(nbits));
        mark_time();
        times.add_elapsed(2, 1);
        // The total of this repetition's two transforms; the fastest total
        // is then taken like any other figure.
        const int64_t reverse_ns = elapsed_ns(1);
        times.add(0, forward_ticks + elapsed_ticks(1), forward_ns < 0 || reverse_ns < 0 ? -1 : forward_ns + reverse_ns);

        if (first) {
            if (graphics) plot_rebuilt(x, plot);
            mark_time();
            times.add_elapsed(3, 0);
        }
    }

    if (graphics) {
        status(colour_map[15], "Done.\nTest complete -- press any key...");
        if (!automatic) wait_for_key();
        _setvideomode(_DEFAULTMODE);
    } else {
        say("Done.\n");
    }

    PreciseTime precise[std::size(records)];
    TimeFigure figures[RECORDED];
    times.settle(RECORDED, records, precise, figures);
    char label[RESULT_TEXT_SIZE];
    std::snprintf(label, sizeof label, "Forward FFT, %d Points", n);
    records[1] = make_record(records[1].ticks, label);
    std::snprintf(label, sizeof label, "Reverse FFT, %d Points", n);
    records[2] = make_record(records[2].ticks, label);

    if (!automatic && !no_table) {
        std::printf("FFT: %d points\n", n);
        for (int i = 0; i < RECORDED; ++i) print_time(figures[i], records[i].text);
    }

    const bool recorded = file_name == nullptr || program == -1 ||
                          record_results(file_name, program, records, static_cast<int>(std::size(records)), precise);
    std::free(x);
    return recorded ? 0 : 1;
}
