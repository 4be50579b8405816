// The window system's connection behind an SDL window, for the display loop
// to sleep on. Apart from the window's code, as X11's headers define macros
// (None, Bool, Status, Window) that would clash with it.
#include <SDL.h>
#include <SDL_syswm.h>

namespace kv::disp {

int window_system_fd(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return ConnectionNumber(info.info.x11.display);
#endif
    return -1;
}

}  // namespace kv::disp
