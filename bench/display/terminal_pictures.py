#!/usr/bin/env python3
"""What the suite's pictures cost in a terminal, in each way of showing them.

Runs the title picture (kvstart) and the graphics test (kvgraph) on a
pseudo-terminal of 80 x 25 cells of 10 x 20 pixels, with KVPIXELS forcing
each mode, presses Enter whenever the screen waits, and reports the bytes
written to the terminal, the pictures sent (sixel, kitty and iTerm2
pictures counted by how each begins) and the CPU time of the whole
program.

    bench/display/terminal_pictures.py BIN_DIR [MODE...]
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

MODES = ["symbols", "sixel", "kitty", "iterm2"]
# kvgraph repeats its drawing so that the screen changes for a while.
PROGRAMS = [("title (kvstart)", "kvstart", {}, 1.0), ("graphics test (kvgraph)", "kvgraph", {"KVREPEAT": "20"}, 2.0)]


def run(bin_dir, program, extra_env, mode, key_every):
    pid, fd = pty.fork()
    if pid == 0:
        env = {
            "PATH": "/usr/bin:/bin",
            "TERM": "xterm-256color",
            "LANG": "C.UTF-8",
            "KVDISPLAY": "terminal",
            "KVPIXELS": mode,
            "KVCLOCK": "step:1",
            **extra_env,
        }
        os.execve(os.path.join(bin_dir, program), [program], env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 800, 500))
    out = bytearray()
    last_key = time.monotonic()
    while True:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                chunk = os.read(fd, 1 << 16)
            except OSError:
                break
            if not chunk:
                break
            out += chunk
        if time.monotonic() - last_key > key_every:
            try:
                os.write(fd, b"\r")
            except OSError:
                break
            last_key = time.monotonic()
    _, status, usage = os.wait4(pid, 0)
    os.close(fd)
    pictures = out.count(b"\x1bP") + out.count(b"\x1b_Ga=T") + out.count(b"\x1b]1337;File=")
    return len(out), pictures, usage.ru_utime + usage.ru_stime


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    bin_dir = sys.argv[1]
    modes = sys.argv[2:] or MODES
    print(f"{'screen':26} {'mode':8} {'bytes':>10} {'pictures':>8} {'bytes/picture':>13} {'CPU s':>6}")
    for title, program, extra_env, key_every in PROGRAMS:
        for mode in modes:
            size, pictures, cpu = run(bin_dir, program, extra_env, mode, key_every)
            per = f"{size // pictures:13d}" if pictures else f"{'-':>13}"
            print(f"{title:26} {mode:8} {size:10d} {pictures:8d} {per} {cpu:6.2f}")


if __name__ == "__main__":
    main()
