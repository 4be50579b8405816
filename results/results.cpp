#include "results.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dosfile.h"

namespace {

FILE* results_file = nullptr;
uint8_t read_bytes[RESULT_RECORD_SIZE];  // survives short reads, as the callers expect
ResultRecord read_buffer;

const char* const DESCRIPTION_LABELS[RESULT_ITEMS] = {
    "     System:", "        CPU:", "Coprocessor:", "     Memory:",
    "      Video:", "       Disk:", "   Software:", "      Other:",
};

bool in_grid(int program, int item)
{
    return program >= 0 && program < RESULT_PROGRAMS && item >= 0 && item < RESULT_ITEMS;
}

long record_offset(int program, int item) { return (static_cast<long>(program) * RESULT_ITEMS + item) * RESULT_RECORD_SIZE; }

}  // namespace

ResultRecord make_record(int32_t ticks, const char* text)
{
    ResultRecord r{};
    r.ticks = ticks;
    if (text != nullptr) std::strncpy(r.text, text, RESULT_TEXT_SIZE - 1);
    return r;
}

void encode_record(const ResultRecord& record, uint8_t out[RESULT_RECORD_SIZE])
{
    auto t = static_cast<uint32_t>(record.ticks);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(t >> (8 * i));
    std::memcpy(out + 4, record.text, RESULT_TEXT_SIZE);
}

ResultRecord decode_record(const uint8_t in[RESULT_RECORD_SIZE])
{
    ResultRecord r{};
    uint32_t t = 0;
    for (int i = 0; i < 4; ++i) t |= static_cast<uint32_t>(in[i]) << (8 * i);
    r.ticks = static_cast<int32_t>(t);
    std::memcpy(r.text, in + 4, RESULT_TEXT_SIZE);
    return r;
}

int open_results(const char* name)
{
    if (results_file != nullptr) close_results();
    if (name == nullptr || std::strlen(name) > RESULTS_NAME_MAX) return 0;
    std::string path(name);
    auto dot = path.find('.');
    if (dot != std::string::npos) path.erase(dot);
    if (path.size() > RESULTS_BASE_MAX) return 0;
    path += ".tim";

    results_file = kv::dos_fopen(path, "r+b");
    if (results_file != nullptr) return -1;
    // Only a file that is not there yet is created: one that exists but
    // cannot be opened for reading and writing is never truncated.
    results_file = kv::dos_fopen(path, "w+bx");
    if (results_file == nullptr) return 0;

    for (int item = 0; item < RESULT_ITEMS; ++item) {
        ResultRecord line = make_record(TICKS_NONE, DESCRIPTION_LABELS[item]);
        write_record(0, item, &line);
    }
    ResultRecord empty = make_record(TICKS_NONE, "");
    for (int program = 1; program < RESULT_PROGRAMS; ++program)
        for (int item = 0; item < RESULT_ITEMS; ++item) write_record(program, item, &empty);
    return -1;
}

int write_record(int program, int item, const ResultRecord* record)
{
    if (!in_grid(program, item) || results_file == nullptr || record == nullptr) return 0;
    if (std::fseek(results_file, record_offset(program, item), SEEK_SET) != 0) return 0;
    uint8_t bytes[RESULT_RECORD_SIZE];
    encode_record(*record, bytes);
    return static_cast<int>(std::fwrite(bytes, sizeof bytes, 1, results_file));
}

const ResultRecord* read_record(int program, int item)
{
    if (!in_grid(program, item) || results_file == nullptr) return nullptr;
    if (std::fseek(results_file, record_offset(program, item), SEEK_SET) == 0) {
        // fread may fill part of the buffer before it fails; the rest keeps
        // what the previous read left.
        (void)std::fread(read_bytes, 1, sizeof read_bytes, results_file);
    }
    read_buffer = decode_record(read_bytes);
    return &read_buffer;
}

int close_results()
{
    if (results_file == nullptr) return -1;
    int rc = std::fclose(results_file);
    results_file = nullptr;
    return rc == 0 ? 0 : -1;
}

bool record_results(const char* name, int program, const ResultRecord* records, int count)
{
    bool recorded = open_results(name) != 0;
    if (recorded) {
        for (int item = 0; item < count; ++item) {
            if (write_record(program, item, &records[item]) != 1 && in_grid(program, item)) recorded = false;
            if (records[item].ticks == TICKS_NONE) break;
        }
        if (close_results() != 0) recorded = false;
    }
    if (!recorded) {
        std::fflush(stdout);
        std::fprintf(stderr, "Unable to record the times in the results file '%s'.\n", name);
    }
    return recorded;
}
