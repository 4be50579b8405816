#include "platform/display/keydecode.h"

#include "platform/machine/cp437.h"
#include "platform/machine/keyboard.h"

namespace kv {
namespace {

// The byte that starts a terminal's sequences is the Esc key's own.
constexpr uint8_t ESC = KEY_ESC;
// Longer parameter strings are not keys (and must not grow without bound).
constexpr size_t MAX_PARAMS = 16;
// A terminal's name or its graphics answer is far shorter: past this, the
// bytes were typed after all and are dropped no further.
constexpr size_t MAX_REPLY = 256;

// Scan codes of an extended key alone and with Shift, Ctrl or Alt, as the
// PC's enhanced keyboard BIOS reports them. Shift leaves the grey cursor
// keys unchanged.
struct ExtKey {
    uint8_t plain, shift, ctrl, alt;
};

constexpr ExtKey UP{SCAN_UP, SCAN_UP, 0x8D, 0x98}, DOWN{SCAN_DOWN, SCAN_DOWN, 0x91, 0xA0};
constexpr ExtKey LEFT{SCAN_LEFT, SCAN_LEFT, 0x73, 0x9B}, RIGHT{SCAN_RIGHT, SCAN_RIGHT, 0x74, 0x9D};
constexpr ExtKey HOME{SCAN_HOME, SCAN_HOME, 0x77, 0x97}, END{SCAN_END, SCAN_END, 0x75, 0x9F};
constexpr ExtKey PGUP{SCAN_PGUP, SCAN_PGUP, 0x84, 0x99}, PGDN{SCAN_PGDN, SCAN_PGDN, 0x76, 0xA1};
constexpr ExtKey INS{SCAN_INS, SCAN_INS, 0x92, 0xA2}, DEL{SCAN_DEL, SCAN_DEL, 0x93, 0xA3};
constexpr ExtKey NONE{0, 0, 0, 0};

constexpr ExtKey fkey(int n)  // F1..F12
{
    if (n <= 10) {
        auto i = static_cast<uint8_t>(n - 1);
        return {static_cast<uint8_t>(SCAN_F1 + i), static_cast<uint8_t>(0x54 + i), static_cast<uint8_t>(0x5E + i),
                static_cast<uint8_t>(0x68 + i)};
    }
    auto i = static_cast<uint8_t>(n - 11);
    return {static_cast<uint8_t>(0x85 + i), static_cast<uint8_t>(0x87 + i), static_cast<uint8_t>(0x89 + i),
            static_cast<uint8_t>(0x8B + i)};
}

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta).
void emit(const ExtKey& key, int modifier, std::vector<int>& keys)
{
    int bits = modifier > 1 ? modifier - 1 : 0;
    uint8_t scan = key.plain;
    if (bits & (2 | 8)) scan = key.alt;
    else if (bits & 4) scan = key.ctrl;
    else if (bits & 1) scan = key.shift;
    if (scan != 0) keys.push_back(KEY_EXTENDED + scan);
}

// What a single byte typed outside any sequence means. Terminals send DEL
// for Backspace and BS for Ctrl+Backspace, the reverse of the PC.
void emit_plain(uint8_t byte, std::vector<int>& keys)
{
    switch (byte) {
    case 0x00: keys.push_back(KEY_CTRL_AT); break;
    case 0x7F: keys.push_back(KEY_BACKSPACE); break;
    case 0x08: keys.push_back(KEY_CTRL_BACKSPACE); break;
    case 0x0A:
    case 0x0D: keys.push_back(KEY_ENTER); break;
    default: keys.push_back(byte); break;
    }
}

// Numeric parameters "a;b;..." (empty ones count as 1); false when the
// string holds anything but digits and semicolons (private or unknown).
bool parse_params(const std::string& text, int out[2], int* count)
{
    out[0] = out[1] = 1;
    *count = 0;
    if (text.empty()) return true;
    int n = 0, value = 0;
    bool digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            if (value > 9999) return false;
            digits = true;
        } else if (c == ';') {
            if (n < 2) out[n] = digits ? value : 1;
            ++n;
            value = 0;
            digits = false;
        } else {
            return false;
        }
    }
    if (n < 2) out[n] = digits ? value : 1;
    *count = n + 1;
    return true;
}

// The key of a cursor or function key letter shared by CSI and SS3.
ExtKey letter_key(uint8_t final_byte)
{
    switch (final_byte) {
    case 'A': return UP;
    case 'B': return DOWN;
    case 'C': return RIGHT;
    case 'D': return LEFT;
    case 'H': return HOME;
    case 'F': return END;
    case 'P': return fkey(1);
    case 'Q': return fkey(2);
    case 'R': return fkey(3);
    case 'S': return fkey(4);
    default: return NONE;
    }
}

