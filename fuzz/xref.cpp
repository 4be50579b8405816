// XREF.TXT as the controller reads it: any bytes (long lines, no line end,
// carriage returns, blanks, control bytes, NULs), a file in another case, a
// folder of that name, or none. The reference name that comes out must be
// one the children can take, taken from the first line, or the default; a
// file that is there is never changed, and a missing one is created naming
// the default.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kvbench/inputs.h"
#include "support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kvfuzz::machine();  // the scratch folder as working directory
    kvfuzz::clear_scratch();
    kvfuzz::Input in(data, size);
    const int kind = in.pick(8);  // 0 none, 1 a folder, 2 "xref.txt", else "XREF.TXT"
    const std::vector<uint8_t> file = in.rest();
    const char* name = kind == 2 ? "xref.txt" : "XREF.TXT";
    if (kind == 1) std::filesystem::create_directory("XREF.TXT");
    if (kind >= 2) kvfuzz::write_file(name, file);

    const std::string reference = reference_from_xref();

    KVFUZZ_CHECK(!reference.empty() && reference.size() <= 31 && reference.substr(0, reference.find('.')).size() <= 27,
                 "a reference name the results module refuses");
    for (char c : reference) KVFUZZ_CHECK(static_cast<unsigned char>(c) > ' ' && c != 0x7F, "a blank in the name");
    if (kind >= 2) {
        KVFUZZ_CHECK(kvfuzz::read_file(name) == file, "XREF.TXT was changed");
        if (reference != DEFAULT_REFERENCE) {
            // From the first line, within the 19 characters the read takes.
            const std::string start(file.begin(), file.begin() + static_cast<long>(std::min<size_t>(file.size(), 20)));
            const size_t at = start.find(reference);
            KVFUZZ_CHECK(at != std::string::npos && at + reference.size() <= 19, "a name not from the first line");
            KVFUZZ_CHECK(start.substr(0, at).find('\n') == std::string::npos, "a name from after the first line");
        }
    } else if (kind == 0) {
        KVFUZZ_CHECK(reference == DEFAULT_REFERENCE);
        const std::vector<uint8_t> made = kvfuzz::read_file("XREF.TXT");
        KVFUZZ_CHECK(std::string(made.begin(), made.end()) == std::string(DEFAULT_REFERENCE) + "\n",
                     "a new XREF.TXT does not name the default");
    } else {
        KVFUZZ_CHECK(reference == DEFAULT_REFERENCE && std::filesystem::is_directory("XREF.TXT"));
    }
    return 0;
}
