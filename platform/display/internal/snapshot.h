// Snapshots of the screen for tests and screenshots. With KVSNAP=DIR, each
// call writes the next numbered file(s) of the session: DIR/NNNN.txt and
// DIR/NNNN.ans in text modes, DIR/NNNN.png in graphics modes. Taken before
// each key is taken from the keyboard buffer, before each change of video
// mode, and when the machine ends.
#pragma once

namespace kv {

struct MachineState;

void snapshot_take(MachineState& m);

}  // namespace kv
