// A stand-in for the programs the controller starts, installed under their
// names beside a copy of the controller. It records how it was started,
// may cover the screen as a benchmark would, and ends with a chosen code.
//
//   KVSTANDIN_LOG=FILE         append "name arg arg ..." to FILE
//   KVSTANDIN_ENV="A B"        ... followed by " A=value" for each of these
//                              variables that is set
//   KVSTANDIN_EXIT="a=1 b=2"   exit code per program name (default 0)
//   KVSTANDIN_DRAW="a b"       the programs that fill the text screen with
//                              'Z' on red
//   KVSTANDIN_FILE=1           write the results file named by -F (as the
//                              benchmarks do: cut at '.', ".tim")
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/display.h"
#include "platform/machine/dosfile.h"
#include "platform/machine/runtime.h"
#include "platform/machine/video.h"

int main(int argc, char** argv)
{
    kv::use_display();
    kv::program_start(argc, argv);
    std::string name = argv[0];
    name = name.substr(name.rfind('/') + 1);

    if (const char* log = std::getenv("KVSTANDIN_LOG")) {
        if (FILE* f = std::fopen(log, "a")) {
            std::fputs(name.c_str(), f);
            for (int i = 1; i < argc; ++i) std::fprintf(f, " %s", argv[i]);
            if (const char* names = std::getenv("KVSTANDIN_ENV")) {
                std::string all = names;
                for (size_t at = 0; at < all.size();) {
                    size_t end = std::min(all.find(' ', at), all.size());
                    std::string var = all.substr(at, end - at);
                    if (const char* value = var.empty() ? nullptr : std::getenv(var.c_str()))
                        std::fprintf(f, " %s=%s", var.c_str(), value);
                    at = end + 1;
                }
            }
            std::fputc('\n', f);
            std::fclose(f);
        }
    }
    auto listed = [&](const char* var) {
        const char* value = std::getenv(var);
        return value != nullptr && (" " + std::string(value) + " ").find(" " + name + " ") != std::string::npos;
    };
    if (listed("KVSTANDIN_DRAW")) {
        uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
        for (int i = 0; i < 4000; i += 2) {
            mem[i] = 'Z';
            mem[i + 1] = 0x4E;
        }
        kv::video_changed();
    }
    if (std::getenv("KVSTANDIN_FILE") != nullptr)
        for (int i = 1; i < argc; ++i)
            if ((argv[i][0] == '-') && (argv[i][1] == 'F' || argv[i][1] == 'f')) {
                std::string file = argv[i] + 2;
                file = file.substr(0, file.find('.')) + ".tim";
                if (FILE* f = kv::dos_fopen(file, "ab")) {
                    std::fprintf(f, "%s\n", name.c_str());
                    std::fclose(f);
                }
            }
    if (const char* codes = std::getenv("KVSTANDIN_EXIT")) {
        std::string all = std::string(" ") + codes;
        auto at = all.find(" " + name + "=");
        if (at != std::string::npos) return std::atoi(all.c_str() + at + name.size() + 2);
    }
    return 0;
}
