// KVFLOAT: the floating-point test. Fills an array with a test waveform,
// times a forward transform and a second one that brings the waveform back
// (mirrored and scaled), and, when a graphics mode is available, plots the
// data, the spectrum with the high harmonics removed, and the rebuilt
// waveform over the original.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "graphics/graphics.h"
#include "kvfloat/fft.h"
#include "kvfloat/options.h"
#include "kvfloat/waveform.h"
#include "platform/graph.h"
#include "platform/keyboard.h"
#include "platform/runtime.h"
#include "results/kvtimer.h"
#include "results/results.h"

namespace {

ResultRecord records[] = {
    make_record(0, "Total: Floating Point"),
    make_record(0, ""),  // forward transform, labelled after timing
    make_record(0, ""),  // second transform, likewise
    make_record(0, "Total Time including graphics"),
    make_record(TICKS_NONE, "KVFLOAT"),
};

[[noreturn]] void usage()
{
    std::printf("Usage:  KVFLOAT [-nNBITS] [-q|-t|-m|-s] [-r] [-f] [-g] [-?]\n");
    std::printf("   where NBITS is the number of bits in the FFT\n");
    std::printf("   (example: 7 is 128 points, 9 is 512 points)\n");
    std::printf("   Other options choose data set: -q is squarewave,\n");
    std::printf("   -t is triangle, -s sinewave, -m mixture of two sines\n");
    std::printf("   -r toggles addition of random factor to the data\n");
    std::printf("   -h toggles hi-freq filter; filters everything above the\n");
    std::printf("      tenth harmonic before reconstructing the inverse FFT.\n");
    std::printf("   -g prevents use of graphics mode.\n");
    std::printf("   Note:  This could take a long time on a machine without\n");
    std::printf("     an 80x87 math coprocessor.\n");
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

}  // namespace

int main(int argc, char** argv)
{
    kv::program_start(argc, argv);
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

    start_timer(0);
    generate_data(x, n, set, random_factor);

    if (graphics) {
        _setcolor(colour_map[2]);
        _moveto(0, coord(plot.y_scale * x[0].re));
        for (unsigned v = 1; v < n; ++v) _lineto(coord(plot.x_scale * v), coord(x[v].re * plot.y_scale));
        status(colour_map[2], "FFT...");
    } else {
        say("FFT...");
    }

    start_timer(1);
    fft(x, n, static_cast<int16_t>(nbits));
    mark_time();
    records[1].ticks = elapsed_ticks(1);

    if (graphics) {
        if (filter) status(colour_map[3], "filtered...");
        spectrum_pass(x, n, filter, spectrum_bar, &plot);
        status(colour_map[4], "Reverse...");
    } else {
        // Without the spectrum on screen the data stay as they are: the
        // filter belongs to the plotted run only.
        say("Reverse...");
    }

    start_timer(1);
    fft(x, n, static_cast<int16_t>(nbits));
    mark_time();
    records[2].ticks = elapsed_ticks(1);

    if (graphics) {
        // The second transform gives n x[(n - i) mod n]: over -n it draws
        // the mirror image back onto the waveform.
        _setcolor(colour_map[4]);
        _moveto(0, coord(plot.y_scale * x[0].re / n));
        for (unsigned i = 1; i < n; ++i) _lineto(coord(i * plot.x_scale), coord(x[i].re * plot.y_scale / -static_cast<double>(n)));
        mark_time();
        status(colour_map[15], "Done.\nTest complete -- press any key...");
        if (!automatic) wait_for_key();
        _setvideomode(_DEFAULTMODE);
    } else {
        mark_time();
        say("Done.\n");
    }

    records[3].ticks = elapsed_ticks(0);
    records[0].ticks = records[1].ticks + records[2].ticks;
    char label[RESULT_TEXT_SIZE];
    std::snprintf(label, sizeof label, "Forward FFT, %d Points", n);
    records[1] = make_record(records[1].ticks, label);
    std::snprintf(label, sizeof label, "Reverse FFT, %d Points", n);
    records[2] = make_record(records[2].ticks, label);

    if (!automatic && !no_table) {
        std::printf("FFT: %d points\n", n);
        for (const ResultRecord& r : records) {
            if (r.ticks == TICKS_NONE) break;
            std::printf("%s secs:  %s\n", format_seconds(r.ticks), r.text);
        }
    }

    const bool recorded = file_name == nullptr || program == -1 ||
                          record_results(file_name, program, records, static_cast<int>(std::size(records)));
    std::free(x);
    return recorded ? 0 : 1;
}
