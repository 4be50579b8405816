// The pictures sent in the terminals' own protocols, read back as a
// terminal would: the kitty chunks joined, decoded and unpacked, the iTerm2
// file decoded as a PNG; both must give the screen's pixels.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <memory>
#include <string>
#include <vector>

#include "pixelframe.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

namespace {

using kv::disp::IndexedImage;

// Collects 6 bits per digit and emits a byte each time 8 bits are held, stopping at '='. For "Zg",
// Z=25 and g=32 give 12 bits, and the first 8 are 0x66, 'f'. Any other character returns an empty
// vector, so a malformed payload fails the later comparison.
std::vector<uint8_t> unbase64(const std::string& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::vector<uint8_t> out;
    uint32_t bits = 0;
    int have = 0;
    for (char c : text) {
        if (c == '=') break;
        size_t v = digits.find(c);
        if (v == std::string::npos) return {};
        bits = bits << 6 | static_cast<uint32_t>(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out.push_back(static_cast<uint8_t>(bits >> have));
        }
    }
    return out;
}

// A 5 x 3 screen of colours 0..14 under a palette of distinct colours.
IndexedImage small_image()
{
    IndexedImage image;
    image.width = 5;
    image.height = 3;
    // One pixel per colour 0..14, row-major; palette entries differ in every channel so a swapped
    // index shows.
    for (int i = 0; i < 15; ++i) image.pixels.push_back(static_cast<uint8_t>(i));
    for (int i = 0; i < 16; ++i) {
        image.palette[i][0] = static_cast<uint8_t>(i * 16);
        image.palette[i][1] = static_cast<uint8_t>(255 - i);
        image.palette[i][2] = static_cast<uint8_t>(i * 3);
    }
    return image;
}

std::vector<uint8_t> rgb_of(const IndexedImage& image)
{
    std::vector<uint8_t> rgb;
    // Expands each index through the palette into three bytes, the picture a terminal should end
    // up showing.
    for (uint8_t p : image.pixels) rgb.insert(rgb.end(), image.palette[p], image.palette[p] + 3);
    return rgb;
}

std::vector<uint8_t> png_rgb(const std::vector<uint8_t>& png, int* width, int* height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // If the header cannot be read, the result is empty and width and height are left untouched.
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) rgb.clear();
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    png_image_free(&image);
    return rgb;
}

TEST(PixelFrame, Base64)
{
    auto b64 = [](const std::string& s) {
        return kv::disp::base64(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(b64(""), "");
    EXPECT_EQ(b64("f"), "Zg==");
    EXPECT_EQ(b64("fo"), "Zm8=");
    EXPECT_EQ(b64("foo"), "Zm9v");
    EXPECT_EQ(b64("foobar"), "Zm9vYmFy");
    // Three bytes make exactly four digits, so no padding is added.
    EXPECT_EQ(b64(std::string("\xff\xfe\x00", 3)), "//4A");
}

TEST(PixelFrame, TheScreenAtItsOwnSize)
{
    auto m = std::make_unique<kv::MachineState>();
    m->video_mode.store(kv::MODE_320X200X16);
    m->gfx_width = 3;
    m->gfx_height = 2;
    // 0x1F must read as colour 15.
    m->framebuffer[0] = 0x1F;  // only the low four bits are a colour
    m->framebuffer[kv::FB_WIDTH + 2] = 9;
    m->palette[15][0] = 0xFF;
    IndexedImage image = kv::disp::screen_image(*m);
    // Pixels are packed width 3, so framebuffer row 1, column 2 becomes index 5.
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{15, 0, 0, 0, 0, 9}));
    EXPECT_EQ(image.palette[15][0], 0xFF);
    m->gfx_width = kv::FB_WIDTH + 1;  // not a size a mode has: cut to the framebuffer
    EXPECT_EQ(kv::disp::screen_image(*m).width, kv::FB_WIDTH);
    m->video_mode.store(kv::MODE_TEXT80);  // a text mode has no picture
    EXPECT_TRUE(kv::disp::screen_image(*m).empty());
    EXPECT_TRUE(kv::disp::encode_png(kv::disp::screen_image(*m)).empty());
    // An empty image gives an empty frame in both protocols.
    EXPECT_EQ(kv::disp::kitty_frame(IndexedImage{}, 80, 24), "");
    EXPECT_EQ(kv::disp::iterm2_frame(IndexedImage{}, 80, 24), "");
}

