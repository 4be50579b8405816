// Inside the display: the window's icon, 64 x 64 ARGB pixels made at build
// time from the title picture (kvtitlegen --icon).
#pragma once
#include <cstdint>

namespace kv::disp {

inline constexpr int WINDOW_ICON_SIZE = 64;
extern const uint32_t WINDOW_ICON[WINDOW_ICON_SIZE * WINDOW_ICON_SIZE];

}  // namespace kv::disp
