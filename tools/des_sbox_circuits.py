#!/usr/bin/env python3
"""Writes ciphers/des_sbox_circuits.h: DES's eight S-boxes as circuits of
AND, OR, XOR and AND-NOT, for the bitsliced DES, where each variable holds
one bit of many blocks at once and a table lookup is not possible.

The S-boxes are read from ciphers/des_tables.h, so the two forms of the
cipher come from the same table. Each output bit is built the plain way:
the row bits (the S-box input's first and last) select one of sixteen
two-input functions, the column bits (the middle four) one of sixteen
minterms, and an output is the OR, over the functions that occur for it, of
the function ANDed with the OR of the minterms of the columns that use it.
Common terms are shared between the four outputs of a box.

  python3 tools/des_sbox_circuits.py > ciphers/des_sbox_circuits.h
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent


def read_sboxes():
    text = (ROOT / "ciphers/des_tables.h").read_text()
    body = re.search(r"kSBoxes\[8\]\[64\] = \{(.*?)\}\};", text, re.S).group(1)
    numbers = [int(n) for n in re.findall(r"\d+", body)]
    assert len(numbers) == 8 * 64
    return [numbers[64 * s:64 * (s + 1)] for s in range(8)]


# Two-input functions of the row bits r0 (first input bit) and r1 (last),
# by truth table over row = 2 * r0 + r1 (bit `row` set where the function is 1).
ROW_FUNCTIONS = {
    0x1: "~(a0 | a5)", 0x2: "a5 & ~a0", 0x4: "a0 & ~a5", 0x8: "a0 & a5",
    0x3: "~a0", 0xC: "a0", 0x5: "~a5", 0xA: "a5",
    0x6: "a0 ^ a5", 0x9: "~(a0 ^ a5)", 0x7: "~(a0 & a5)", 0xB: "a5 | ~a0",
    0xD: "a0 | ~a5", 0xE: "a0 | a5",
}
# Pairs of column bits: minterm value v of (x, y) with v = 2 * x + y.
PAIR = {0: "~({x} | {y})", 1: "{y} & ~{x}", 2: "{x} & ~{y}", 3: "{x} & {y}"}


def circuit(box):
    lines = []
    ops = 0

    def op_count(expr):
        return expr.count("&") + expr.count("|") + expr.count("^") + expr.count("~") - expr.count("& ~")

    def emit(name, expr):
        nonlocal ops
        lines.append(f"    const V {name} = {expr};")
        ops += op_count(expr)

    # column value c = 8*a1 + 4*a2 + 2*a3 + a4
    for v in range(4):
        emit(f"p12_{v}", PAIR[v].format(x="a1", y="a2"))
        emit(f"p34_{v}", PAIR[v].format(x="a3", y="a4"))
    for c in range(16):
        emit(f"m{c}", f"p12_{c >> 2} & p34_{c & 3}")
    used_rows = set()
    outputs = []
    for j in range(4):
        by_function = {}
        for c in range(16):
            table = 0
            for row in range(4):
                if (box[16 * row + c] >> (3 - j)) & 1:
                    table |= 1 << row
            if table:
                by_function.setdefault(table, []).append(c)
        terms = []
        for table, columns in sorted(by_function.items()):
            union = " | ".join(f"m{c}" for c in columns)
            if table == 0xF:
                terms.append(f"({union})")
            else:
                used_rows.add(table)
                terms.append(f"(g{table:x} & ({union}))" if len(columns) > 1 else f"(g{table:x} & {union})")
        outputs.append(" | ".join(terms))
    row_lines = []
    for table in sorted(used_rows):
        row_lines.append(f"    const V g{table:x} = {ROW_FUNCTIONS[table]};")
        ops += op_count(ROW_FUNCTIONS[table])
    for j, expr in enumerate(outputs):
        lines.append(f"    o{j} = {expr};")
        ops += op_count(expr)
    return row_lines + lines, ops


def main():
    print("// Written by tools/des_sbox_circuits.py from the S-boxes in des_tables.h; do not edit.")
    print("// DES's S-boxes as logic, for the bitsliced cipher: a0..a5 are the six")
    print("// input bits (a0 first), o0..o3 the four output bits (o0 first), each")
    print("// variable one bit of many blocks.")
    print("#pragma once")
    print()
    print("namespace ocelot::des::circuits {")
    total = 0
    for s, box in enumerate(read_sboxes()):
        body, ops = circuit(box)
        total += ops
        print()
        print(f"// S{s + 1}: {ops} operations")
        print("template <class V>")
        print(f"[[gnu::always_inline]] inline void s{s + 1}(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {{")
        print("\n".join(body))
        print("}")
    print()
    print("// S-box S + 1 (S = 0..7).")
    print("template <int S, class V>")
    print("[[gnu::always_inline]] inline void sbox(V a0, V a1, V a2, V a3, V a4, V a5, V& o0, V& o1, V& o2, V& o3) {")
    for s in range(8):
        keyword = "if" if s == 0 else "else if"
        print(f"    {keyword} constexpr (S == {s}) s{s + 1}(a0, a1, a2, a3, a4, a5, o0, o1, o2, o3);")
    print("}")
    print()
    print("}  // namespace ocelot::des::circuits")
    print(f"total {total} operations", file=sys.stderr)


main()
