// Turns the bytes a terminal (or a pipe in headless runs) sends into PC key
// codes (platform/machine/keyboard.h): a character code 1..255, or
// KEY_EXTENDED + scan code for a key the PC keyboard reports as 0 followed
// by a scan code. The terminal back end includes curses.h, whose key macros
// clash with the key names, so this header does not include them. xterm, tmux and the Linux
// console are understood: CSI and SS3 sequences, with xterm's modifier
// parameter, and UTF-8 text (mapped to code page 437). Answers of the
// terminal to the display's questions are no keys, also when they come late.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

class KeyDecoder {
public:
    // Decodes bytes; the codes of every key completed are appended to keys.
    void feed(const uint8_t* bytes, size_t count, std::vector<int>& keys);
    void feed(const std::string& bytes, std::vector<int>& keys)
    {
        feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), keys);
    }

    // True while the bytes so far could still become a longer sequence (an
    // Esc that may start an escape sequence, a partial UTF-8 character).
    // A terminal's answer being read is not: it ends with its terminator.
    bool pending() const { return state_ != State::ground && state_ != State::reply && state_ != State::reply_esc; }

    // Nothing more follows soon (the terminal's short Esc timeout) or at
    // all (end of input): what is held is taken as typed, so a lone Esc
    // becomes the Esc key.
    void flush(std::vector<int>& keys);

private:
    // reply_intro: Esc P or Esc _, which may begin a terminal's answer (to
    // the display's question what it can show) arriving late; reply: in it.
    enum class State { ground, esc, csi, ss3, linux_fkey, utf8, reply_intro, reply, reply_esc };

    void step(uint8_t byte, std::vector<int>& keys);
    void finish_csi(uint8_t final_byte, std::vector<int>& keys);
    void finish_ss3(uint8_t final_byte, std::vector<int>& keys);
    void flush_utf8_raw(std::vector<int>& keys);

    State state_ = State::ground;
    std::string params_;       // parameter and intermediate bytes of CSI/SS3
    bool params_overflow_ = false;
    uint8_t utf8_[4] = {};     // bytes of a UTF-8 character so far
    int utf8_have_ = 0, utf8_need_ = 0;
    uint8_t reply_intro_ = 0;  // 'P' or '_'
    size_t reply_length_ = 0;
};

// The extended keys a terminal and a window both report.
enum class PcKey { up, down, left, right, home, end, page_up, page_down, insert, del, f1, f2, f3, f4, f5, f6, f7, f8,
                   f9, f10, f11, f12 };

// The key code of an extended key, with Shift, Ctrl or Alt held, as the
// PC's keyboard BIOS reports it (Shift leaves the cursor keys unchanged).
int pc_key_code(PcKey key, bool shift, bool ctrl, bool alt);

}  // namespace kv