TEST(PixelFrame, KittyFrameIsTheScreenPackedInChunks)
{
    // Big enough for several chunks: noise does not pack well.
    IndexedImage image = small_image();
    image.width = 300;
    image.height = 200;
    image.pixels.resize(300 * 200);
    uint32_t seed = 7;
    // Bits 20..23 of a linear congruential sequence give colours 0..15.
    for (auto& p : image.pixels) p = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 20 & 15);
    const std::string frame = kv::disp::kitty_frame(image, 64, 24);

    std::string data, first_keys;
    int chunks = 0;
    size_t at = 0;
    bool more = true;
    // Each chunk is ESC _ G, keys, ';', payload, ESC \. The first chunk carries every key, later
    // ones begin with m=, and m=1 means another chunk follows.
    while (at < frame.size()) {
        ASSERT_EQ(frame.compare(at, 3, "\x1b_G"), 0) << at;
        size_t semicolon = frame.find(';', at);
        size_t end = frame.find("\x1b\\", at);
        ASSERT_NE(end, std::string::npos);
        std::string keys = frame.substr(at + 3, semicolon - at - 3);
        std::string payload = frame.substr(semicolon + 1, end - semicolon - 1);
        EXPECT_LE(payload.size(), 4096u);
        if (chunks++ == 0) first_keys = keys;
        else
            EXPECT_EQ(keys.substr(0, 2), "m=");
        more = keys.find("m=1") != std::string::npos;
        data += payload;
        at = end + 2;
        if (!more) break;
    }
    EXPECT_EQ(at, frame.size());
    EXPECT_FALSE(more);
    EXPECT_GT(chunks, 1);
    // Wrapping in commas makes each key match a whole entry, so "c=64" cannot match inside
    // "c=640".
    for (const char* key : {"a=T", "i=1", "q=2", "C=1", "f=24", "o=z", "s=300", "v=200", "c=64", "r=24"})
        EXPECT_NE(("," + first_keys + ",").find(std::string(",") + key + ","), std::string::npos)
            << key << " in " << first_keys;
    std::vector<uint8_t> packed = unbase64(data);
    std::vector<uint8_t> rgb(300 * 200 * 3);
    uLongf size = rgb.size();
    // Decompressing into a buffer of the exact RGB size must succeed and fill it completely.
    ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(size, rgb.size());
    EXPECT_EQ(rgb, rgb_of(image));
}

TEST(PixelFrame, Iterm2FrameIsThePngOfTheScreen)
{
    const IndexedImage image = small_image();
    const std::string frame = kv::disp::iterm2_frame(image, 40, 12);
    const std::string head = "\x1b]1337;File=inline=1;";
    ASSERT_EQ(frame.compare(0, head.size(), head), 0);
    // The sequence ends with BEL; the base64 PNG lies between the first colon and that final byte.
    ASSERT_EQ(frame.back(), '\a');
    size_t colon = frame.find(':');
    ASSERT_NE(colon, std::string::npos);
    std::string args = ";" + frame.substr(head.size(), colon - head.size()) + ";";
    for (const char* arg : {";width=40;", ";height=12;", ";preserveAspectRatio=0;"})
        EXPECT_NE(args.find(arg), std::string::npos) << arg << " in " << args;
    std::vector<uint8_t> png = unbase64(frame.substr(colon + 1, frame.size() - colon - 2));
    // The size argument must equal the decoded PNG's byte count.
    EXPECT_NE(args.find(";size=" + std::to_string(png.size()) + ";"), std::string::npos) << args;
    int w = 0, h = 0;
    EXPECT_EQ(png_rgb(png, &w, &h), rgb_of(image));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
}

TEST(PixelFrame, ModeNames)
{
    // Each mode's name must map back to the same mode.
    for (auto mode : {kv::disp::PixelMode::symbols, kv::disp::PixelMode::sixel, kv::disp::PixelMode::kitty,
                      kv::disp::PixelMode::iterm2}) {
        kv::disp::PixelMode back{};
        ASSERT_TRUE(kv::disp::pixel_mode_from_name(kv::disp::pixel_mode_name(mode), &back));
        EXPECT_EQ(back, mode);
    }
    kv::disp::PixelMode unused{};
    // A capitalised spelling and the empty string are both rejected.
    EXPECT_FALSE(kv::disp::pixel_mode_from_name("Kitty", &unused));
    EXPECT_FALSE(kv::disp::pixel_mode_from_name("", &unused));
}

}  // namespace
