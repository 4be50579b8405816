// The suite's small virtual PC: one shared memory region that holds the
// "hardware" every program of a session sees (text video memory, the
// framebuffer, the video mode, the BIOS cursor, the keyboard buffer and the
// tick counter's epoch). The first program that touches the screen creates
// it and, if the program has a display, starts it; children inherit it
// through the environment variable KVMACHINE (the numbers of its memory's
// descriptor and of its doorbell, "M,D") and attach.
//
// The machine knows nothing of the display: a program that shows a screen
// links the display library, whose kv::use_display() hands the machine the
// hooks below at start-up. A console program has none, and so links none of
// the libraries a display needs.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/machine/video.h"

namespace kv {

enum class Adapter : int32_t { vga = 0, vga_mono, mcga_mono, ega, cga, hercules, mda };

inline constexpr int FB_WIDTH = 720;   // wide enough for Hercules 720 x 348
inline constexpr int FB_HEIGHT = 480;  // tall enough for 640 x 480
inline constexpr size_t COLOUR_TEXT_BYTES = 0x8000;  // COLOUR_TEXT_SEGMENT:0000, 32 KB
inline constexpr size_t MONO_TEXT_BYTES = 0x1000;    // MONO_TEXT_SEGMENT:0000, 4 KB
inline constexpr uint32_t KEYBOARD_SLOTS = 256;      // bytes, power of two
// The largest text grid of a graphics mode: 90 columns (Hercules), 30 rows
// (640 x 480).
inline constexpr int GFX_TEXT_COLS = 90;
inline constexpr int GFX_TEXT_ROWS = 30;

struct MachineState {
    uint32_t magic;
    uint32_t version;
    uint32_t size;
    int32_t creator_pid;

    // Bumped by every write to the screen so that the display knows when to
    // scan out again.
    std::atomic<uint32_t> change;
    // What a sleeping watcher (the display) wants to be rung for: WATCH_*
    // bits, cleared by the ring. See machine_watch().
    std::atomic<uint32_t> watched;
    // Next snapshot number, shared by every process of the session.
    std::atomic<uint32_t> snapshot_seq;

    // Tick counter: CLOCK_MONOTONIC nanoseconds at the last local midnight
    // before the machine was created, so that every process agrees.
    int64_t tick_epoch_ns;
    // Test clock (KVCLOCK=step:N): step > 0 turns it on; the counter is the
    // value the next read returns.
    int32_t clock_step;
    std::atomic<int64_t> clock_next;

    Adapter adapter;
    std::atomic<int32_t> video_mode;   // current BIOS video mode
    int32_t power_on_mode;             // 3, or 7 on a monochrome adapter

    // BIOS cursor of display page 0, 0-based.
    std::atomic<uint8_t> cursor_row;
    std::atomic<uint8_t> cursor_col;
    std::atomic<uint8_t> cursor_hidden;

    // Graphics: current pixel size and colour count (0 in text modes), the
    // 16 palette entries as RGB, and one byte per pixel, row stride FB_WIDTH.
    // Read the screen through screen_view.h, which bounds these sizes.
    int32_t gfx_width;
    int32_t gfx_height;
    int32_t gfx_colors;
    uint8_t palette[16][3];
    uint8_t framebuffer[FB_WIDTH * FB_HEIGHT];

    // Text video memory of the colour (B800h) and monochrome (B000h) segments.
    uint8_t text_colour[COLOUR_TEXT_BYTES];
    uint8_t text_mono[MONO_TEXT_BYTES];

    // BIOS keyboard buffer: a ring of bytes (an extended key is 0 then its
    // scan code). The display thread of the creator is the only producer.
    std::atomic<uint32_t> kb_head;  // next byte to take
    std::atomic<uint32_t> kb_tail;  // next free slot
    uint8_t kb_bytes[KEYBOARD_SLOTS];
    // Set by the display when no more input can come (KB_END_OF_INPUT:
    // headless end of input; KB_POWER_OFF: the window was closed).
    std::atomic<int32_t> kb_closed;
    // Bumped after every key put in and at the closing: the word readers
    // sleep on (a futex shared between processes), so that neither can
    // slip in between their look at the buffer and their sleep.
    std::atomic<uint32_t> kb_events;

    // The text on a graphics screen: what the glyph cells (the BIOS's and
    // the graphics library's text output) drew and no later drawing has
    // covered, so that a display whose picture is too coarse for glyphs
    // (block symbols) can still show the words. Cell (row, col) of the
    // mode's text grid, 0-based, is gfx_text[row][col], whatever the mode's
    // width: byte 0 the code page 437 character, byte 1 the colours (low
    // nibble foreground, high nibble background, colour numbers of the
    // mode). A cell whose two colours are equal holds no text (nothing of a
    // glyph would show), so all zeros is a screen without text. Emptied by
    // every mode change. Readers trust nothing of it: they look only at the
    // cells of the mode in force and show any byte as a glyph.
    uint8_t gfx_text[GFX_TEXT_ROWS][GFX_TEXT_COLS][2];
};

// What the display does for the machine, set by kv::use_display().
struct DisplayHooks {
    // Shows a machine this process has just created, and feeds its keyboard.
    void (*start)(MachineState& m) = nullptr;
    // Saves a snapshot of the screen when KVSNAP asks for them.
    void (*snapshot)(MachineState& m) = nullptr;
};
void machine_set_display(const DisplayHooks& hooks);

// Takes a snapshot through the display, before a key is taken from the
// keyboard buffer and before the video mode changes; nothing without one.
void machine_snapshot(MachineState& m);

// The machine this process is attached to, or null. Never creates one.
MachineState* machine_if_attached();

// Attaches to a machine named by KVMACHINE, if any. Called at program start.
void machine_attach_inherited();

// The machine, created (with its display started, when there is one) if
// this process has none.
MachineState* machine();

// True when this process created the machine and runs its display.
bool machine_is_creator();

// Segment base of text video memory for a paragraph address
// (COLOUR_TEXT_SEGMENT or MONO_TEXT_SEGMENT); null for any other segment.
uint8_t* video_segment(MachineState& m, uint16_t paragraph);

// The doorbell: a descriptor shared by the whole session (an eventfd) that
// turns readable when something a watcher asked for happens, so that the
// display can sleep in poll() until there is something to do.
inline constexpr uint32_t WATCH_SCREEN = 1;      // the change count moves
inline constexpr uint32_t WATCH_KEYS_TAKEN = 2;  // a byte leaves the keyboard buffer

// Arms the doorbell for what (WATCH_* bits) before a sleep: true when the
// screen is still at change count change and the keyboard buffer's head
// still at kb_head (as far as what asks), so the watcher may sleep with the
// doorbell among its descriptors; false when it has moved already. Writers
// that come after it are sure to ring.
bool machine_watch(MachineState& m, uint32_t what, uint32_t change, uint32_t kb_head);
// Ends the watch after the sleep and takes any ring off the doorbell.
void machine_unwatch(MachineState& m);
// The doorbell's descriptor in this process, or -1 without a machine.
int machine_doorbell();
// Rings the doorbell if a watch is armed (the slow path of the two below).
void machine_ring(MachineState& m);

// Called after writing to the screen. Costs one load when nobody watches;
// both accesses are sequentially consistent, so that a watcher that armed
// itself after reading the old count is always rung.
inline void machine_touch(MachineState& m)
{
    m.change.fetch_add(1, std::memory_order_seq_cst);
    if ((m.watched.load(std::memory_order_seq_cst) & WATCH_SCREEN) != 0) machine_ring(m);
}

}  // namespace kv