// The key of "CSI n ~" (VT220 style, used by xterm, tmux and the console).
ExtKey tilde_key(int n)
{
    switch (n) {
    case 1: case 7: return HOME;
    case 2: return INS;
    case 3: return DEL;
    case 4: case 8: return END;
    case 5: return PGUP;
    case 6: return PGDN;
    case 11: case 12: case 13: case 14: case 15: return fkey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return fkey(n - 11);
    case 23: case 24: return fkey(n - 12);
    default: return NONE;
    }
}

bool is_none(const ExtKey& k) { return k.plain == 0; }

}  // namespace

int pc_key_code(PcKey key, bool shift, bool ctrl, bool alt)
{
    static constexpr ExtKey KEYS[] = {UP, DOWN, LEFT, RIGHT, HOME, END, PGUP, PGDN, INS, DEL};
    auto index = static_cast<int>(key);
    ExtKey k = index < 10 ? KEYS[index] : fkey(index - static_cast<int>(PcKey::f1) + 1);
    int modifier = 1 + (shift ? 1 : 0) + (alt ? 2 : 0) + (ctrl ? 4 : 0);
    std::vector<int> keys;
    emit(k, modifier, keys);
    return keys.empty() ? 0 : keys.front();
}

void KeyDecoder::feed(const uint8_t* bytes, size_t count, std::vector<int>& keys)
{
    for (size_t i = 0; i < count; ++i) step(bytes[i], keys);
}

void KeyDecoder::step(uint8_t byte, std::vector<int>& keys)
{
    switch (state_) {
    case State::ground:
        if (byte == ESC) {
            state_ = State::esc;
        } else if (byte >= 0xC2 && byte <= 0xF4) {
            utf8_[0] = byte;
            utf8_have_ = 1;
            utf8_need_ = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            state_ = State::utf8;
        } else {
            // ASCII, and high bytes that cannot start UTF-8: taken as code
            // page 437 characters.
            emit_plain(byte, keys);
        }
        return;

    case State::esc:
        if (byte == '[' || byte == 'O') {
            state_ = byte == '[' ? State::csi : State::ss3;
            params_.clear();
            params_overflow_ = false;
        } else if (byte == ESC) {
            keys.push_back(KEY_ESC);  // Esc Esc: the first was a lone Esc
        } else if (byte == 'P' || byte == '_') {
            reply_intro_ = byte;
            state_ = State::reply_intro;
        } else {
            // Esc then an ordinary key (how terminals send Alt+key).
            keys.push_back(KEY_ESC);
            state_ = State::ground;
            step(byte, keys);
        }
        return;

    case State::csi:
    case State::ss3:
        if (state_ == State::csi && byte == '[' && params_.empty()) {
            state_ = State::linux_fkey;  // the console's ESC [ [ A .. E
        } else if (byte >= 0x20 && byte <= 0x3F) {
            if (params_.size() < MAX_PARAMS) params_ += static_cast<char>(byte);
            else params_overflow_ = true;
        } else if (byte >= 0x40 && byte <= 0x7E) {
            State was = state_;
            state_ = State::ground;
            if (params_overflow_) return;
            if (was == State::csi) finish_csi(byte, keys);
            else finish_ss3(byte, keys);
        } else {
            // A control or high byte breaks the sequence off: drop it and
            // take the byte afresh.
            state_ = State::ground;
            step(byte, keys);
        }
        return;

    case State::linux_fkey:
        state_ = State::ground;
        if (byte >= 'A' && byte <= 'E') emit(fkey(byte - 'A' + 1), 1, keys);
        return;

    case State::reply_intro:
        // The terminal's name comes as Esc P > |, its graphics answer as
        // Esc _ G: anything else was Alt with a key.
        if ((reply_intro_ == 'P' && byte == '>') || (reply_intro_ == '_' && byte == 'G')) {
            state_ = State::reply;
            reply_length_ = 0;
        } else {
            keys.push_back(KEY_ESC);
            state_ = State::ground;
            emit_plain(reply_intro_, keys);
            step(byte, keys);
        }
        return;

    case State::reply:
        if (byte == 0x07) state_ = State::ground;  // BEL ends it too
        else if (byte == ESC)
            state_ = State::reply_esc;
        else if (++reply_length_ > MAX_REPLY)
            state_ = State::ground;
        return;

    case State::reply_esc:
        // Esc \ ends the answer; an Esc before anything else begins anew.
        state_ = State::ground;
        if (byte != '\\') {
            state_ = State::esc;
            step(byte, keys);
        }
        return;

    case State::utf8:
        if ((byte & 0xC0) != 0x80) {
            flush_utf8_raw(keys);
            step(byte, keys);
            return;
        }
        utf8_[utf8_have_++] = byte;
        if (utf8_have_ < utf8_need_) return;
        state_ = State::ground;
        {
            char32_t c = utf8_need_ == 2   ? ((utf8_[0] & 0x1Fu) << 6) | (utf8_[1] & 0x3Fu)
                         : utf8_need_ == 3 ? ((utf8_[0] & 0x0Fu) << 12) | ((utf8_[1] & 0x3Fu) << 6) | (utf8_[2] & 0x3Fu)
                                           : ((utf8_[0] & 0x07u) << 18) | ((utf8_[1] & 0x3Fu) << 12) |
                                                 ((utf8_[2] & 0x3Fu) << 6) | (utf8_[3] & 0x3Fu);
            bool overlong = (utf8_need_ == 3 && c < 0x800) || (utf8_need_ == 4 && c < 0x10000);
            if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
                utf8_have_ = utf8_need_;
                state_ = State::utf8;
                flush_utf8_raw(keys);
                return;
            }
            // A character the PC cannot show is not a key.
            int pc = unicode_to_cp437(c);
            if (pc > 0) keys.push_back(pc);
        }
        return;
    }
}

