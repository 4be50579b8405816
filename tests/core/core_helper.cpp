// A small program for the platform tests to run as a child: it prints,
// draws into the shared screen, reads keys, or ends in a chosen way.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/display/display.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/runtime.h"
#include "platform/machine/video.h"

int main(int argc, char** argv)
{
    kv::use_display();
    kv::program_start(argc, argv);
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "print") {
        kv::video_changed();  // touches the screen: attached from here on
        std::printf("Hello\tX\n");
        std::fputs("line two\n", stdout);
        std::fprintf(stderr, "oops\n");
        return 0;
    }
    if (what == "draw") {
        // Covers the whole screen and moves the cursor, as a benchmark would.
        uint8_t* mem = kv::video_memory(kv::COLOUR_TEXT_SEGMENT);
        for (int i = 0; i < 4000; i += 2) {
            mem[i] = 'C';
            mem[i + 1] = 0x4E;
        }
        kv::video_changed();
        kv::bios_set_cursor(24, 0);
        for (const char* s = "child\n"; *s; ++s) kv::bios_teletype(static_cast<uint8_t>(*s));
        return 0;
    }
    if (what == "keys" && argc > 3) {
        FILE* f = std::fopen(argv[3], "w");
        if (f == nullptr) return 2;
        for (int n = std::atoi(argv[2]); n > 0; --n) std::fprintf(f, "%d ", kv::kb_getch());
        std::fclose(f);
        return 0;
    }
    if (what == "exit" && argc > 2) return std::atoi(argv[2]);
    if (what == "kill") std::raise(SIGTERM);
    if (what == "args" && argc > 2) {
        FILE* f = std::fopen(argv[2], "w");
        if (f == nullptr) return 2;
        std::fprintf(f, "%d", argc - 3);
        for (int i = 3; i < argc; ++i) std::fprintf(f, "|%s", argv[i]);
        std::fclose(f);
        return 0;
    }
    return 99;
}
