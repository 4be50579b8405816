#include "kvresults/results_image.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "platform/machine/dosfile.h"

namespace {

long record_end(int program, int item) { return (static_cast<long>(program) * RESULT_ITEMS + item + 1) * RESULT_RECORD_SIZE; }

bool exists(const std::string& path)
{
    struct stat st{};
    return !path.empty() && stat(path.c_str(), &st) == 0;
}

// The suite's name for what was typed: the last part cut at its first '.'
// and ".tim" appended; a folder part keeps its dots ("../old/A.TIM").
std::string suite_name(const std::string& name)
{
    size_t start = name.find_last_of("/\\");
    start = start == std::string::npos ? 0 : start + 1;
    const size_t dot = name.find('.', start);
    return (dot == std::string::npos ? name : name.substr(0, dot)) + ".tim";
}

bool has_extension(const std::string& name)
{
    size_t start = name.find_last_of("/\\");
    start = start == std::string::npos ? 0 : start + 1;
    return name.find('.', start) != std::string::npos;
}

std::string quoted(const std::string& name) { return "'" + name + "'"; }

}  // namespace

ResultsImage parse_results_image(const uint8_t* data, size_t size)
{
    ResultsImage image;
    const long length = static_cast<long>(size);
    // The block's header is checked once; an entry counts only where the
    // file holds it whole (an entry never written reads as empty).
    const bool block = length >= EXTENSION_OFFSET + EXTENSION_HEADER_SIZE && extension_header_ok(data + EXTENSION_OFFSET);
    for (int program = 0; program < RESULT_PROGRAMS; ++program) {
        for (int item = 0; item < RESULT_ITEMS; ++item) {
            ImageRecord& out = image.record[program][item];
            const long end = record_end(program, item);
            if (length < end) continue;
            const ResultRecord record = decode_record(data + end - RESULT_RECORD_SIZE);
            out.held = true;
            out.label.assign(record.text, strnlen(record.text, RESULT_TEXT_SIZE));
            PreciseTime entry;
            const long at = extension_entry_offset(program, item);
            if (block && length >= at + EXTENSION_ENTRY_SIZE) entry = decode_precise(data + at);
            out.time = make_figure(record.ticks, entry);
            if (out.time.ns >= 0) {
                out.repetitions = entry.repetitions;
                out.median_ns = entry.median_ns;
            }
        }
    }
    return image;
}

LoadResult load_results_image(const std::string& name, ResultsImage* out)
{
    *out = ResultsImage{};
    LoadResult result;
    // The suite's name first for a bare name ("MODEL80" is MODEL80.tim),
    // the name as typed first when it has an extension of its own; the
    // other one where the first is not there, so that a folder or a FIFO
    // under the typed name is named as such.
    const std::string typed = kv::dos_path(name), suite = kv::dos_path(suite_name(name));
    const bool typed_first = has_extension(name);
    result.path = typed_first ? typed : suite;
    if (!exists(result.path)) result.path = typed_first ? suite : typed;
    if (name.empty() || !exists(result.path)) {
        result.error = LoadError::missing;
        result.message = "Cannot read " + quoted(name) + ": no such file.";
        return result;
    }
    // A FIFO or a device is refused before it is opened, and the open
    // itself never waits (the name may change hands in between).
    FILE* file = kv::dos_fopen_data(result.path, "rb");
    if (file == nullptr) {
        const int error = errno;
        struct stat st{};
        const bool regular = stat(result.path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        result.error = regular ? LoadError::unreadable : LoadError::not_regular;
        result.message = "Cannot read " + quoted(result.path) + ": " +
                         (regular ? std::string(std::strerror(error)) + "." : std::string("not a regular file."));
        return result;
    }
    // One byte more than the largest results file tells a larger file.
    std::vector<uint8_t> bytes(static_cast<size_t>(IMAGE_MAX_SIZE) + 1);
    const size_t got = std::fread(bytes.data(), 1, bytes.size(), file);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        result.error = LoadError::unreadable;
        result.message = "Cannot read " + quoted(result.path) + ": " + std::strerror(error) + ".";
        return result;
    }
    const long size = static_cast<long>(got);
    if (size < IMAGE_MIN_SIZE || size > IMAGE_MAX_SIZE) {
        result.error = size < IMAGE_MIN_SIZE ? LoadError::too_short : LoadError::too_long;
        result.message = "Cannot read " + quoted(result.path) + " as a results file: " +
                         (size < IMAGE_MIN_SIZE ? std::to_string(size) + " bytes, less than one record of 64."
                                                : std::string("larger than the 6160 bytes of any results file."));
        return result;
    }
    *out = parse_results_image(bytes.data(), got);
    return result;
}
