// The window back end (SDL2): not built yet; the display falls back.
#include "display_internal.h"

namespace kv::disp {

bool run_window(Context& ctx)
{
    ctx.error = "the window display is not built yet";
    ctx.ready.set_value(false);
    return false;
}

}  // namespace kv::disp
