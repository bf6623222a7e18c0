"""Whether two builds of a module hold the same machine code, and where it lies.

    python3 tools/compare_code.py OLD.so NEW.so [OLD2.so NEW2.so ...]

For each pair: whether the .text sections are byte for byte the same; the
instructions of each function as `objdump -d --no-show-raw-insn` prints
them, with every address taken out (the instruction's own, a jump's or
call's target and a RIP-relative displacement; the symbol and offset a
target names are kept, but for constants without a symbol of their own
and the numbers of GCC's switch tables) and the padding after each
function, compared function by function; and the functions and the data
symbols (tables, constants, statics) that start at another address. A
build change that should move nothing (the core compiled once, a
definition moved between headers) shows as "same .text" with nothing
elsewhere, or at worst as no instruction changed and nothing moved.

Exits 1 when any pair differs in its instructions or places its functions
or data elsewhere, so that a script can use it as a check.
"""
from __future__ import annotations

import pathlib
import re
import struct
import subprocess
import sys

FUNCTION = re.compile(r"^([0-9a-f]+) <(.+)>:$")
INSTRUCTION = re.compile(r"^\s*[0-9a-f]+:\t(.*)$")
# "call   1234 <name+0x10>" -> "call   <name+0x10>", "# 5678 <name>" -> "# <name>"
TARGET = re.compile(r"\b[0-9a-f]+ (<[^>]+>)")
RIP = re.compile(r"-?0x[0-9a-f]+\(%rip\)")
# A constant in .rodata that has no symbol of its own is named after the
# symbol before it (_fini, at the end of .text): its offset from there says
# where the linker merged the constant pools, not what the instruction does.
UNNAMED_DATA = re.compile(r"<(_fini|_init|_end|_edata|__bss_start)\+0x[0-9a-f]+>")
# GCC's switch tables are numbered in the order the compiler made them in a
# file, so that a declaration more or less in a header renumbers them.
SWITCH_TABLE = re.compile(r"<CSWTCH\.[0-9]+")
# The padding that aligns the next function.
PADDING = re.compile(r"^(nop|xchg %ax,%ax|data16|cs nop|int3)")


def section_bytes(path: str, name: str) -> bytes:
    """The contents of one section of an ELF file, read through its section headers (64-bit,
    little-endian: the x86-64 builds this compares)."""
    data = pathlib.Path(path).read_bytes()
    if data[:4] != b"\x7fELF" or data[4] != 2 or data[5] != 1:
        raise SystemExit(f"{path}: not a little-endian 64-bit ELF file")
    shoff, = struct.unpack_from("<Q", data, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", data, 0x3A)
    headers = [struct.unpack_from("<IIQQQQIIQQ", data, shoff + i * shentsize) for i in range(shnum)]
    names = headers[shstrndx]
    for h in headers:
        start = names[4] + h[0]
        if data[start:data.index(b"\0", start)].decode() == name:
            return data[h[4]:h[4] + h[5]]
    raise SystemExit(f"{path}: no {name} section")


def functions(path: str) -> tuple[dict[str, list[str]], dict[str, int]]:
    """Each function's normalised instructions, and its start address."""
    text = subprocess.run(["objdump", "-d", "--no-show-raw-insn", path], capture_output=True, text=True,
                          check=True, timeout=300).stdout
    code: dict[str, list[str]] = {}
    start: dict[str, int] = {}
    current = None
    for line in text.splitlines():
        m = FUNCTION.match(line)
        if m:
            current = m.group(2)
            # a name that occurs twice (two local functions of one name) keeps both apart
            while current in code:
                current += "'"
            code[current] = []
            start[current] = int(m.group(1), 16)
            continue
        m = INSTRUCTION.match(line)
        if m and current is not None:
            insn = RIP.sub("X(%rip)", TARGET.sub(r"\1", m.group(1)))
            insn = SWITCH_TABLE.sub("<CSWTCH", UNNAMED_DATA.sub(r"<\1+X>", insn))
            code[current].append(" ".join(insn.split()))
    for body in code.values():
        while body and PADDING.match(body[-1]):
            body.pop()
    return code, start


def data_symbols(path: str) -> dict[str, int]:
    """The address of every symbol outside the code (tables, strings, vtables, statics)."""
    out = subprocess.run(["nm", "-n", path], capture_output=True, text=True, check=True, timeout=120).stdout
    symbols = {}
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] in "rRdDbBvV":
            symbols[parts[2]] = int(parts[0], 16)
    return symbols


def compare(old: str, new: str) -> bool:
    print(f"{old}\n  against {new}")
    old_text, new_text = section_bytes(old, ".text"), section_bytes(new, ".text")
    if old_text == new_text:
        print(f"  same .text, byte for byte ({len(old_text)} bytes)")
    else:
        print(f"  .text differs ({len(old_text)} bytes, {len(new_text)} in the new build)")
    old_code, old_start = functions(old)
    new_code, new_start = functions(new)
    only_old = sorted(set(old_code) - set(new_code))
    only_new = sorted(set(new_code) - set(old_code))
    changed = [f for f in old_code if f in new_code and old_code[f] != new_code[f]]
    moved = [f for f in old_code if f in new_start and old_start[f] != new_start[f]]
    old_data, new_data = data_symbols(old), data_symbols(new)
    data_moved = [d for d in old_data if d in new_data and old_data[d] != new_data[d]]
    count = sum(len(v) for v in old_code.values())
    print(f"  {len(old_code)} functions, {count} instructions in the old build")
    for title, names in (("only in the old build", only_old), ("only in the new build", only_new),
                         ("instructions differ", changed), ("start elsewhere", moved),
                         ("data symbols elsewhere", data_moved)):
        print(f"  {title}: {len(names) or 'none'}")
        for name in names[:20]:
            print(f"    {name}")
        if len(names) > 20:
            print(f"    ... and {len(names) - 20} more")
    return not (only_old or only_new or changed or moved or data_moved)


def main(argv: list[str]) -> int:
    if len(argv) < 2 or len(argv) % 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    same = [compare(argv[i], argv[i + 1]) for i in range(0, len(argv), 2)]
    return 0 if all(same) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
