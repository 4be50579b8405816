// KVRESULTS's command line, read apart from the program so that it can be
// driven with any arguments.
#pragma once
#include <string>

#include "kvresults/report.h"

struct ResultsOptions {
    ReportFormat format = ReportFormat::text;
    std::string file;
    std::string reference;  // empty: none
    bool help = false;      // -? or -h: the usage text, and nothing else (--help is every program's)
};

// False on a usage error, with the reason in error ("" when the usage text
// alone says it). Options may stand anywhere; "--" ends them.
bool parse_results_options(int argc, const char* const* argv, ResultsOptions* options, std::string* error);
