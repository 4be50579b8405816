// kvmangen: makes the suite's manual from its one source, docs/manual.txt.
//   kvmangen SOURCE --man DIR              one manual page per program, DIR/NAME.1
//   kvmangen SOURCE --help FILE            the texts --help adds, as C++ for the programs
//   kvmangen SOURCE --check-readme README  exit 1 when the README's tables differ
//   kvmangen SOURCE --update-readme README rewrites the README's tables
// The README's tables stand between "<!-- manual:NAME -->" and
// "<!-- /manual:NAME -->" lines (NAME: programs, options, environment).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds one "option" or "usage-option" entry: flags is the rest of the entry line, and text
// collects the indented lines that follow it. help_extra leaves out the entries whose in_usage is
// set.
struct Option {
    std::string flags, text;
    bool in_usage = false;  // the program's usage text already explains it
};

// Collects a "program" entry and every keyed entry after it, up to the next "program" line. The
// names in uses have each been matched against an env entry by read_manual, so env_text finds all
// of them.
struct Program {
    std::string name, summary, synopsis;
    std::vector<std::string> paras;
    std::vector<Option> options;
    std::vector<std::pair<std::string, std::string>> exits;
    std::vector<std::string> uses;
};

// read_manual rejects a Manual whose suite, version or date is empty, or that has no program.
struct Manual {
    std::string suite, version, date;
    std::vector<std::pair<std::string, std::string>> env;
    std::vector<Program> programs;
};

[[noreturn]] void fail(const std::string& where, const std::string& what)
{
    std::fprintf(stderr, "kvmangen: %s: %s\n", where.c_str(), what.c_str());
    std::exit(1);
}

// Strips only spaces and tabs, so "  a b\t" gives "a b". A string with nothing else in it gives
// "".
std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::vector<std::string> words(const std::string& s)
{
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Reads the source one line at a time. The key is the text up to the first space, and rest is the
// trimmed remainder. An indented line is appended to the current entry's text, joined by a single
// space. A blank line or a '#' line ends that continuation. Any error stops the program through
// fail, with the file name and line number.
Manual read_manual(const std::string& path)
{
    std::ifstream in(path);
    if (!in) fail(path, "cannot be read");
    Manual m;
    // Points into m's vectors. It is cleared at each keyed line before any push_back and set only
    // afterwards, so a reallocation never leaves it pointing at moved elements.
    std::string* continued = nullptr;  // the text an indented line adds to
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        if (line.empty() || line[0] == '#') {
            continued = nullptr;
            continue;
        }
        if (line[0] == ' ' || line[0] == '\t') {
            if (continued == nullptr) fail(where, "an indented line continues nothing");
            *continued += (continued->empty() ? "" : " ") + trim(line);
            continue;
        }
        // With no space, the whole line is the key and rest is empty. For example, "exit 2 wrong
        // arguments" gives the key "exit" and rest "2 wrong arguments".
        const size_t blank = line.find(' ');
        const std::string key = line.substr(0, blank);
        const std::string rest = blank == std::string::npos ? "" : trim(line.substr(blank + 1));
        // This is the program that was open before this line. The "program" branch never uses it.
        Program* p = m.programs.empty() ? nullptr : &m.programs.back();
        auto need_program = [&] {
            if (p == nullptr) fail(where, "'" + key + "' before any program");
        };
        continued = nullptr;
        if (key == "suite") m.suite = rest;
        else if (key == "version")
            m.version = rest;
        else if (key == "date")
            m.date = rest;
        else if (key == "env") {
            // The variable's name is the whole rest of the line. Its meaning comes only from
            // indented lines.
            m.env.emplace_back(rest, "");
            continued = &m.env.back().second;
        } else if (key == "program") {
            m.programs.push_back(Program{});
            m.programs.back().name = rest;
        } else if (key == "summary") {
            need_program();
            p->summary = rest;
            continued = &p->summary;
        } else if (key == "synopsis") {
            need_program();
            p->synopsis = rest;
        } else if (key == "para") {
            need_program();
            p->paras.push_back(rest);
            continued = &p->paras.back();
        } else if (key == "option" || key == "usage-option") {
            need_program();
            // The flag is true only for "usage-option".
            p->options.push_back(Option{rest, "", key == "usage-option"});
            continued = &p->options.back().text;
        } else if (key == "exit") {
            need_program();
            // The first word is the exit code and the remainder is its meaning. For example, "2
            // wrong arguments" gives ("2", "wrong arguments").
            const size_t b = rest.find(' ');
            p->exits.emplace_back(rest.substr(0, b), b == std::string::npos ? "" : trim(rest.substr(b + 1)));
            continued = &p->exits.back().second;
        } else if (key == "uses") {
            need_program();
            // A second "uses" line replaces the list rather than adding to it.
            p->uses = words(rest);
            for (const auto& name : p->uses) {
                bool known = false;
                // Only env entries that come earlier in the file count, so a variable must be
                // declared before a program names it.
                for (const auto& e : m.env) known = known || e.first == name;
                if (!known) fail(where, "'" + name + "' is no variable of the manual");
            }
        } else {
            fail(where, "unknown entry '" + key + "'");
        }
    }
    // These are checked only after the whole file has been read, so the three entries may stand
    // anywhere.
    if (m.suite.empty() || m.version.empty() || m.date.empty()) fail(path, "suite, version and date are needed");
    if (m.programs.empty()) fail(path, "no program");
    return m;
}

