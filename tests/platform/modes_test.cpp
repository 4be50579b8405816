/*
 * Checks which video modes each adapter profile accepts and that each graphics mode's cell size
 * follows from its pixel and text dimensions. It also drives _setvideomode headless on a VGA
 * profile, checking that refusals leave the mode alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/graph/graph.h"
#include "platform/machine/machine.h"
#include "platform/machine/modes.h"

TEST(Modes, AdapterProfilesAcceptTheirModes)
{
    using kv::Adapter;
    struct Case { Adapter adapter; int mode; bool accepted; } cases[] = {
        {Adapter::vga, 18, true},      {Adapter::vga, 8, false},       {Adapter::vga, 15, false},
        {Adapter::vga_mono, 18, true}, {Adapter::vga_mono, 15, true},  {Adapter::hercules, 8, true},
        {Adapter::hercules, 18, false}, {Adapter::cga, 4, true},       {Adapter::cga, 13, false},
        {Adapter::ega, 16, true},      {Adapter::ega, 18, false},      {Adapter::mda, 7, true},
        {Adapter::mda, 3, false},      {Adapter::mcga_mono, 18, false}, {Adapter::vga, 99, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::adapter_accepts(c.adapter, c.mode), c.accepted) << static_cast<int>(c.adapter) << "/" << c.mode;
}

TEST(Modes, GraphicsCellsComeOutOfTheConfiguration)
{
    for (int mode : {4, 6, 8, 13, 14, 15, 16, 18}) {
        const kv::ModeInfo* info = kv::mode_info(mode);
        ASSERT_NE(info, nullptr);
        // Example: 640 x 480 with 30 text rows gives cells 480 / 30 = 16 pixels high.
        EXPECT_EQ(info->width / info->text_cols, info->cell_width) << mode;
        EXPECT_EQ(info->height / info->text_rows, info->cell_height) << mode;
    }
}

TEST(Modes, SetVideoModeRefusesAndRestores)
{
    // Set before the first library call: no display, no KVMACHINE, and the VGA profile, so mode
    // acceptance follows the table above.
    setenv("KVDISPLAY", "none", 1);
    unsetenv("KVMACHINE");
    setenv("KVADAPTER", "vga", 1);
    videoconfig vc{};
    _getvideoconfig(&vc);
    EXPECT_EQ(vc.mode, 3);
    EXPECT_EQ(vc.numxpixels, 0);
    // Text mode 3 reports no pixel width and 32 colours.
    EXPECT_EQ(vc.numcolors, 32);
    // _setvideomode returns 0 when it refuses a mode and nonzero when it succeeds.
    EXPECT_EQ(_setvideomode(kv::MODE_HERCULES), 0);  // Hercules mode on a VGA: refused, mode unchanged
    EXPECT_EQ(_getvideoconfig(&vc)->mode, 3);
    EXPECT_NE(_setvideomode(kv::MODE_640X480X16), 0);
    _getvideoconfig(&vc);
    EXPECT_EQ(vc.numxpixels, 640);
    EXPECT_EQ(vc.numypixels, 480);
    EXPECT_EQ(vc.numcolors, 16);
    EXPECT_EQ(vc.numtextrows, 30);
    // _DEFAULTMODE brings the mode back to 3.
    EXPECT_NE(_setvideomode(_DEFAULTMODE), 0);
    EXPECT_EQ(_getvideoconfig(&vc)->mode, 3);
}
