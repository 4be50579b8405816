// Shared pieces of the analyzer's tests: results files built record by
// record, the keys as the headless keyboard takes them, runs of the program
// with snapshots, and the pixels of a snapshot picture.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <png.h>
#include <string>
#include <vector>

#include "platform/machine/font.h"
#include "results/extension.h"
#include "results/results.h"
#include "snap_screen.h"
#include "test_support.h"

namespace anztest {

// Keys as a terminal sends them, which is how the headless keyboard takes
// them from standard input.
inline const std::string ENTER = "\r";
inline const std::string ESC = "\x1b";
inline const std::string UP = "\x1b[A";
inline const std::string DOWN = "\x1b[B";
inline const std::string END = "\x1b[F";

// A results file as a new one starts (default description lines, every
// other record empty), changed record by record, written as raw bytes.
class ResultsFile {
public:
    ResultsFile()
    {
        static const char* const LABELS[8] = {"     System:", "        CPU:", "Coprocessor:", "     Memory:",
                                              "      Video:", "       Disk:", "   Software:", "      Other:"};
        for (int p = 0; p < 8; ++p)
            for (int i = 0; i < 8; ++i) set(p, i, TICKS_NONE, p == 0 ? LABELS[i] : "");
    }
    ResultsFile& set(int program, int item, int32_t ticks, const char* text)
    {
        ResultRecord r = make_record(ticks, text);
        encode_record(r, &bytes_[static_cast<size_t>((program * 8 + item) * 64)]);
        return *this;
    }
    // Fills the whole 60-byte text, leaving no terminating zero.
    ResultsFile& set_unterminated(int program, int item, int32_t ticks, char fill)
    {
        set(program, item, ticks, "");
        std::memset(&bytes_[static_cast<size_t>((program * 8 + item) * 64 + 4)], fill, 60);
        return *this;
    }
    // The record's entry in the extension block, which is added (with its
    // header) when the file has none yet. A later set() of the record is
    // what a writer that knows nothing of the block does.
    ResultsFile& set_precise(int program, int item, const PreciseTime& time)
    {
        if (bytes_.size() < static_cast<size_t>(EXTENSION_END)) {
            bytes_.resize(static_cast<size_t>(EXTENSION_END), 0);
            encode_extension_header(&bytes_[static_cast<size_t>(EXTENSION_OFFSET)]);
        }
        encode_precise(time, &bytes_[static_cast<size_t>(extension_entry_offset(program, item))]);
        return *this;
    }
    // A record with its precise time, the fastest of three repetitions.
    ResultsFile& set_timed(int program, int item, int32_t ticks, int64_t fastest_ns, const char* text)
    {
        set(program, item, ticks, text);
        return set_precise(program, item, PreciseTime{ticks, 3, fastest_ns, fastest_ns + 1000});
    }
    std::vector<uint8_t>& bytes() { return bytes_; }
    void save(const std::string& path) const { kvtest::write_file(path, bytes_); }

private:
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(4096);
};

// The reference and the current machine most tests compare: six programs,
// the current one twice as fast.
inline ResultsFile reference_machine()
{
    ResultsFile f;
    f.set(0, 0, TICKS_DESCRIPTION, "     System: Reference box");
    f.set(1, 0, 364, "Total: Text Scrolling");
    f.set(2, 0, 100, "Total: Window/Scrolling");
    f.set(3, 0, 500, "Total: Graphics (640x480,16 col)");
    f.set(4, 0, 50, "Total: CPU/Sort").set(4, 1, 10, "Data Generation").set(4, 2, 40, "Data Sort");
    f.set(4, 3, TICKS_NONE, "KVSORT");
    f.set(5, 0, 200, "Total: Floating Point");
    f.set(6, 0, 364, "Total: Disk Performance").set(6, 1, 100, "Data File Creation");
    f.set(6, 3, TICKS_DESCRIPTION, "Report Generation").set(6, 6, TICKS_NONE, "KVDISK");
    return f;
}

inline ResultsFile current_machine()
{
    ResultsFile f;
    f.set(0, 1, TICKS_DESCRIPTION, "        CPU: current cpu");
    f.set(1, 0, 182, "Total: Text Scrolling");
    f.set(2, 0, 50, "Total: Window/Scrolling");
    f.set(3, 0, 250, "Total: Graphics (640x480,16 col)");
    f.set(4, 0, 25, "Total: CPU/Sort").set(4, 1, 5, "Data Generation").set(4, 2, 20, "Data Sort");
    f.set(5, 0, 100, "Total: Floating Point");
    f.set(6, 0, 182, "Total: Disk Performance").set(6, 1, 50, "Data File Creation");
    f.set(6, 2, 20, "Index File Creation").set(6, 6, TICKS_NONE, "KVDISK");
    return f;
}

struct Run {
    kvtest::RunResult result;
    kvtest::Snapshots shots;           // the text screens, read, to find by what they show
    std::vector<std::string> screens;  // .ans snapshots in order
    std::vector<std::string> pictures; // .png snapshots in order
    std::vector<std::string> all;      // every snapshot, in order, but the last
    std::string end;                   // the last: the screen as the program left it
};

// Runs kvanalyz (or the program at the path given) in dir with the keys,
// taking snapshots.
inline Run run_analyzer(const kvtest::TempDir& dir, const std::vector<std::string>& args, const std::string& keys,
                        std::vector<std::pair<std::string, std::string>> env = {},
                        const std::string& program = "kvanalyz")
{
    const std::string snap = dir.file("snap");
    std::filesystem::remove_all(snap);
    std::filesystem::create_directory(snap);
    kvtest::RunOptions opt;
    opt.cwd = dir.path();
    opt.input = keys;
    opt.env = std::move(env);
    opt.env.emplace_back("KVSNAP", snap);
    if (std::none_of(opt.env.begin(), opt.env.end(), [](auto& e) { return e.first == "PRINTER"; }))
        opt.env.emplace_back("PRINTER", kvtest::UNSET);
    Run run;
    run.result = kvtest::run_program(program, args, opt);
    for (const auto& e : std::filesystem::directory_iterator(snap)) run.all.push_back(e.path().string());
    std::sort(run.all.begin(), run.all.end());
    // The screen as the machine ended (the highest number) is set apart
    // from those taken for the keys.
    if (!run.all.empty()) {
        auto number = [](const std::string& f) { return std::filesystem::path(f).stem().string(); };
        const std::string last = number(run.all.back());
        while (!run.all.empty() && number(run.all.back()) == last) {
            if (!run.all.back().ends_with(".txt")) run.end = run.all.back();
            run.all.pop_back();
        }
    }
    for (const auto& f : run.all) {
        if (f.ends_with(".ans")) run.screens.push_back(f);
        if (f.ends_with(".png")) run.pictures.push_back(f);
    }
    run.shots = kvtest::Snapshots(run.screens);
    return run;
}

// A snapshot picture as colour numbers, one byte per pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    int at(int x, int y) const { return pixels.at(static_cast<size_t>(y * width + x)); }
};

