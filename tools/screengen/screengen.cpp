// Build-time generator of the suite's screen image files (80 x 25 cells,
// character then attribute, 4,000 bytes) from an editable text source, and
// a PNG preview of any screen image or text snapshot.
//
//   kvscreengen SOURCE OUTPUT.SCT       make a screen image
//   kvscreengen --png INPUT OUTPUT.png  draw a .sct file or an .ans snapshot
//
// The source is UTF-8 text with three sections:
//
//   [screen]    25 rows of characters as they look on the PC (code page 437
//               glyphs: box lines, blocks, arrows); a short row is padded
//               with blanks
//   [colours]   25 rows of colour keys, one key per cell; a short row is
//               padded with its last key, so a band can be one key long
//   [keys]      one line per key: the key character, blanks, and the
//               attribute in hex (background nibble, then text nibble)
//
// Outside the two grids, blank lines and lines starting with '#' are
// comments. Any fault in the source is reported with its line number and
// no output is written.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <png.h>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/machine/cp437.h"
#include "platform/machine/font.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

namespace {

constexpr int COLS = 80;
constexpr int ROWS = 25;
constexpr size_t IMAGE_BYTES = COLS * ROWS * 2;

struct SourceError : std::runtime_error {
    SourceError(int line, const std::string& what) : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

// Decodes one UTF-8 sequence at s[i], advancing i; -1 for a malformed one.
long next_code_point(const std::string& s, size_t& i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    int len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return -1;
    }
    long cp = len == 1 ? lead : lead & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return -1;
        }
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    i += len;
    return cp;
}

std::vector<std::string> read_lines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool is_comment(const std::string& line)
{
    size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '#';
}

std::vector<uint8_t> compile(const std::vector<std::string>& lines)
{
    std::vector<uint8_t> chars(COLS * ROWS, ' ');
    std::vector<std::string> keys_grid;  // one key per cell, after padding
    std::vector<int> key_lines;          // source line of each colour row
    std::map<char, uint8_t> keys;
    std::map<char, int> key_defined_at;
    bool have_screen = false, have_colours = false;

    size_t i = 0;
    auto grid = [&](const char* name, auto&& take_row) {
        for (int row = 0; row < ROWS; ++row, ++i) {
            if (i >= lines.size())
                throw SourceError(static_cast<int>(i), std::string("[") + name + "] ends after " + std::to_string(row) +
                                                           " of 25 rows");
            take_row(row, lines[i], static_cast<int>(i + 1));
        }
    };
    while (i < lines.size()) {
        const std::string& line = lines[i];
        int number = static_cast<int>(i + 1);
        ++i;
        if (is_comment(line)) continue;
        if (line == "[screen]") {
            if (have_screen) throw SourceError(number, "a second [screen]");
            have_screen = true;
            grid("screen", [&](int row, const std::string& text, int at) {
                size_t pos = 0;
                int col = 0;
                while (pos < text.size()) {
                    long cp = next_code_point(text, pos);
                    if (cp < 0) throw SourceError(at, "not UTF-8 in column " + std::to_string(col + 1));
                    int ch = cp == ' ' ? ' ' : kv::unicode_to_cp437(static_cast<char32_t>(cp));
                    if (ch < 0) throw SourceError(at, "column " + std::to_string(col + 1) + " has no code page 437 glyph");
                    if (col >= COLS) throw SourceError(at, "more than 80 characters");
                    chars[static_cast<size_t>(row * COLS + col)] = static_cast<uint8_t>(ch);
                    ++col;
                }
            });
        } else if (line == "[colours]") {
            if (have_colours) throw SourceError(number, "a second [colours]");
            have_colours = true;
            grid("colours", [&](int, const std::string& text, int at) {
                if (text.empty()) throw SourceError(at, "an empty colour row");
                if (text.size() > COLS) throw SourceError(at, "more than 80 colour keys");
                std::string row = text;
                row.append(COLS - row.size(), row.back());
                keys_grid.push_back(row);
                key_lines.push_back(at);
            });
        } else if (line == "[keys]") {
            for (; i < lines.size(); ++i) {
                const std::string& k = lines[i];
                int at = static_cast<int>(i + 1);
                if (is_comment(k)) continue;
                if (k[0] == '[') break;
                unsigned value = 0;
                char extra = 0;
                if (k.size() < 3 || (k[1] != ' ' && k[1] != '\t') ||
                    std::sscanf(k.c_str() + 1, "%x %c", &value, &extra) < 1 || value > 0xFF ||
                    (extra != 0 && extra != '#'))
                    throw SourceError(at, "a key line is a character, blanks and a hex attribute");
                if (key_defined_at.count(k[0]) != 0) throw SourceError(at, std::string("key '") + k[0] + "' given twice");
                keys[k[0]] = static_cast<uint8_t>(value);
                key_defined_at[k[0]] = at;
            }
        } else {
            throw SourceError(number, "expected [screen], [colours] or [keys]");
        }
    }
    if (!have_screen) throw SourceError(static_cast<int>(lines.size()), "no [screen] section");
    if (!have_colours) throw SourceError(static_cast<int>(lines.size()), "no [colours] section");

    std::vector<uint8_t> image(IMAGE_BYTES);
    for (int row = 0; row < ROWS; ++row)
        for (int col = 0; col < COLS; ++col) {
            char key = keys_grid[static_cast<size_t>(row)][static_cast<size_t>(col)];
            auto found = keys.find(key);
            if (found == keys.end())
                throw SourceError(key_lines[static_cast<size_t>(row)],
                                  std::string("colour key '") + key + "' in column " + std::to_string(col + 1) +
                                      " is not in [keys]");
            size_t cell = static_cast<size_t>(row * COLS + col);
            image[cell * 2] = chars[cell];
            image[cell * 2 + 1] = found->second;
        }
    return image;
}

