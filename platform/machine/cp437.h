// Code page 437, the PC's character set, and Unicode.
#pragma once
#include <cstdint>

namespace kv {

// The Unicode character that looks like the PC's glyph for a byte; never a
// control character.
char32_t cp437_to_unicode(uint8_t ch);

// The same as UTF-8 in out; returns the byte count (1 to 3).
int cp437_to_utf8(uint8_t ch, char out[4]);

// The byte whose glyph is c, or -1 when code page 437 has none.
int unicode_to_cp437(char32_t c);

}  // namespace kv
