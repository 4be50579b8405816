// KVANALYZ's command line, read apart from the program so that it can be
// driven with any arguments without opening the analyzer.
#pragma once
#include <optional>
#include <string>

struct AnalyzOptions {
    int program = -1;                       // -p: show that program's table and end
    std::optional<std::string> comparison;  // -f
    std::optional<std::string> reference;   // -s
};

// Reads the arguments into options. False when the usage text is due (an
// unknown letter has then been named on the console), also for -p without
// a file to show.
bool parse_analyz_options(int argc, char** argv, AnalyzOptions* options);
