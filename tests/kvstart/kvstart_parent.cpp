// Runs kvstart as a child on a machine of its own, the way the controller
// does, with keys put into the keyboard buffer beforehand, and reports what
// the child left behind:
//
//   kvstart_parent KEYS PROGRAM [ARGUMENT]
//
// KEYS is "-" or byte values separated by commas. Prints
// "exit=N mode=M next=K": the child's exit code, the video mode after it,
// and the next byte still waiting in the keyboard buffer (-1 for none).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/display/display.h"
#include "platform/machine/child.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "platform/machine/runtime.h"

int main(int argc, char** argv)
{
    kv::use_display();
    kv::program_start(argc, argv);
    if (argc < 3) return 100;
    kv::MachineState& m = *kv::machine();
    std::string keys = argv[1];
    for (size_t at = 0; keys != "-" && at < keys.size();) {
        size_t comma = keys.find(',', at);
        uint8_t byte = static_cast<uint8_t>(std::atoi(keys.substr(at, comma - at).c_str()));
        if (!kv::kb_put(m, &byte, 1)) return 101;
        at = comma == std::string::npos ? keys.size() : comma + 1;
    }
    std::string error;
    int code = kv::spawn_wait(argv[2], argc > 3 ? argv[3] : "", &error);
    int next = kv::kb_hit() ? kv::kb_getch() : -1;
    if (code < 0) std::fprintf(stderr, "kvstart_parent: %s\n", error.c_str());
    std::printf("exit=%d mode=%d next=%d\n", code, m.video_mode.load(), next);
    return 0;
}
