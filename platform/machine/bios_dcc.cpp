// Video BIOS function 1A00h, read display combination code. Only the VGA
// and MCGA BIOS have it; the answer follows the adapter profile.
#include "platform/machine/machine.h"
#include "platform/machine/video.h"

namespace kv {

bool bios_display_combination(uint8_t* active, uint8_t* alternate)
{
    uint8_t code = 0;
    switch (machine()->adapter) {
    case Adapter::vga: code = 0x08; break;        // VGA, analog colour display
    case Adapter::vga_mono: code = 0x07; break;   // VGA, analog monochrome display
    case Adapter::mcga_mono: code = 0x0B; break;  // MCGA, analog monochrome display
    default: return false;                        // EGA, CGA, Hercules, MDA: no such service
    }
    if (active != nullptr) *active = code;
    if (alternate != nullptr) *alternate = 0;  // no second display
    return true;
}

}  // namespace kv
