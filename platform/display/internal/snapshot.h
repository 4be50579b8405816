// Snapshots of the screen for tests and screenshots. With KVSNAP=DIR, each
// call writes the next numbered file(s) of the session: DIR/NNNN.txt and
// DIR/NNNN.ans in text modes, DIR/NNNN.png in graphics modes with
// DIR/NNNN.txt beside it (the text on the picture, a line per text row of
// the mode, blank where there is none). Taken before
// each key is taken from the keyboard buffer, before each change of video
// mode, and when the machine ends.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct MachineState;

void snapshot_take(MachineState& m);

// Writes a picture of at most 256 colours (ARGB, alpha ignored) as a small
// palette PNG, as the snapshots are written; false with *error set when it
// has more colours or the file cannot be written.
bool write_picture_png(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height,
                       std::string* error);

// The window's screenshot key: the picture as the first free
// kvshotNNN.png (001 to 999) in the current folder. The full path in *path,
// or why not in *error.
bool save_screenshot(const std::vector<uint32_t>& pixels, int width, int height, std::string* path,
                     std::string* error);

}  // namespace kv
