// Inside the display (not for programs): asking the terminal, before the
// screen starts, which pictures it can show. Three questions go out at
// once: its name and version (XTVERSION), the kitty graphics query, and the
// primary device attributes, which every terminal answers and answers last.
// The decision is a pure function of the replies and the environment.
#pragma once
#include <string>
#include <string_view>

#include "pixelframe.h"

namespace kv::disp {

// The bytes that ask the three questions.
std::string_view terminal_query();

// What the terminal said.
struct TermReplies {
    bool answered = false;  // the device attributes came: nothing more will
    bool sixel = false;     // "4" among the device attributes
    bool kitty = false;     // the kitty graphics query was answered OK
    std::string version;    // the terminal's name and version, as it gave them
    std::string rest;       // everything else: keys typed meanwhile
};

// Takes the replies out of the bytes read from the terminal.
TermReplies parse_replies(std::string_view bytes);

// What the environment says.
struct TermEnv {
    std::string forced;                    // KVPIXELS: the user's choice wins
    std::string term_program;              // TERM_PROGRAM
    std::string lc_terminal;               // LC_TERMINAL
    bool multiplexer = false;              // inside tmux or screen (TMUX or STY set)
    PixelMode known = PixelMode::symbols;  // what the terminal database knows of TERM
};

// The way graphics screens are shown: the user's choice; else what the
// terminal answered, preferring the protocols that send the screen at its
// own size (kitty, iTerm2) to sixels; else, when it did not answer (or
// answered as a plain terminal outside a multiplexer), what the terminal
// database knows.
PixelMode choose_pixel_mode(const TermReplies& replies, const TermEnv& env);

// Whether asking is worth it for this TERM: the Linux console has no pixel
// graphics and prints the kitty query as text.
bool worth_asking(std::string_view term);

// The environment of this process, with what the terminal database knows.
TermEnv term_env(PixelMode known);

// Sends the query on out_fd and reads from in_fd (a terminal in
// non-canonical mode without echo) until the device attributes arrive or
// timeout_ms pass; returns every byte read.
std::string ask_terminal(int in_fd, int out_fd, int timeout_ms);

}  // namespace kv::disp