inline Picture read_picture(const std::string& path)
{
    Picture pic;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    pic.width = static_cast<int>(image.width);
    pic.height = static_cast<int>(image.height);
    pic.pixels.resize(PNG_IMAGE_SIZE(image));
    std::vector<uint8_t> colours(PNG_IMAGE_COLORMAP_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pic.pixels.data(), 0, colours.data())) pic.pixels.clear();
    return pic;
}

// Text drawn on a graphics screen, read back cell by cell from the left
// edge at (x, y): each cell's character (by its glyph in the font of the
// cell height; ' ' for a cell without ink, '?' for one that is no printable
// character) and the colour of its ink (0 without ink, -1 when mixed).
struct TextCell {
    char ch = ' ';
    int colour = 0;
};

inline std::vector<TextCell> read_cells(const Picture& p, int x, int y, int count, int cell_height)
{
    std::vector<TextCell> cells;
    for (int n = 0; n < count; ++n) {
        TextCell cell;
        std::vector<uint8_t> mask(static_cast<size_t>(cell_height), 0);
        for (int row = 0; row < cell_height; ++row)
            for (int col = 0; col < 8; ++col) {
                const int px = x + 8 * n + col, py = y + row;
                const int c = px < p.width && py < p.height ? p.at(px, py) : 0;
                if (c == 0) continue;
                mask[static_cast<size_t>(row)] |= static_cast<uint8_t>(0x80 >> col);
                cell.colour = cell.colour == 0 || cell.colour == c ? c : -1;
            }
        if (cell.colour != 0) {
            cell.ch = '?';
            for (int ch = 33; ch < 127; ++ch)
                if (std::memcmp(kv::font_glyph(cell_height, static_cast<uint8_t>(ch)), mask.data(), mask.size()) == 0)
                    cell.ch = static_cast<char>(ch);
        }
        cells.push_back(cell);
    }
    return cells;
}

inline std::string cells_text(const std::vector<TextCell>& cells)
{
    std::string s;
    for (const auto& c : cells) s += c.ch;
    return s;
}

// The glyphs of a whole screen row of a text snapshot.
inline std::string screen_row(const std::string& ans, int row) { return kvtest::SnapScreen(ans).text(row, 1, 80); }

}  // namespace anztest
