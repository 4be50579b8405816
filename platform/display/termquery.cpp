#include "termquery.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

#include "display_internal.h"

namespace kv::disp {
namespace {

constexpr char ESC = '\x1b';

// XTVERSION, the kitty graphics query (a 1 x 1 picture that is only
// checked, id 31), then the device attributes.
constexpr std::string_view QUERY =
    "\x1b[>q"
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
    "\x1b[c";

// Where a string (DCS, APC) that starts at from ends: the index just past
// its terminator (ESC \ or BEL), or npos when it is cut off.
size_t string_end(std::string_view bytes, size_t from, size_t* body_end)
{
    for (size_t i = from; i < bytes.size(); ++i) {
        if (bytes[i] == '\a') {
            *body_end = i;
            return i + 1;
        }
        if (bytes[i] == ESC && i + 1 < bytes.size() && bytes[i + 1] == '\\') {
            *body_end = i;
            return i + 2;
        }
    }
    return std::string_view::npos;
}

// Whether the list (items separated by sep) holds the item.
bool has_item(std::string_view list, char sep, std::string_view wanted)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(sep, start);
        if (end == std::string_view::npos) end = list.size();
        if (list.substr(start, end - start) == wanted) return true;
        start = end + 1;
    }
    return false;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Terminals that show iTerm2's inline images, by the name they answer with
// or put in TERM_PROGRAM.
bool iterm2_name(std::string_view name)
{
    for (std::string_view known : {"iTerm2", "iTerm.app", "WezTerm", "mintty"})
        if (starts_with(name, known)) return true;
    return false;
}

bool multiplexer_name(std::string_view name) { return starts_with(name, "tmux") || starts_with(name, "screen"); }

std::string env_text(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

}  // namespace

std::string_view terminal_query() { return QUERY; }

TermReplies parse_replies(std::string_view bytes)
{
    TermReplies r;
    size_t i = 0;
    while (i < bytes.size()) {
        if (bytes[i] != ESC || i + 1 >= bytes.size()) {
            r.rest += bytes[i++];
            continue;
        }
        const char kind = bytes[i + 1];
        if (kind == '[' && i + 2 < bytes.size() && bytes[i + 2] == '?') {
            // A private CSI answer: the device attributes end in 'c'.
            size_t end = i + 3;
            while (end < bytes.size() &&
                   (static_cast<unsigned char>(bytes[end]) < 0x40 || static_cast<unsigned char>(bytes[end]) > 0x7E))
                ++end;
            if (end >= bytes.size()) break;  // cut off: not a key either
            if (bytes[end] == 'c') {
                r.answered = true;
                r.sixel = has_item(bytes.substr(i + 3, end - i - 3), ';', "4");
            }
            i = end + 1;
            continue;
        }
        if (kind == 'P' || kind == '_') {
            size_t body_end = 0;
            size_t next = string_end(bytes, i + 2, &body_end);
            if (next == std::string_view::npos) break;  // cut off
            std::string_view body = bytes.substr(i + 2, body_end - i - 2);
            if (kind == 'P' && starts_with(body, ">|")) r.version = std::string(body.substr(2));
            if (kind == '_' && starts_with(body, "G")) {
                // "G i=31;OK": our query's id, and no error.
                size_t semicolon = body.find(';');
                if (semicolon != std::string_view::npos && has_item(body.substr(1, semicolon - 1), ',', "i=31") &&
                    body.substr(semicolon + 1) == "OK")
                    r.kitty = true;
            }
            i = next;
            continue;
        }
        r.rest += bytes[i++];
    }
    return r;
}

PixelMode choose_pixel_mode(const TermReplies& replies, const TermEnv& env)
{
    PixelMode forced{};
    if (pixel_mode_from_name(env.forced, &forced)) return forced;
    const bool inside = env.multiplexer || multiplexer_name(replies.version);
    if (replies.kitty) return PixelMode::kitty;
    if (iterm2_name(replies.version)) return PixelMode::iterm2;
    // Inside a multiplexer the variables are the outer terminal's, whose
    // pictures the multiplexer does not pass on.
    if (!inside && (iterm2_name(env.term_program) || env.lc_terminal == "iTerm2")) return PixelMode::iterm2;
    if (replies.sixel) return PixelMode::sixel;
    if (replies.answered && inside) return PixelMode::symbols;
    return env.known;
}

bool worth_asking(std::string_view term) { return !term.empty() && !starts_with(term, "linux"); }

TermEnv term_env(PixelMode known)
{
    TermEnv env;
    env.forced = env_text("KVPIXELS");
    env.term_program = env_text("TERM_PROGRAM");
    env.lc_terminal = env_text("LC_TERMINAL");
    env.multiplexer = !env_text("TMUX").empty() || !env_text("STY").empty();
    env.known = known;
    return env;
}

std::string ask_terminal(int in_fd, int out_fd, int timeout_ms)
{
    std::string got;
    write_all(out_fd, QUERY);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return got;
        pollfd fd{in_fd, POLLIN, 0};
        int n = poll(&fd, 1, static_cast<int>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || (fd.revents & POLLIN) == 0) return got;
        char buf[1024];
        ssize_t size = read(in_fd, buf, sizeof buf);
        if (size < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (size <= 0) return got;
        got.append(buf, static_cast<size_t>(size));
        if (parse_replies(got).answered) return got;
    }
}

}  // namespace kv::disp
