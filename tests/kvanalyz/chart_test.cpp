// The graphical comparison, checked on the snapshot pictures.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "analyz_fixture.h"

namespace {

using anztest::ENTER;
using anztest::ESC;
using anztest::Picture;

// Colours of colour_map_16 with the colour shift 2: reference front and
// depth, comparison front and depth; 15 for axes and labels.
constexpr int REF_FRONT = 10, REF_DEPTH = 2, CMP_FRONT = 12, CMP_DEPTH = 4, WHITE = 15;

class Chart : public testing::Test {
protected:
    void SetUp() override
    {
        anztest::reference_machine().save(dir.file("IBMAT339.TIM"));
        anztest::current_machine().save(dir.file("CURRENT.tim"));
    }
    // The chart item (where the bar starts) and one key on the chart.
    anztest::Run chart(std::vector<std::pair<std::string, std::string>> env, const std::string& keys = ENTER + " " + ESC)
    {
        return anztest::run_analyzer(dir, {"-SIBMAT339.TIM", "-FCURRENT", "-B"}, keys, std::move(env));
    }
    kvtest::TempDir dir;
};

// The chart as it stood when the key was taken: the last picture is the
// one before the text mode comes back, the one before it the key's.
Picture on_the_key(const anztest::Run& r)
{
    if (r.pictures.size() < 2) return {};
    return anztest::read_picture(r.pictures[r.pictures.size() - 2]);
}

struct Geometry {
    const char* mode;
    int width, height;  // of the screen
    int ox, oy;         // origin of the plot
    int bar, depth;     // bar width and depth
    int top;            // top row of the tallest bar (500 ticks, group 3)
};

TEST_F(Chart, GeometryOfSixGroups)
{
    const Geometry modes[] = {
        {"16", 640, 350, 64, 252, 33, 8, 54},  // 80 x 25 text: the tallest bar at 198 of 238 pixels
        {"18", 640, 480, 64, 368, 33, 8, 75},
        {"13", 320, 200, 64, 144, 14, 3, 31},  // 40 columns: no title, legend labels only
    };
    for (const auto& g : modes) {
        SCOPED_TRACE(g.mode);
        auto r = chart({{"KVGRAPH", g.mode}});
        ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
        ASSERT_EQ(r.pictures.size(), 2u);  // on the key, and before the text mode comes back
        Picture p = anztest::read_picture(r.pictures[0]);
        ASSERT_EQ(p.width, g.width);
        ASSERT_EQ(p.height, g.height);
        const int base = g.oy - 1;  // the axis covers the bars' bottom row
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            const int ref = g.ox + 3 * i * g.bar, cmp = ref + g.bar;
            EXPECT_NE(p.at(ref, base), REF_FRONT);
            EXPECT_EQ(p.at(ref + 1, base), REF_FRONT);
            EXPECT_EQ(p.at(ref + g.bar, base), REF_FRONT);
            EXPECT_EQ(p.at(cmp + 1, base), CMP_FRONT);
            EXPECT_EQ(p.at(cmp + g.bar, base), CMP_FRONT);
            EXPECT_EQ(p.at(cmp + g.bar + 1, base), CMP_DEPTH) << "the depth right of the bar";
            EXPECT_EQ(p.at(cmp + g.bar + g.depth, base - g.depth), CMP_DEPTH);
            EXPECT_EQ(p.at(cmp + g.bar + g.depth + 1, base - g.depth), 0);
            EXPECT_EQ(p.at(ref + g.bar / 2, g.oy), WHITE) << "the base line";
        }
        // The tallest bar (group 3) and its depth, which goes up and right.
        const int x1 = g.ox + 6 * g.bar + 1;
        EXPECT_EQ(p.at(x1, g.top), REF_FRONT);
        EXPECT_EQ(p.at(x1, g.top - 1), 0);
        EXPECT_EQ(p.at(x1 + g.depth, g.top - g.depth), REF_DEPTH);
        EXPECT_EQ(p.at(x1 + g.depth, g.top - g.depth - 1), 0);
        // The axes and the tick mark of the tallest bar.
        EXPECT_EQ(p.at(g.ox, g.oy - 1), WHITE);
        EXPECT_EQ(p.at(g.ox, g.top), WHITE);
        EXPECT_EQ(p.at(g.ox - 3, g.top), WHITE);
        EXPECT_EQ(p.at(g.width - 8, g.oy), WHITE);
        EXPECT_EQ(p.at(g.width - 7, g.oy), 0) << "the plot ends one character before the edge";
    }
}

