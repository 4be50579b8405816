// A results file as kvresults reads it: the whole file in memory, read once
// and never written. The file comes from anybody, so every record is read
// defensively: a label ends at its first zero or after its 60 bytes, a
// record the file does not hold in full is missing (no time, no label),
// and a precise time counts only where the extension block holds a sound
// one that still belongs to its record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "results/extension.h"
#include "results/figures.h"
#include "results/results.h"

struct ImageRecord {
    bool held = false;         // the file holds the whole record
    std::string label;         // code page 437 bytes, without the terminating zero
    TimeFigure time;           // ticks, and the precise time beside them where there is one
    uint32_t repetitions = 0;  // of the precise time; 0 without one
    int64_t median_ns = -1;    // the median repetition; -1 without a precise time
};

struct ResultsImage {
    ImageRecord record[RESULT_PROGRAMS][RESULT_ITEMS];
};

// What is taken for a results file: at least one whole record, and no more
// than the suite ever writes (the 64 records and the extension block).
// Anything in between is read as far as it goes, as the suite's own
// programs read it.
inline constexpr long IMAGE_MIN_SIZE = RESULT_RECORD_SIZE;
inline constexpr long IMAGE_MAX_SIZE = EXTENSION_END;

// The records of a file's bytes; any bytes at all give an image.
ResultsImage parse_results_image(const uint8_t* data, size_t size);

enum class LoadError { none, missing, not_regular, too_short, too_long, unreadable };

struct LoadResult {
    LoadError error = LoadError::none;
    std::string path;     // the file looked at
    std::string message;  // why it cannot be read, naming it; empty on success
};

// Finds the file for a name as typed: the name itself where its last part
// has a '.' and such a file exists, otherwise the suite's name for it (the
// last part cut at its first '.', ".tim" appended); case-blind, like every
// name in the suite. Reads it only when it is a regular file of a size
// within the rule above. Never creates, waits on or changes anything.
LoadResult load_results_image(const std::string& name, ResultsImage* out);
