// Video modes and the library's state: setting a mode resets the screen and
// every drawing and text setting, as the original library did.
#include <algorithm>
#include <cstring>

#include "graph_state.h"
#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/machine/screen_view.h"

namespace kv::gfx {
namespace {

// The library's one state for this process, shared by the text and drawing code through state().
LibraryState library;
// Set on the first call to state(), so the startup mode is read from the machine only once.
bool library_ready = false;

// Keeps only startup_mode and puts everything else back to its default. The window then covers the
// whole screen and the colours follow the mode: a 16-colour graphics mode gets drawing and text
// colour 15, while a text mode gets drawing colour 15 and text colour 7.
void reset_state(const ModeInfo& info)
{
    int start = library.startup_mode;
    library = LibraryState{};
    library.startup_mode = start;
    library.color = (info.graphics ? info.colors : 16) - 1;
    library.text_color = info.graphics ? info.colors - 1 : 7;
    library.win_bottom = info.text_rows;
    library.win_right = info.text_cols;
}

}  // namespace

LibraryState& state()
{
    // If the machine's mode has no ModeInfo, the struct defaults stay: an 80x25 window, text
    // colour 7 and drawing colour 0.
    if (!library_ready) {
        library_ready = true;
        MachineState& m = *machine();
        library.startup_mode = m.video_mode.load();
        const ModeInfo* info = mode_info(library.startup_mode);
        if (info != nullptr) {
            library.win_bottom = info->text_rows;
            library.win_right = info->text_cols;
            library.text_color = info->graphics ? info->colors - 1 : 7;
            library.color = (info->graphics ? info->colors : 16) - 1;
        }
    }
    return library;
}

const ModeInfo& current_mode() { return mode_in_force(*machine()); }

}  // namespace kv::gfx

using namespace kv;

short _setvideomode(short mode)
{
    MachineState& m = *machine();
    gfx::LibraryState& st = gfx::state();
    // Asking for _DEFAULTMODE goes back to the mode found at the library's first use.
    if (mode == _DEFAULTMODE) mode = static_cast<short>(st.startup_mode);
    const ModeInfo* info = mode_info(mode);
    // An unknown mode, or one the adapter refuses, returns 0 and leaves the screen and settings
    // untouched.
    if (info == nullptr || !adapter_accepts(m.adapter, mode)) return 0;

    // The snapshot has to be taken before the framebuffer and text pages are cleared below.
    machine_snapshot(m);  // what was on the screen before it goes
    m.gfx_width = info->width;
    m.gfx_height = info->height;
    m.gfx_colors = info->graphics ? info->colors : 0;
    mode_palette(mode, m.adapter, m.palette);
    std::memset(m.framebuffer, 0, sizeof m.framebuffer);
    std::memset(m.gfx_text, 0, sizeof m.gfx_text);
    blank_text(text_view(m, *info));  // nothing in graphics modes
    m.cursor_row.store(0);
    m.cursor_col.store(0);
    m.video_mode.store(mode);
    gfx::reset_state(*info);
    machine_touch(m);
    // On success the result is the new mode's text row count, for example 25, which is never 0.
    return static_cast<short>(info->text_rows);
}

videoconfig* _getvideoconfig(videoconfig* config)
{
    MachineState& m = *machine();
    const ModeInfo& info = gfx::current_mode();
    videoconfig c{};
    c.numxpixels = static_cast<short>(info.width);
    c.numypixels = static_cast<short>(info.height);
    c.numtextcols = static_cast<short>(info.text_cols);
    c.numtextrows = static_cast<short>(info.text_rows);
    c.numcolors = static_cast<short>(info.colors);
    // 16 colours give 4 bits, 4 colours give 2 and 2 colours give 1; text modes report 0.
    c.bitsperpixel = static_cast<short>(info.graphics ? (info.colors > 4 ? 4 : info.colors > 2 ? 2 : 1) : 0);
    c.numvideopages = 1;
    c.mode = static_cast<short>(info.mode);
    switch (m.adapter) {
    case Adapter::vga: c.adapter = _VGA; c.monitor = _ANALOGCOLOR; c.memory = 256; break;
    case Adapter::vga_mono: c.adapter = _VGA; c.monitor = _ANALOGMONO; c.memory = 256; break;
    case Adapter::mcga_mono: c.adapter = _MCGA; c.monitor = _ANALOGMONO; c.memory = 64; break;
    case Adapter::ega: c.adapter = _EGA; c.monitor = _ENHCOLOR; c.memory = 256; break;
    case Adapter::cga: c.adapter = _CGA; c.monitor = _COLOR; c.memory = 16; break;
    case Adapter::hercules: c.adapter = _HGC; c.monitor = _MONO; c.memory = 64; break;
    case Adapter::mda: c.adapter = _MDPA; c.monitor = _MONO; c.memory = 4; break;
    }
    // A null config still yields null, and nothing is written.
    if (config != nullptr) *config = c;
    return config;
}