TEST_F(Chart, DrawnTwiceIsTheSamePictureAndTheTextScreenComesBack)
{
    auto r = chart({{"KVGRAPH", "16"}}, ENTER + " " + ENTER + "x" + ESC);
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    ASSERT_EQ(r.pictures.size(), 4u);
    Picture first = anztest::read_picture(r.pictures[0]), second = anztest::read_picture(r.pictures[2]);
    ASSERT_FALSE(first.pixels.empty());
    EXPECT_EQ(first.pixels, second.pixels);
    EXPECT_EQ(kvtest::read_text(r.screens.front()), kvtest::read_text(r.screens.back()))
        << "the menu screen after the charts is the one before";
}

TEST_F(Chart, MonochromeBarsHaveBlackEdges)
{
    auto r = chart({{"KVADAPTER", "vga-mono"}});
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    Picture p = on_the_key(r);
    ASSERT_EQ(p.height, 350);  // the monochrome 640 x 350 mode
    // Group 1, reference bar: columns 65 to 97, top at 252 - 238 * 364 / 600.
    const int top = 252 - 144;
    EXPECT_NE(p.at(96, 240), 0);
    EXPECT_EQ(p.at(97, 240), 0) << "the right edge of the front face";
    EXPECT_EQ(p.at(80, top), 0) << "the top edge of the front face";
    EXPECT_NE(p.at(80, top + 1), 0);

    auto colour = chart({{"KVGRAPH", "16"}});
    Picture c = on_the_key(colour);
    EXPECT_EQ(c.at(97, 240), REF_FRONT);
    EXPECT_EQ(c.at(80, top), REF_FRONT);
}

TEST_F(Chart, TotalsBeyondSixteenBitsKeepTheirSize)
{
    anztest::ResultsFile ref, cur;
    ref.set(1, 0, 40000, "Total: Text Scrolling").set(2, 0, 20000, "Total: Window/Scrolling");
    cur.set(1, 0, 10000, "Total: Text Scrolling");
    ref.save(dir.file("IBMAT339.TIM"));
    cur.save(dir.file("CURRENT.tim"));
    auto r = chart({{"KVGRAPH", "16"}});
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    Picture p = on_the_key(r);
    // Two groups: bar width 113; the scale is 48000 ticks over 238 pixels.
    EXPECT_EQ(p.at(65, 252 - 198), REF_FRONT);
    EXPECT_EQ(p.at(65, 252 - 199), 0);
    EXPECT_EQ(p.at(404, 252 - 99), REF_FRONT);
    EXPECT_EQ(p.at(404, 252 - 100), 0);
    EXPECT_EQ(p.at(178, 252 - 49), CMP_FRONT);
    EXPECT_EQ(p.at(178, 252 - 50), REF_DEPTH) << "the reference's depth shows above the lower bar";
    // The missing comparison of group 2 is a flat bar.
    for (int x = 453; x <= 565; ++x)
        for (int y = 100; y < 252; ++y) ASSERT_NE(p.at(x, y), CMP_FRONT) << x << "," << y;
}

TEST_F(Chart, WithoutBarsOnlyTheAxesRemain)
{
    anztest::ResultsFile().save(dir.file("IBMAT339.TIM"));
    anztest::ResultsFile().save(dir.file("CURRENT.tim"));
    auto r = chart({{"KVGRAPH", "16"}});
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    Picture p = on_the_key(r);
    EXPECT_EQ(p.at(64, 100), WHITE);
    EXPECT_EQ(p.at(400, 252), WHITE);
    for (int x = 65; x < 632; ++x)
        for (int y = 14; y < 252; ++y) ASSERT_EQ(p.at(x, y), 0) << x << "," << y;
}