void KeyDecoder::finish_csi(uint8_t final_byte, std::vector<int>& keys)
{
    int p[2];
    int count = 0;
    if (!parse_params(params_, p, &count)) return;  // private or intermediate bytes: not a key
    int modifier = count >= 2 ? p[1] : 1;
    switch (final_byte) {
    case 'Z': keys.push_back(KEY_SHIFT_TAB); return;
    case '~': emit(tilde_key(p[0]), modifier, keys); return;
    // rxvt marks Shift with '$', Ctrl with '^', both with '@'.
    case '$': emit(tilde_key(p[0]), 2, keys); return;
    case '^': emit(tilde_key(p[0]), 5, keys); return;
    case '@': emit(tilde_key(p[0]), 6, keys); return;
    case 'a': emit(UP, 2, keys); return;  // rxvt Shift+arrows
    case 'b': emit(DOWN, 2, keys); return;
    case 'c': emit(RIGHT, 2, keys); return;
    case 'd': emit(LEFT, 2, keys); return;
    default: break;
    }
    ExtKey key = letter_key(final_byte);
    if (!is_none(key)) emit(key, modifier, keys);
}

void KeyDecoder::finish_ss3(uint8_t final_byte, std::vector<int>& keys)
{
    int p[2];
    int count = 0;
    if (!parse_params(params_, p, &count)) return;
    // Some terminals put the modifier alone after ESC O ("ESC O 5 A").
    int modifier = count >= 2 ? p[1] : count == 1 ? p[0] : 1;
    ExtKey key = letter_key(final_byte);
    if (!is_none(key)) {
        emit(key, modifier, keys);
        return;
    }
    switch (final_byte) {
    case 'a': emit(UP, 5, keys); return;  // rxvt Ctrl+arrows
    case 'b': emit(DOWN, 5, keys); return;
    case 'c': emit(RIGHT, 5, keys); return;
    case 'd': emit(LEFT, 5, keys); return;
    case 'M': keys.push_back(KEY_ENTER); return;  // keypad Enter in application mode
    default: break;
    }
    // The rest of the application keypad: its characters.
    static constexpr char KEYPAD[] = "*+,-./0123456789";  // ESC O j .. ESC O y
    if (final_byte >= 'j' && final_byte <= 'y') keys.push_back(KEYPAD[final_byte - 'j']);
    else if (final_byte == 'X') keys.push_back('=');
}

void KeyDecoder::flush_utf8_raw(std::vector<int>& keys)
{
    // Not UTF-8 after all: the bytes are code page 437 characters.
    for (int i = 0; i < utf8_have_; ++i) keys.push_back(utf8_[i]);
    utf8_have_ = 0;
    state_ = State::ground;
}

void KeyDecoder::flush(std::vector<int>& keys)
{
    switch (state_) {
    case State::ground: return;
    case State::esc: keys.push_back(KEY_ESC); break;
    case State::csi:
    case State::ss3:
    case State::linux_fkey:
        // An unfinished sequence was typed by hand: Esc and the rest.
        keys.push_back(KEY_ESC);
        keys.push_back(state_ == State::ss3 ? 'O' : '[');
        if (state_ == State::linux_fkey) keys.push_back('[');
        for (char c : params_) emit_plain(static_cast<uint8_t>(c), keys);
        break;
    case State::utf8: flush_utf8_raw(keys); return;
    case State::reply_intro:
        keys.push_back(KEY_ESC);  // Alt with P or _
        emit_plain(reply_intro_, keys);
        break;
    case State::reply:
    case State::reply_esc: break;  // an answer cut off: no keys
    }
    state_ = State::ground;
}

}  // namespace kv
