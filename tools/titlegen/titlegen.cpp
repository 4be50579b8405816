// Generator of the suite's title pictures: reads the text description of
// the picture (data/title/title.txt) and writes one monochrome run-length
// encoded PCX file for each picture size it names; or the window's icon,
// the part of the picture its icon line names, white on the suite's blue,
// as a C++ table for the display and a PNG file for the desktop.
//
//   kvtitlegen DESCRIPTION OUTPUT_FOLDER
//   kvtitlegen --icon DESCRIPTION ICON.cpp ICON.png
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <png.h>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine/font.h"

namespace {

// 8 x 8 tiles, one byte a row, fixed to the picture's pixel grid.
const std::map<std::string, std::vector<uint8_t>> PATTERNS = {
    {"solid", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"grey", {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}},
    {"light", {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00}},
    {"dots", {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}},
    {"hatch", {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88}},
    {"dash", {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
};

struct Bitmap {
    int w, h;
    std::vector<uint8_t> bits;  // one byte per pixel, 0 or 1
    void set(int x, int y, bool on)
    {
        if (x >= 0 && y >= 0 && x < w && y < h) bits[static_cast<size_t>(y * w + x)] = on;
    }
};

struct Fail {
    std::string message;
};

int scale(int thousandths, int size) { return (thousandths * (size - 1) + 500) / 1000; }

const std::vector<uint8_t>& pattern(const std::string& name)
{
    auto it = PATTERNS.find(name);
    if (it == PATTERNS.end()) throw Fail{"unknown pattern " + name};
    return it->second;
}

void fill(Bitmap& b, const std::vector<uint8_t>& tile, int x1, int y1, int x2, int y2)
{
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) b.set(x, y, (tile[static_cast<size_t>(y & 7)] >> (7 - (x & 7))) & 1);
}

// Text centred on the picture, as tall as asked (a whole multiple of the
// font's cell) and widened as the picture's pixels are tall, so that it
// keeps its shape on a 4:3 screen; never wider than nine tenths of it.
void text(Bitmap& b, bool bold, int top, int height, const std::string& s)
{
    const int font = height >= 16 ? 16 : height >= 12 ? 14 : 8;
    const int ky = std::max(1, height / font);
    const double pixel_aspect = (static_cast<double>(b.w) / b.h) / (4.0 / 3.0);
    int kx = std::max(1, static_cast<int>(ky * pixel_aspect + 0.25));
    const int chars = static_cast<int>(s.size());
    while (kx > 1 && chars * 8 * kx + (bold ? kx : 0) > b.w * 9 / 10) --kx;
    const int left = (b.w - chars * 8 * kx) / 2;
    for (int i = 0; i < chars; ++i) {
        const uint8_t* glyph = kv::font_glyph(font, static_cast<uint8_t>(s[static_cast<size_t>(i)]));
        for (int row = 0; row < font * ky; ++row)
            for (int col = 0; col < 8 * kx; ++col) {
                if (!((glyph[row / ky] >> (7 - col / kx)) & 1)) continue;
                int x = left + i * 8 * kx + col, y = top + row;
                b.set(x, y, true);
                if (bold) b.set(x + std::max(1, kx / 2), y, true);  // thicker vertical strokes
            }
    }
}

void draw(Bitmap& b, const std::vector<std::vector<std::string>>& commands)
{
    for (const auto& c : commands) {
        auto num = [&](size_t i) {
            if (i >= c.size()) throw Fail{"too few values for " + c[0]};
            return std::stoi(c[i]);
        };
        if (c[0] == "fill") {
            fill(b, pattern(c.at(1)), scale(num(2), b.w), scale(num(3), b.h), scale(num(4), b.w), scale(num(5), b.h));
        } else if (c[0] == "frame") {
            int x1 = scale(num(2), b.w), y1 = scale(num(3), b.h), x2 = scale(num(4), b.w), y2 = scale(num(5), b.h);
            int tx = std::max(1, num(6) * b.w / 1000), ty = std::max(1, num(7) * b.h / 1000);
            const auto& tile = pattern(c[1]);
            fill(b, tile, x1, y1, x2, y1 + ty - 1);
            fill(b, tile, x1, y2 - ty + 1, x2, y2);
            fill(b, tile, x1, y1, x1 + tx - 1, y2);
            fill(b, tile, x2 - tx + 1, y1, x2, y2);
        } else if (c[0] == "text") {
            if (c.size() < 5) throw Fail{"text needs a style, a position, a height and the text"};
            text(b, c[1] == "bold", scale(num(2), b.h), std::max(8, num(3) * b.h / 1000), c[4]);
        } else {
            throw Fail{"unknown command " + c[0]};
        }
    }
}

// Standard PCX: version 5, run-length encoding, 1 bit per pixel, 1 plane,
// runs of at most 63 bytes that never cross a line's end.
std::vector<uint8_t> encode(const Bitmap& b)
{
    const int bpl = (b.w + 15) / 16 * 2;  // even, as the format asks
    std::vector<uint8_t> out(128, 0);
    auto put16 = [&](size_t at, int v) {
        out[at] = static_cast<uint8_t>(v & 0xFF);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 1;
    put16(8, b.w - 1);
    put16(10, b.h - 1);
    put16(12, 72);
    put16(14, 72);
    for (int i = 0; i < 3; ++i) out[16 + 3 + i] = 0xFF;  // colour 1 white, colour 0 black
    out[65] = 1;
    put16(66, bpl);
    put16(68, 1);
    for (int y = 0; y < b.h; ++y) {
        std::vector<uint8_t> line(static_cast<size_t>(bpl), 0);
        for (int x = 0; x < b.w; ++x)
            if (b.bits[static_cast<size_t>(y * b.w + x)]) line[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
        for (size_t i = 0; i < line.size();) {
            size_t n = 1;
            while (i + n < line.size() && n < 63 && line[i + n] == line[i]) ++n;
            if (n > 1 || line[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
            out.push_back(line[i]);
            i += n;
        }
    }
    return out;
}

// Words of a line; a quoted text is one word.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> std::ws && !in.eof()) {
        if (in.peek() == '"') {
            in.get();
            std::getline(in, w, '"');
        } else {
            in >> w;
        }
        words.push_back(w);
    }
    return words;
}

constexpr int ICON_SIZE = 64;
constexpr uint32_t ICON_INK = 0xFFFFFFFF, ICON_PAPER = 0xFF0000AA;  // white on the PC's blue

// The picture drawn so large that the icon's region (thousandths of it)
// is ICON_SIZE pixels square, then cut out.
std::vector<uint32_t> icon_pixels(const std::vector<std::vector<std::string>>& commands, const std::vector<int>& region)
{
    const int w = ICON_SIZE * 1000 / (region[2] - region[0]), h = ICON_SIZE * 1000 / (region[3] - region[1]);
    Bitmap b{w, h, std::vector<uint8_t>(static_cast<size_t>(w * h), 0)};
    draw(b, commands);
    std::vector<uint32_t> out(ICON_SIZE * ICON_SIZE, ICON_PAPER);
    const int left = scale(region[0], w), top = scale(region[1], h);
    for (int y = 0; y < ICON_SIZE; ++y)
        for (int x = 0; x < ICON_SIZE; ++x)
            if (left + x < w && top + y < h && b.bits[static_cast<size_t>((top + y) * w + left + x)])
                out[static_cast<size_t>(y * ICON_SIZE + x)] = ICON_INK;
    return out;
}

void write_icon(const std::vector<uint32_t>& px, const std::string& cpp, const std::string& png)
{
    std::string text = "// Made by kvtitlegen --icon from data/title/title.txt; do not edit.\n"
                       "#include \"window_icon.h\"\n\nnamespace kv::disp {\n\nconst uint32_t WINDOW_ICON[" +
                       std::to_string(px.size()) + "] = {";
    for (size_t i = 0; i < px.size(); ++i) {
        char word[24];
        std::snprintf(word, sizeof word, "%s0x%08X,", i % 8 == 0 ? "\n    " : " ", px[i]);
        text += word;
    }
    text += "\n};\n\n}  // namespace kv::disp\n";
    FILE* f = std::fopen(cpp.c_str(), "wb");
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        throw Fail{"cannot write " + cpp};
    std::vector<uint8_t> rgb;
    for (uint32_t p : px)
        for (int shift : {16, 8, 0}) rgb.push_back(static_cast<uint8_t>(p >> shift));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = ICON_SIZE;
    image.height = ICON_SIZE;
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, png.c_str(), 0, rgb.data(), ICON_SIZE * 3, nullptr))
        throw Fail{"cannot write " + png};
}

}  // namespace

int main(int argc, char** argv)
{
    const bool icon = argc == 5 && std::string(argv[1]) == "--icon";
    if (argc != 3 && !icon) {
        std::fprintf(stderr, "usage: kvtitlegen DESCRIPTION OUTPUT_FOLDER\n       kvtitlegen --icon DESCRIPTION ICON.cpp ICON.png\n");
        return 2;
    }
    if (icon) ++argv;
    std::vector<int> region;
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "kvtitlegen: cannot read %s\n", argv[1]);
        return 1;
    }
    struct Picture {
        int w, h;
        std::string file;
    };
    std::vector<Picture> pictures;
    std::vector<std::vector<std::string>> commands;
    std::string line;
    int number = 0;
    try {
        while (std::getline(in, line)) {
            ++number;
            auto words = split(line);
            if (words.empty() || words[0][0] == '#') continue;
            if (words[0] == "picture") {
                if (words.size() != 4) throw Fail{"picture needs a width, a height and a file name"};
                pictures.push_back({std::stoi(words[1]), std::stoi(words[2]), words[3]});
                if (pictures.back().w < 8 || pictures.back().h < 1 || pictures.back().w > 2000 || pictures.back().h > 2000)
                    throw Fail{"picture size out of range"};
            } else if (words[0] == "icon") {
                if (words.size() != 5) throw Fail{"icon needs the corners of its region"};
                region = {std::stoi(words[1]), std::stoi(words[2]), std::stoi(words[3]), std::stoi(words[4])};
                if (region[0] < 0 || region[1] < 0 || region[2] > 1000 || region[3] > 1000 || region[2] - region[0] < 20 ||
                    region[3] - region[1] < 20)
                    throw Fail{"icon region out of range"};
            } else {
                commands.push_back(words);
            }
        }
        number = 0;
        if (icon) {
            if (region.empty()) throw Fail{"no icon line"};
            write_icon(icon_pixels(commands, region), argv[2], argv[3]);
            return 0;
        }
        for (const Picture& p : pictures) {
            Bitmap b{p.w, p.h, std::vector<uint8_t>(static_cast<size_t>(p.w * p.h), 0)};
            draw(b, commands);
            std::vector<uint8_t> pcx = encode(b);
            std::string path = std::string(argv[2]) + "/" + p.file;
            FILE* f = std::fopen(path.c_str(), "wb");
            if (f == nullptr || std::fwrite(pcx.data(), 1, pcx.size(), f) != pcx.size() || std::fclose(f) != 0)
                throw Fail{"cannot write " + path};
            if (pcx.size() > 65535 + 128) throw Fail{p.file + " is larger than the title screen reads"};
        }
    } catch (const Fail& e) {
        std::fprintf(stderr, "kvtitlegen: %s%s%s\n", argv[1], number > 0 ? (":" + std::to_string(number) + ": ").c_str() : ": ",
                     e.message.c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvtitlegen: %s:%d: bad number\n", argv[1], number);
        return 1;
    }
    return 0;
}