// Converts ASCII letters only and leaves every other byte as it was.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Returns null for an unknown name. The callers dereference the result without checking, which
// relies on the uses check in read_manual.
const std::string* env_text(const Manual& m, const std::string& name)
{
    for (const auto& e : m.env)
        if (e.first == name) return &e.second;
    return nullptr;
}

// ---- manual pages

// The manual's `names` as plain text, for the console.
std::string plain(std::string s)
{
    // Drops every backquote, so "`kvfoo`" prints as "kvfoo".
    std::erase(s, '`');
    return s;
}

// Text for roff: backslashes kept, a dash that starts a word (an option)
// as a minus sign, the multiplication sign by its name, and no line that
// would read as a request.
std::string roff(const std::string& s)
{
    std::string out;
    bool code = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        // Each backquote switches between bold and roman, so a pair marks one name in bold.
        if (c == '`') {
            out += code ? "\\fR" : "\\fB";  // `names` in bold
            code = !code;
        } else if (c == '\\')
            out += "\\e";
        else if (c == '-' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '-' || s[i - 1] == '[' || s[i - 1] == '|'))
            out += "\\-";
        else if (s.compare(i, 2, "\u00D7") == 0) {
            // In UTF-8 the multiplication sign takes two bytes, so ++i skips the second one.
            out += "\\(mu";
            ++i;
        } else
            out += c;
    }
    // A line starting with '.' or '\'' would be read by roff as a request. The zero-width \& in
    // front keeps it as text. Only the start needs this because the joined texts contain no
    // newlines.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

// Builds the page section by section. The summary goes through plain before roff, so no bold
// escapes appear in the NAME line. Every page also documents --help and --version, which appear in
// no source entry.
std::string man_page(const Manual& m, const Program& p)
{
    std::string r;
    r += ".\\\" Made by kvmangen from docs/manual.txt: edit that file, not this one.\n";
    r += ".TH " + upper(p.name) + " 1 \"" + m.date + "\" \"" + m.suite + " " + m.version + "\" \"" + m.suite + "\"\n";
    r += ".SH NAME\n" + p.name + " \\- " + roff(plain(p.summary)) + "\n";
    r += ".SH SYNOPSIS\n.B " + p.name + "\n" + roff(p.synopsis) + "\n.br\n.B " + p.name +
         "\n\\-\\-help | \\-\\-version\n";
    r += ".SH DESCRIPTION\n";
    // The paragraphs are separated by .PP, with none before the first one.
    for (size_t i = 0; i < p.paras.size(); ++i) r += (i > 0 ? ".PP\n" : "") + roff(p.paras[i]) + "\n";
    r += ".SH OPTIONS\n";
    for (const auto& o : p.options) r += ".TP\n.B " + roff(o.flags) + "\n" + roff(o.text) + "\n";
    r += ".TP\n.B \\-\\-help\nthe usage text, the suite's own options and the environment variables, exit code 0\n";
    r += ".TP\n.B \\-\\-version\nthe suite's name and version, exit code 0\n";
    if (!p.uses.empty()) {
        r += ".SH ENVIRONMENT\n";
        for (const auto& name : p.uses) r += ".TP\n.B " + name + "\n" + roff(*env_text(m, name)) + "\n";
    }
    r += ".SH \"EXIT STATUS\"\n";
    for (const auto& [code, text] : p.exits) r += ".TP\n.B " + code + "\n" + roff(text) + "\n";
    r += ".SH \"SEE ALSO\"\n";
    std::vector<std::string> others;
    for (const auto& q : m.programs)
        if (q.name != p.name) others.push_back(q.name);
    // The other programs are listed with commas between them. For the others a, b and c this gives
    // ".BR a (1),", ".BR b (1)," and ".BR c (1)".
    for (size_t i = 0; i < others.size(); ++i)
        r += ".BR " + others[i] + " (1)" + (i + 1 < others.size() ? ",\n" : "\n");
    return r;
}

