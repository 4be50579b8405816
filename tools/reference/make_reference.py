#!/usr/bin/env python3
"""Writes data/IBMAT339.TIM, the reference results file shipped with the suite.

It holds no times: the only machine it could truthfully name is the one it
was built on, where every benchmark finishes within a tick or two, which makes
no useful reference. Its eight description lines tell the user how to make a
reference of their own. Every other record is empty (ticks -1, zero text), as
in a newly created results file.

Usage: tools/reference/make_reference.py [OUTPUT]   (default data/IBMAT339.TIM)
"""
import os
import struct
import sys

TICKS_NONE = -1
TICKS_DESCRIPTION = -2  # a description line as the description editor saves it

LINES = [
    "No times: this reference file holds no measurements.",
    'To make your own reference, run "Run all above tests" from',
    "the main menu on the machine you want as the reference,",
    'describe it with "Describe this machine", then choose',
    '"Save data file" and give it a name such as MYREF.',
    "Write MYREF.TIM into XREF.TXT (or start KVBENCH CURRENT",
    "MYREF.TIM), and later runs are compared with it. Copy",
    "MYREF.TIM beside the suite to compare other machines too.",
]


def record(ticks, text):
    data = text.encode("ascii")
    assert len(data) <= 59, text
    return struct.pack("<i", ticks) + data.ljust(60, b"\0")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data", "IBMAT339.TIM")
    records = [record(TICKS_DESCRIPTION, line) for line in LINES]
    records += [record(TICKS_NONE, "") for _ in range(7 * 8)]
    with open(out, "wb") as f:
        f.write(b"".join(records))


if __name__ == "__main__":
    main()