// Cells of a screen image file, or of an .ans snapshot (UTF-8 glyphs with
// ANSI colour sequences, as the suite's snapshots write them).
std::vector<uint8_t> load_cells(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (s.size() == IMAGE_BYTES) return {s.begin(), s.end()};

    static constexpr int ORDER[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI order to PC order
    auto pc = [](int code, int base) {
        int bright = code >= base + 60 ? 8 : 0;
        return ORDER[(code - base - (bright ? 60 : 0)) & 7] | bright;
    };
    std::vector<uint8_t> cells(IMAGE_BYTES, 0);
    int row = 0, col = 0;
    uint8_t attr = 0x07;
    for (size_t i = 0; i < s.size() && row < ROWS;) {
        if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
            size_t end = s.find('m', i);
            if (end == std::string::npos) break;
            int fg = 0, bg = 0;
            if (std::sscanf(s.c_str() + i + 2, "%d;%d", &fg, &bg) == 2)
                attr = static_cast<uint8_t>(pc(bg, 40) << 4 | pc(fg, 30));
            i = end + 1;
        } else if (s[i] == '\n') {
            ++row;
            col = 0;
            ++i;
        } else {
            long cp = next_code_point(s, i);
            int ch = cp < 0 ? '?' : kv::unicode_to_cp437(static_cast<char32_t>(cp));
            if (col < COLS) {
                size_t cell = static_cast<size_t>(row * COLS + col) * 2;
                cells[cell] = static_cast<uint8_t>(ch < 0 ? '?' : ch);
                cells[cell + 1] = attr;
            }
            ++col;
        }
    }
    if (row == 0) throw std::runtime_error(path + " is neither a 4,000-byte screen image nor a text snapshot");
    return cells;
}

void write_png(const std::vector<uint8_t>& cells, const std::string& path)
{
    constexpr int CELL_W = 8, CELL_H = 16;
    uint8_t palette[16][3];
    kv::mode_palette(kv::MODE_TEXT80, kv::Adapter::vga, palette);
    std::vector<uint8_t> pixels(static_cast<size_t>(COLS * CELL_W) * ROWS * CELL_H);
    for (int row = 0; row < ROWS; ++row)
        for (int col = 0; col < COLS; ++col) {
            uint8_t ch = cells[static_cast<size_t>(row * COLS + col) * 2];
            uint8_t attr = cells[static_cast<size_t>(row * COLS + col) * 2 + 1];
            const uint8_t* glyph = kv::font_glyph(CELL_H, ch);
            for (int y = 0; y < CELL_H; ++y)
                for (int x = 0; x < CELL_W; ++x) {
                    bool on = (glyph[y] >> (7 - x)) & 1;
                    // The ninth-column rule of the real adapter does not
                    // matter at 8 pixels per cell: box lines join anyway.
                    size_t at = static_cast<size_t>((row * CELL_H + y) * COLS * CELL_W + col * CELL_W + x);
                    pixels[at] = on ? (attr & 0x0F) : (attr >> 4 & 0x0F);
                }
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = COLS * CELL_W;
    image.height = ROWS * CELL_H;
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = 16;
    if (png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), COLS * CELL_W, palette) == 0)
        throw std::runtime_error("cannot write " + path + ": " + image.message);
    png_image_free(&image);
}

int usage()
{
    std::fprintf(stderr,
                 "Usage: kvscreengen SOURCE OUTPUT.SCT\n"
                 "       kvscreengen --png INPUT OUTPUT.png   (INPUT: a .sct file or an .ans snapshot)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) return usage();
    try {
        if (std::strcmp(argv[1], "--png") == 0) {
            if (argc != 4) return usage();
            write_png(load_cells(argv[2]), argv[3]);
            return 0;
        }
        if (argc != 3) return usage();
        std::vector<uint8_t> image = compile(read_lines(argv[1]));
        // Written under a temporary name first, so that a failed write
        // never leaves a short screen image for the build to pick up.
        std::string tmp = std::string(argv[2]) + ".tmp";
        FILE* out = std::fopen(tmp.c_str(), "wb");
        if (out == nullptr) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        bool ok = std::fwrite(image.data(), 1, image.size(), out) == image.size();
        ok = std::fclose(out) == 0 && ok;
        if (!ok || std::rename(tmp.c_str(), argv[2]) != 0) {
            std::remove(tmp.c_str());
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvscreengen: %s: %s\n", argv[argc == 4 ? 2 : 1], e.what());
        return 1;
    }
    return 0;
}
