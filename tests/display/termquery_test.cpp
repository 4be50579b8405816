// What the terminal can show, decided from its recorded answers and the
// environment; the question asked on a pseudo-terminal that answers, or
// never does.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "termquery.h"

namespace {

using kv::disp::PixelMode;

// One table row: replies are the raw bytes a terminal might send back, env is what the program
// sees of its surroundings, and want is the mode that choose_pixel_mode must pick from both.
struct Case {
    const char* name;
    std::string replies;
    kv::disp::TermEnv env;
    PixelMode want;
};

// The last field is the mode passed as known, which the table's comments describe as what the
// database knows. env_with fills the second and third fields from term_program and lc_terminal,
// and the fourth from multiplexer.
kv::disp::TermEnv env(PixelMode known = PixelMode::symbols) { return {"", "", "", false, known}; }
kv::disp::TermEnv env_with(std::string term_program, std::string lc_terminal, bool multiplexer,
                           PixelMode known = PixelMode::symbols)
{
    return {"", std::move(term_program), std::move(lc_terminal), multiplexer, known};
}
// Only the first field, the user's choice, is set. forced_nonsense shows that a name that means
// nothing falls back to the answer: attribute 4 there gives sixel.
kv::disp::TermEnv forced(std::string name) { return {std::move(name), "", "", false, PixelMode::symbols}; }

// tmux's answer carries attributes 1 and 2 but no 4. Every case built on it expects symbols,
// whatever env or known says.
const std::string TMUX = "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c";  // as tmux 3.3a answers

const std::vector<Case>& cases()
{
    // Attributes are whole numbers split at ';', so "14" and "44" do not count as 4. A kitty
    // answer counts only with id 31 and OK. A name cut off before its end (cut_off_version) gives
    // no usable answer, so the known mode decides.
    static const std::vector<Case> table = {
        {"xterm_with_sixels", "\x1bP>|XTerm(388)\x1b\\\x1b[?63;1;2;4;6;9;15;22c", env(), PixelMode::sixel},
        {"sixel_attribute_last", "\x1b[?62;4c", env(), PixelMode::sixel},
        {"attribute_14_is_not_4", "\x1b[?62;14;44c", env(), PixelMode::symbols},
        {"kitty", "\x1bP>|kitty(0.31.0)\x1b\\\x1b_Gi=31;OK\x1b\\\x1b[?62;c", env(), PixelMode::kitty},
        {"kitty_before_sixel", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", env(), PixelMode::kitty},
        {"kitty_error_is_no_kitty", "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\\x1b[?62;c", env(), PixelMode::symbols},
        {"kitty_answer_to_another_id", "\x1b_Gi=7;OK\x1b\\\x1b[?62;c", env(), PixelMode::symbols},
        {"iterm2_by_name", "\x1bP>|iTerm2 3.5.0\x1b\\\x1b[?62;4c", env(), PixelMode::iterm2},
        {"wezterm_by_name_bel_ended", "\x1bP>|WezTerm 20240203\x07\x1b[?65;4;6c", env(), PixelMode::iterm2},
        {"iterm2_by_variable", "\x1b[?62;c", env_with("iTerm.app", "", false), PixelMode::iterm2},
        {"iterm2_by_lc_terminal", "\x1b[?62;c", env_with("", "iTerm2", false), PixelMode::iterm2},
        // tmux answers for itself: the outer terminal's variables and what
        // the database knows of them do not count.
        {"tmux", TMUX, env(), PixelMode::symbols},
        {"tmux_in_iterm2", TMUX, env_with("tmux", "iTerm2", true), PixelMode::symbols},
        {"tmux_in_kitty", TMUX, env_with("tmux", "", true, PixelMode::kitty), PixelMode::symbols},
        {"tmux_known_by_its_answer_alone", TMUX, env_with("", "iTerm2", false, PixelMode::kitty), PixelMode::symbols},
        // A plain answer: what the database knows of the terminal.
        {"none", "\x1b[?1;2c", env(), PixelMode::symbols},
        {"none_but_known_kitty", "\x1b[?1;2c", env(PixelMode::kitty), PixelMode::kitty},
        // No answer within the time: the database.
        {"no_answer", "", env(), PixelMode::symbols},
        {"no_answer_known_sixel", "", env(PixelMode::sixel), PixelMode::sixel},
        {"garbage", "xyz\x1b]junk\x1b[?12;4", env(), PixelMode::symbols},
        {"cut_off_version", "\x1bP>|XTer", env(PixelMode::sixel), PixelMode::sixel},
        // The user's choice wins; a name that is none is passed over.
        {"forced_symbols", "\x1b_Gi=31;OK\x1b\\\x1b[?62;4c", forced("symbols"), PixelMode::symbols},
        {"forced_iterm2", "", forced("iterm2"), PixelMode::iterm2},
        {"forced_nonsense", "\x1b[?62;4c", forced("pictures"), PixelMode::sixel},
    };
    // The table is a function-local static, so the reference handed to ValuesIn stays valid for
    // the whole run.
    return table;
}

// gtest finds this through argument-dependent lookup and prints a failing parameter as its name
// instead of its raw escape bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TermQueryTable : public ::testing::TestWithParam<Case> {};

TEST_P(TermQueryTable, AnswersGiveTheMode)
{
    const Case& c = GetParam();
    // Parsing and choosing are separate steps: parse_replies looks only at the bytes, and
    // choose_pixel_mode weighs its result against env.
    EXPECT_EQ(kv::disp::choose_pixel_mode(kv::disp::parse_replies(c.replies), c.env), c.want);
}

// The row's name becomes the test's suffix, so gtest needs every name to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Terminals, TermQueryTable, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(TermQuery, AnswersAreTakenOutAndTypedKeysStay)
{
    // The input mixes typed bytes with three answers. The 'c' right after "4c" is a typed key,
    // because the attributes answer ends at its first 'c'. The final lone ESC stays in rest and is
    // not held back as the start of an answer.
    auto r = kv::disp::parse_replies("a\x1bP>|XTerm(388)\x1b\\\x1b[A\x1b_Gi=31;OK\x1b\\b\x1b[?62;4cc\x1b");
    EXPECT_TRUE(r.answered);
    EXPECT_TRUE(r.sixel);
    EXPECT_TRUE(r.kitty);
    EXPECT_EQ(r.version, "XTerm(388)");
    EXPECT_EQ(r.rest, "a\x1b[Abc\x1b");
}

TEST(TermQuery, TheLinuxConsoleIsNotAsked)
{
    EXPECT_FALSE(kv::disp::worth_asking("linux"));
    EXPECT_FALSE(kv::disp::worth_asking(""));
    EXPECT_TRUE(kv::disp::worth_asking("xterm-256color"));
    EXPECT_TRUE(kv::disp::worth_asking("tmux-256color"));
}

// A pseudo-terminal whose other side reads the question and, when told to,
// answers as a sixel terminal would.
class Pty {
public:
    Pty()
    {
        // On failure both ends are -1, which is why each test checks master() before using it.
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) master_ = slave_ = -1;
    }
    ~Pty()
    {
        if (master_ >= 0) close(master_);
        if (slave_ >= 0) close(slave_);
    }
    int master() const { return master_; }
    int slave() const { return slave_; }

private:
    int master_ = -1, slave_ = -1;
};

// Stops once it holds at least as many bytes as the question, after 2 s without data, or at end of
// file. A short result then fails the comparison with terminal_query.
std::string read_question(int fd)
{
    std::string got;
    const std::string_view query = kv::disp::terminal_query();
    while (got.size() < query.size()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2000) <= 0) break;
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

TEST(TermQuery, AskingATerminalThatAnswers)
{
    Pty pty;
    ASSERT_GE(pty.master(), 0);
    termios t{};
    tcgetattr(pty.slave(), &t);
    // Raw mode keeps the slave from echoing the answer back to the master or holding it until a
    // newline, so both sides see the bytes unchanged.
    cfmakeraw(&t);
    tcsetattr(pty.slave(), TCSANOW, &t);
    std::string asked;
    // Plays the terminal: it reads the question first, then answers with a stray 'x' before the
    // attributes. ask_terminal must return that 'x' too.
    std::thread terminal([&] {
        asked = read_question(pty.master());
        const std::string answer = "x\x1b[?62;4c";
        ssize_t n = write(pty.master(), answer.data(), answer.size());
        (void)n;
    });
    // Far longer than a terminal on this machine takes: the answer ends it.
    std::string got = kv::disp::ask_terminal(pty.slave(), pty.slave(), 10000);
    // Joined before asked is read, since the thread writes it.
    terminal.join();
    EXPECT_EQ(asked, kv::disp::terminal_query());
    EXPECT_EQ(got, "x\x1b[?62;4c");
}

TEST(TermQuery, AskingATerminalThatNeverAnswers)
{
    Pty pty;
    ASSERT_GE(pty.master(), 0);
    termios t{};
    tcgetattr(pty.slave(), &t);
    cfmakeraw(&t);
    tcsetattr(pty.slave(), TCSANOW, &t);
    // Nobody reads the master during the 100 ms. The question still sits in the pseudo-terminal's
    // buffer and is read afterwards.
    std::string got = kv::disp::ask_terminal(pty.slave(), pty.slave(), 100);
    EXPECT_EQ(got, "");
    EXPECT_EQ(read_question(pty.master()), kv::disp::terminal_query());
    auto r = kv::disp::parse_replies(got);
    EXPECT_FALSE(r.answered);
}

}  // namespace