// The text of a row of the 80 x 25 text in the 640 x 350 mode.
std::vector<anztest::TextCell> text_row(const Picture& p, int row, int count)
{
    return anztest::read_cells(p, 0, (row - 1) * 14, count, 14);
}

TEST_F(Chart, LegendIsSplitAtItsLastThreeMarksIntoTheSeriesColours)
{
    // Marks of its own in a label, and precise times on the comparison's side.
    anztest::ResultsFile ref = anztest::reference_machine(), cur = anztest::current_machine();
    ref.set(1, 0, 364, "Total: Text~Scroll~ing~");
    cur.set_timed(1, 0, 182, 9996500000, "Total: Text Scrolling");
    cur.set_timed(4, 0, 0, 5234567, "Total: CPU/Sort");
    ref.save(dir.file("IBMAT339.TIM"));
    cur.save(dir.file("CURRENT.tim"));
    auto r = chart({{"KVGRAPH", "16"}});
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    Picture p = on_the_key(r);
    ASSERT_EQ(p.height, 350);
    // Six lines on the last six rows: the number and label in white, then
    // the reference time, the comparison time and the percentage.
    const char* const lines[6] = {
        "1) Text~Scroll~ing~                      20.00      9.99      199%",
        "2) Window/Scrolling                       5.49      2.74      200%",
        "3) Graphics (640x480,16 col)             27.47     13.73      200%",
        "4) CPU/Sort                               2.74    5.23ms    52464%",
        "5) Floating Point                        10.98      5.49      200%",
        "6) Disk Performance                      20.00     10.00      200%",
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i + 1);
        const std::string line = lines[i];
        const auto cells = text_row(p, 20 + i, static_cast<int>(line.size()));
        EXPECT_EQ(anztest::cells_text(cells), line);
        for (size_t c = 0; c < line.size(); ++c) {
            if (line[c] == ' ') continue;
            const int expected = c < 38 ? WHITE : c < 48 ? REF_FRONT : c < 58 ? CMP_FRONT : WHITE;
            EXPECT_EQ(cells[c].colour, expected) << "column " << c + 1 << " '" << line[c] << "'";
        }
    }
    // Right of the axis, the row under the names is free.
    EXPECT_EQ(anztest::cells_text(text_row(p, 2, 80)).substr(9), std::string(71, ' ')) << "no note: the reference has times";
}

