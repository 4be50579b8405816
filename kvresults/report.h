// What kvresults prints: a results file's description lines and every
// recorded time, beside a reference machine's when there is one, as a
// plain table, as comma-separated values or as JSON. All three carry the
// same content; labels, which the files hold in code page 437, come out as
// UTF-8 with the PC's glyphs, so no byte of a file reaches the output as a
// control character.
#pragma once
#include <string>

#include "kvresults/results_image.h"

// The version of the JSON layout (its "format" field): raised whenever a
// field changes its meaning or goes away; fields may be added without it.
inline constexpr int REPORT_JSON_FORMAT = 1;

enum class ReportFormat { text, csv, json };

struct ReportInput {
    std::string name;                      // the file as shown
    const ResultsImage* image = nullptr;
    std::string reference_name;
    const ResultsImage* reference = nullptr;  // null without a reference
};

std::string format_report(const ReportInput& input, ReportFormat format);
