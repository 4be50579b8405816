/*
 * Checks the CP437 table both ways: every byte gives a printable code point, bytes 1 to 255 map
 * back to themselves, a few fixed pairs hold, and the UTF-8 encoder reports its length.
 */
#include <gtest/gtest.h>

#include "platform/machine/cp437.h"

TEST(Cp437, EveryByteIsAPrintableGlyphAndRoundTrips)
{
    for (int b = 0; b < 256; ++b) {
        char32_t c = kv::cp437_to_unicode(static_cast<uint8_t>(b));
        EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "byte " << b << " maps to a control character";
        // Byte 0 is left out of the return trip.
        if (b != 0) {
            EXPECT_EQ(kv::unicode_to_cp437(c), b) << b;
        }
    }
    struct Case { uint8_t byte; char32_t code; } cases[] = {
        {0x01, U'\u263A'}, {0x18, U'\u2191'}, {0x19, U'\u2193'}, {0x7F, U'\u2302'},
        {0xB3, U'\u2502'}, {0xC4, U'\u2500'}, {0xDA, U'\u250C'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'},
    };
    for (const auto& c : cases) EXPECT_EQ(kv::cp437_to_unicode(c.byte), c.code);
    char utf8[4];
    // The encoder returns how many bytes it wrote, which the string built next relies on.
    ASSERT_EQ(kv::cp437_to_utf8(0xC4, utf8), 3);
    EXPECT_EQ(std::string(utf8, 3), "\u2500");
}
