#!/usr/bin/env python3
"""Compares the data file sets of two company folders written from the same customer file:
the data (.DAT) and index (.IX) files byte for byte, the coordination files (.DIA) byte for
byte except the mailbox of the user slot that the last program to open the set took (picked
at random at each open and left zero). Exits 1 when a file differs or fewer than 7 sets exist.
   compare_sets.py FOLDER_A FOLDER_B"""
import os
import sys

linux, windows = sys.argv[1], sys.argv[2]


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def zero_mailboxes(dia, slot):
    """Positions 1.. of the user area whose mailbox is all zero."""
    return {p for p in range(1, (len(dia) - 3) // slot)
            if dia[3 + p * slot:3 + (p + 1) * slot] == bytes(slot)}


sets = sorted(n[:-3] for n in os.listdir(linux) if n.upper().endswith(".IX"))
failures = []
if sorted(n[:-3] for n in os.listdir(windows) if n.upper().endswith(".IX")) != sets:
    failures.append("the two imports wrote different sets")
for s in sets:
    for ext in (".DAT", ".IX"):
        a, b = read(linux, s + ext), read(windows, s + ext)
        if a != b:
            first = next((i for i in range(min(len(a), len(b))) if a[i] != b[i]), min(len(a), len(b)))
            failures.append("%s%s: %d and %d bytes, first difference at offset %d"
                            % (s, ext, len(a), len(b), first))
    a, b = read(linux, s + ".DIA"), read(windows, s + ".DIA")
    # 1001 slot positions after the 3 leading bytes.
    slot = (len(a) - 3) // 1001
    if len(a) != len(b) or slot < 1 or (len(a) - 3) % 1001 != 0:
        failures.append("%s.DIA: %d and %d bytes" % (s, len(a), len(b)))
        continue
    za, zb = zero_mailboxes(a, slot), zero_mailboxes(b, slot)
    if len(za) != 1 or len(zb) != 1:
        failures.append("%s.DIA: %d and %d zero mailboxes, 1 expected in each"
                        % (s, len(za), len(zb)))
        continue
    skip = set()
    for p in za | zb:
        skip.update(range(3 + p * slot, 3 + (p + 1) * slot))
    diff = [i for i in range(len(a)) if a[i] != b[i] and i not in skip]
    if diff:
        failures.append("%s.DIA: differs at offset %d" % (s, diff[0]))
for f in failures:
    print("!! " + f)
if not failures:
    print("   %d sets, their data, index and coordination files equal" % len(sets))
    if len(sets) < 7:
        print("!! only %d sets written" % len(sets))
        sys.exit(1)
sys.exit(1 if failures else 0)