// ---- --help texts

// Wrapped to 79 columns, every line after the first indented like it.
std::string wrapped(const std::string& head, const std::string& text, size_t indent)
{
    // The head is padded out to the indent column. When the head plus one space would pass that
    // column, the text starts on a new line instead. With indent 14, "  --version" (11 characters)
    // gets 3 spaces, while "  --update-readme" (17 characters) moves the text to the next line.
    std::string out = head;
    if (out.size() + 1 > indent) out += "\n" + std::string(indent, ' ');
    else
        out += std::string(indent - out.size(), ' ');
    size_t column = indent;
    bool first = true;
    for (const auto& w : words(text)) {
        // A word that would end past column 79 starts a new line. A word too long for any line
        // still goes alone on a line of its own. Empty text gives just the head and its padding.
        if (!first && column + 1 + w.size() > 79) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            first = true;
        }
        if (!first) {
            out += ' ';
            ++column;
        }
        out += w;
        column += w.size();
        first = false;
    }
    return out + "\n";
}

std::string help_extra(const Manual& m, const Program& p)
{
    // A flag of up to 11 characters, after the two leading spaces, keeps its text on the same
    // line.
    constexpr size_t COLUMN = 14;
    std::string out = "\nMore options:\n";
    for (const auto& o : p.options)
        if (!o.in_usage) out += wrapped("  " + o.flags, plain(o.text), COLUMN);
    out += wrapped("  --help", "this text, exit code 0", COLUMN);
    out += wrapped("  --version", "the suite's name and version, exit code 0", COLUMN);
    if (!p.uses.empty()) {
        out += "\nEnvironment:\n";
        for (const auto& name : p.uses) out += wrapped("  " + name, plain(*env_text(m, name)), COLUMN);
    }
    out += "\nSee also: man " + p.name + "\n";
    return out;
}

std::string c_string(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        // A newline closes the literal and opens a new one on the next source line. The adjacent
        // literals join again when compiled, and the generated file reads line by line.
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c == '\n')
            out += "\\n\"\n    \"";
        else if (c < 0x20 || c >= 0x7F) {
            char esc[8];
            // The escape always uses three octal digits, so a digit that follows cannot be read as
            // part of it.
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        } else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

std::string help_source(const Manual& m)
{
    std::string r = "// Made by kvmangen from docs/manual.txt: edit that file, not this one.\n";
    r += "#define KV_SUITE_NAME " + c_string(m.suite) + "\n";
    r += "#define KV_SUITE_VERSION " + c_string(m.version) + "\n";
    r += "const ProgramHelp PROGRAM_HELP[] = {\n";
    // Each entry holds three strings in order: the name, the usage text with the wrapped
    // description, and the text from help_extra.
    for (const auto& p : m.programs) {
        std::string description;
        for (const auto& para : p.paras)
            description += wrapped("  ", plain(para), 3);  // indented as the usage texts are
        r += "    {" + c_string(p.name) + ", " +
             c_string("Usage:  " + upper(p.name) + " " + p.synopsis + "\n" + description) + ",\n    " +
             c_string(help_extra(m, p)) + "},\n";
    }
    return r + "};\n";
}

// ---- README tables