TEST_F(Chart, TheSnapshotTextHoldsTheWordsOfThePicture)
{
    struct Mode {
        const char* mode;
        int rows, cell_height;
    };
    for (const Mode& m : {Mode{"16", 25, 14}, Mode{"18", 30, 16}}) {
        SCOPED_TRACE(m.mode);
        auto r = chart({{"KVGRAPH", m.mode}});
        ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
        ASSERT_GE(r.pictures.size(), 2u);
        const std::string png = r.pictures[r.pictures.size() - 2];
        const Picture p = anztest::read_picture(png);
        std::vector<std::string> lines;
        std::string text = kvtest::read_text(png.substr(0, png.size() - 4) + ".txt"), line;
        for (char c : text) {
            if (c != '\n') {
                line += c;
            } else {
                lines.push_back(std::exchange(line, ""));
            }
        }
        ASSERT_EQ(lines.size(), static_cast<size_t>(m.rows)) << text;
        // The names and the title, and the legend with "Press ESC": the
        // same characters as the picture's glyphs there.
        for (int row : {1, m.rows - 5, m.rows - 4, m.rows - 3, m.rows - 2, m.rows - 1, m.rows}) {
            const auto cells = anztest::read_cells(p, 0, (row - 1) * m.cell_height, 80, m.cell_height);
            EXPECT_EQ(lines[static_cast<size_t>(row - 1)], anztest::cells_text(cells)) << "row " << row;
        }
        EXPECT_NE(lines[0].find("IBMAT339.TIM"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("CURRENT"), std::string::npos) << lines[0];
        EXPECT_EQ(lines.back().substr(69, 9), "Press ESC");
        EXPECT_NE(lines[static_cast<size_t>(m.rows - 6)].find("1) Text Scrolling"), std::string::npos);
        // The banners: the groups' numbers under the bars, in order on one row.
        bool numbers = false;
        for (const std::string& l : lines) {
            size_t at = 0;
            bool in_order = true;
            for (char digit : std::string("123456"))
                in_order = in_order && (at = l.find(digit, at)) != std::string::npos;
            numbers = numbers || (in_order && l.find(')') == std::string::npos);
        }
        EXPECT_TRUE(numbers) << text;
    }
}

TEST_F(Chart, TotalsUnderOneTickGetTheirBarsAndLabel)
{
    // The same proportions as the totals beyond sixteen bits, in microseconds.
    anztest::ResultsFile ref, cur;
    ref.set_timed(1, 0, 0, 800000, "Total: Text Scrolling").set_timed(2, 0, 0, 400000, "Total: Window/Scrolling");
    cur.set_timed(1, 0, 0, 200000, "Total: Text Scrolling");
    ref.save(dir.file("IBMAT339.TIM"));
    cur.save(dir.file("CURRENT.tim"));
    auto r = chart({{"KVGRAPH", "16"}});
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    Picture p = on_the_key(r);
    EXPECT_EQ(p.at(65, 252 - 198), REF_FRONT);
    EXPECT_EQ(p.at(65, 252 - 199), 0);
    EXPECT_EQ(p.at(404, 252 - 99), REF_FRONT);
    EXPECT_EQ(p.at(404, 252 - 100), 0);
    EXPECT_EQ(p.at(178, 252 - 49), CMP_FRONT);
    EXPECT_EQ(p.at(178, 252 - 50), REF_DEPTH);
    // The tallest bar's time, seven columns left of the axis, one cell
    // above its top.
    EXPECT_EQ(anztest::cells_text(anztest::read_cells(p, 8, 252 - 198 - 14, 6, 14)), " 800us");
    EXPECT_EQ(anztest::cells_text(text_row(p, 24, 66)),
              "1) Text Scrolling                        800us     200us      400%");
    EXPECT_EQ(anztest::cells_text(text_row(p, 25, 66)),
              "2) Window/Scrolling                      400us     N/A       N/A  ");
}

TEST_F(Chart, WithoutReferenceTimesTheChartSaysSo)
{
    anztest::ResultsFile ref, cur = anztest::current_machine();
    ref.set(0, 0, TICKS_DESCRIPTION, "     System: no times here");
    ref.save(dir.file("IBMAT339.TIM"));
    cur.set_timed(4, 0, 0, 5234567, "Total: CPU/Sort");
    cur.save(dir.file("CURRENT.tim"));
    auto r = chart({{"KVGRAPH", "16"}});
    ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
    Picture p = on_the_key(r);
    const std::string note = "No reference times: select a reference machine with times.";
    // On the row under the names, right of the axis.
    const auto cells = text_row(p, 2, 80);
    EXPECT_EQ(anztest::cells_text(cells).substr(9), note + std::string(71 - note.size(), ' '));
    EXPECT_EQ(cells[9].colour, WHITE);
    EXPECT_EQ(p.at(64, 14), WHITE) << "the axis stays whole";
    EXPECT_EQ(anztest::cells_text(text_row(p, 23, 66)),
              "4) CPU/Sort                              N/A      5.23ms     N/A  ");
}

TEST_F(Chart, WithoutAGraphicsModeTheProgramEnds)
{
    auto r = chart({{"KVADAPTER", "mda"}});
    EXPECT_EQ(r.result.exit_code, 1);
    EXPECT_EQ(r.result.out, "Couldn't set any graphics mode!\n");
}

}  // namespace
