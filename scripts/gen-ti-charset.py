#!/usr/bin/env python3
"""Writes src/files/ti_charset_table.cpp from src/files/ti68k-charset.tsv.

Run again whenever the table changes; the test checks the written table against the TSV.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
tsv = root / "src" / "files" / "ti68k-charset.tsv"
out = root / "src" / "files" / "ti_charset_table.cpp"

points = {0: [0]}
extra = []
for line in tsv.read_text(encoding="utf-8").splitlines():
    if not line or line.startswith("#") or line.startswith("byte\t"):
        continue
    fields = line.split("\t")
    byte = int(fields[0], 16)
    points[byte] = [int(p[2:], 16) for p in fields[1].split()]
    for other in re.findall(r"U\+([0-9A-Fa-f]+)", fields[3] if len(fields) > 3 else ""):
        extra.append((int(other, 16), byte))
missing = [b for b in range(256) if b not in points]
if missing:
    sys.exit(f"bytes without a row: {missing}")

rows = []
for byte in range(256):
    cps = points[byte] + [0] * (2 - len(points[byte]))
    rows.append(f"    {{0x{cps[0]:05X}, 0x{cps[1]:04X}}},  // {byte:02X}")
alts = [f"    {{0x{cp:05X}, 0x{byte:02X}}}," for cp, byte in extra]
out.write_text(
    "// Written by scripts/gen-ti-charset.py from ti68k-charset.tsv; change the TSV and run it again.\n"
    '#include "files/ti_charset_table.h"\n\n'
    "namespace vantora {\n\n"
    "const std::array<std::array<char32_t, 2>, 256> kTiCodePoints{{\n" + "\n".join(rows) + "\n}};\n\n"
    f"const std::array<TiAlternative, {len(extra)}> kTiAlternatives{{{{\n" + "\n".join(alts) + "\n}};\n\n"
    "}  // namespace vantora\n",
    encoding="utf-8")