std::string code_list(const std::string& flags)
{
    std::string out;
    size_t start = 0;
    while (start <= flags.size()) {
        size_t comma = flags.find(", ", start);
        if (comma == std::string::npos) comma = flags.size();
        // Each piece separated by ", " is put in backquotes. For example, "-o, --output FILE"
        // becomes "`-o`, `--output FILE`".
        out += (out.empty() ? "`" : ", `") + flags.substr(start, comma - start) + "`";
        start = comma + 2;
    }
    return out;
}

std::string cell(const std::string& s)
{
    std::string out;
    // An unescaped '|' would split a Markdown table cell.
    for (char c : s) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

std::map<std::string, std::string> readme_tables(const Manual& m)
{
    // A std::map is used, so with_tables visits the tables in name order: environment, options,
    // programs.
    std::map<std::string, std::string> t;
    std::string& programs = t["programs"];
    programs = "| program | what it does |\n|---|---|\n";
    for (const auto& p : m.programs) programs += "| `" + p.name + "` | " + cell(p.summary) + " |\n";
    std::string& options = t["options"];
    options = "| program | option | meaning |\n|---|---|---|\n";
    for (const auto& p : m.programs) {
        bool first = true;
        for (const auto& o : p.options) {
            // The program's name fills only its first option row, and the rows below it leave that
            // cell empty.
            options += "| " + (first ? "`" + p.name + "`" : std::string()) + " | " + code_list(o.flags) + " | " +
                       cell(o.text) + " |\n";
            first = false;
        }
    }
    std::string& env = t["environment"];
    env = "| variable | meaning |\n|---|---|\n";
    for (const auto& [name, text] : m.env) env += "| `" + name + "` | " + cell(text) + " |\n";
    return t;
}

std::string read_all(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path, "cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The README with its tables made anew; differing names the first table
// that was not as made.
std::string with_tables(const std::string& readme, const Manual& m, std::string* differing)
{
    std::string out = readme;
    for (const auto& [name, table] : readme_tables(m)) {
        // The opening marker includes its newline, so the table starts on the line after it. The
        // closing marker is searched for only after the opening one.
        const std::string open = "<!-- manual:" + name + " -->\n", close = "<!-- /manual:" + name + " -->";
        const size_t a = out.find(open);
        const size_t b = a == std::string::npos ? a : out.find(close, a);
        if (b == std::string::npos)
            fail("README", "no place for the table '" + name + "' (" + open.substr(0, open.size() - 1) + ")");
        const size_t from = a + open.size();
        // The table is replaced even when it is already equal. differing keeps the first name it
        // is given and must not be null.
        if (out.compare(from, b - from, table) != 0 && differing->empty()) *differing = name;
        out.replace(from, b - from, table);
    }
    return out;
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    // A write error shows up at the flush, so it is reported there and the program exits with code
    // 1.
    if (!out.flush()) fail(path, "cannot be written");
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong arguments. Code 1 is kept for failures and for a README that is out
    // of date.
    if (argc != 4) {
        std::fprintf(stderr,
                     "Usage: kvmangen SOURCE --man DIR | --help FILE | --check-readme README | "
                     "--update-readme README\n");
        return 2;
    }
    // The source is read before the request is looked at, so a broken source is reported before an
    // unknown request.
    const Manual m = read_manual(argv[1]);
    const std::string what = argv[2], target = argv[3];
    if (what == "--man") {
        for (const auto& p : m.programs) write_file(target + "/" + p.name + ".1", man_page(m, p));
    } else if (what == "--help") {
        write_file(target, help_source(m));
    } else if (what == "--check-readme" || what == "--update-readme") {
        std::string differing;
        const std::string updated = with_tables(read_all(target), m, &differing);
        if (what == "--update-readme") {
            // The file is written only when some table differed. An up-to-date README is left
            // untouched.
            if (!differing.empty()) write_file(target, updated);
            return 0;
        }
        if (!differing.empty()) {
            std::fprintf(stderr,
                         "kvmangen: the README's table '%s' is not as docs/manual.txt makes it; run\n"
                         "  build/tools/kvmangen docs/manual.txt --update-readme README.md\n",
                         differing.c_str());
            return 1;
        }
    } else {
        fail(what, "unknown request");
    }
    return 0;
}
