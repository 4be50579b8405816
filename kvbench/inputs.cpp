#include "kvbench/inputs.h"

#include <cctype>

#include "platform/machine/dosfile.h"
#include "results/results.h"

namespace {

constexpr const char* XREF_FILE = "XREF.TXT";
constexpr int XREF_LIMIT = 20;   // bytes of the first read, the terminator included
constexpr int HELP_LIMIT = 100;  // the same for each help line
constexpr int HELP_WIDTH = 60;

// Within the results module's bounds, and one argument on a command line.
bool fits(const std::string& name)
{
    if (name.empty() || name.size() > RESULTS_NAME_MAX) return false;
    if (name.substr(0, name.find('.')).size() > RESULTS_BASE_MAX) return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    return true;
}

// Something is left of the file's own name once the results module has cut
// the name at its first '.' and the drive and folders are taken off.
bool has_own_name(const std::string& name)
{
    std::string base = name.substr(0, name.find('.'));
    if (base.size() >= 2 && base[1] == ':' && std::isalpha(static_cast<unsigned char>(base[0]))) base.erase(0, 2);
    const size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos) base.erase(0, slash + 1);
    return !base.empty();
}

}  // namespace

bool usable_name(const std::string& name) { return fits(name) && has_own_name(name); }

std::string read_text_line(FILE* file, int limit)
{
    std::string line;
    while (static_cast<int>(line.size()) < limit - 1) {
        int c = std::fgetc(file);
        if (c == EOF) break;
        if (c == '\r') {
            int next = std::fgetc(file);
            if (next == '\n') c = '\n';
            else if (next != EOF) std::ungetc(next, file);
        }
        line += static_cast<char>(c);
        if (c == '\n') break;
    }
    return line;
}

std::string reference_from_xref()
{
    if (FILE* file = kv::dos_fopen_data(XREF_FILE, "r")) {
        std::string name = read_text_line(file, XREF_LIMIT);
        std::fclose(file);
        // The last character read goes: the line end, or of a line too long
        // for the read, the 19th character. A short last line without a
        // line end keeps all of its name.
        if (!name.empty() && (name.back() == '\n' || static_cast<int>(name.size()) == XREF_LIMIT - 1))
            name.pop_back();
        // Blanks around the name are no part of it; an empty first line
        // names nothing, and the default reference stands in.
        size_t first = name.find_first_not_of(" \t\r");
        size_t last = name.find_last_not_of(" \t\r");
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        return usable_name(name) ? name : DEFAULT_REFERENCE;
    }
    // "x": never replace a file that is there but could not be read, nor
    // open a FIFO of that name.
    if (FILE* file = kv::dos_fopen(XREF_FILE, "wx")) {
        std::fprintf(file, "%s\n", DEFAULT_REFERENCE);
        std::fclose(file);
    }
    return DEFAULT_REFERENCE;
}

std::vector<std::string> help_lines(FILE* file, int max_lines)
{
    std::vector<std::string> lines;
    for (;;) {
        std::string line = read_text_line(file, HELP_LIMIT);
        if (line.empty()) break;
        line.back() = ' ';  // the line end, or a real character when there is none
        line.resize(HELP_WIDTH, ' ');
        if (static_cast<int>(lines.size()) >= max_lines) break;
        lines.push_back(line);
    }
    return lines;
}

bool parse_bench_args(int argc, char** argv, std::vector<std::string>* names)
{
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-') {
            if (arg[1] != '?') std::printf("Invalid argument '%s'\n", arg);
            return false;
        }
        if (names->size() == 2) {
            std::printf("Too many filenames specified!\n");
            return false;
        }
        if (!fits(arg)) {
            std::printf("Can't use the filename '%s': at most %zu characters, %zu before the '.', no blanks.\n", arg,
                        RESULTS_NAME_MAX, RESULTS_BASE_MAX);
            return false;
        }
        if (!has_own_name(arg)) {
            std::printf("Can't use the filename '%s': it has no name of its own.\n", arg);
            return false;
        }
        names->push_back(arg);
    }
    return true;
}
