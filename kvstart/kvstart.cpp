// KVSTART: the title screen. Shows the suite's title picture, a monochrome
// run-length encoded PCX file chosen by the screen's height, in the best
// graphics mode, waits for a key and tells the controller what to do next:
// 0 go on, 1 no picture could be shown, 2 the user pressed Esc.
#include "kvstart/kvstart.h"

#include <cstdio>
#include <string>

#include "kvstart/title.h"
#include "platform/graph/graph.h"
#include "platform/machine/dosfile.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/machine.h"
#include "manual/manual.h"
#include "platform/machine/runtime.h"

namespace {

constexpr int EXIT_SHOWN = 0, EXIT_NO_PICTURE = 1, EXIT_ESCAPE = 2;

// Current directory first, then beside the programs.
FILE* open_data(const std::string& name)
{
    if (FILE* f = kv::dos_fopen_data(name)) return f;
    if (kv::program_dir().empty()) return nullptr;
    return kv::dos_fopen_data(kv::program_dir() + name);
}

int fail_restored()
{
    _setvideomode(_DEFAULTMODE);
    return EXIT_NO_PICTURE;
}

}  // namespace

int kvstart_main(int argc, char** argv)
{
    kv::program_start(argc, argv);
    kv::standard_options(argc, argv, "kvstart", nullptr);
    videoconfig vc{};
    int mode = set_title_mode(argc > 1 ? argv[1] : nullptr, &vc);
    if (mode == 0) return EXIT_NO_PICTURE;
    if (mode < 0) return fail_restored();

    FILE* f = open_data(title_picture_name(vc));
    if (f == nullptr) return fail_restored();
    bool ok = show_title_picture(f, vc);
    std::fclose(f);
    if (!ok) return fail_restored();

    // The key is read only after the picture is gone. Without any more input
    // (a headless run at its end) the wait ends too; reading the key then
    // ends the program with its message.
    kv::kb_wait(*kv::machine());
    _setvideomode(_DEFAULTMODE);
    return kv::kb_getch() == kv::KEY_ESC ? EXIT_ESCAPE : EXIT_SHOWN;
}
