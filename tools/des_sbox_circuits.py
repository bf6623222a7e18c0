#!/usr/bin/env python3
"""Writes ciphers/des_sbox_circuits.h: DES's eight S-boxes as circuits of
AND, OR, XOR, NOT and AND-NOT, for the bitsliced DES, where each variable
holds one bit of many blocks at once and a table lookup is not possible.

The S-boxes are read from ciphers/des_tables.h, so the two forms of the
cipher come from the same table. Each output bit is built the plain way: two
of the six inputs (the selectors) pick one of sixteen two-input functions,
the other four one of sixteen minterms, and an output is the OR, over the
two-input functions that occur for it, of the function ANDed with the OR of
the minterms that use it. A union of more than eight minterms is made as the
complement of the others, which AND-NOT takes for free, and an output whose
complement is cheaper is made as that and inverted. For each box the pair of
selectors giving the fewest operations is used.

  python3 tools/des_sbox_circuits.py > ciphers/des_sbox_circuits.h
"""
import itertools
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


def sbox_value(box, v):
    """v is the 6-bit input, its first bit (a0) the most significant."""
    row = ((v >> 4) & 2) | (v & 1)
    col = (v >> 1) & 15
    return box[16 * row + col]


# Two-input functions of selectors x (high) and y (low), by truth table over
# 2 * x + y, with their cost in operations.
PAIR_FUNCTIONS = {
    0x1: ("~({x} | {y})", 2), 0x2: ("{y} & ~{x}", 1), 0x4: ("{x} & ~{y}", 1), 0x8: ("{x} & {y}", 1),
    0x3: ("~{x}", 1), 0xC: ("{x}", 0), 0x5: ("~{y}", 1), 0xA: ("{y}", 0),
    0x6: ("{x} ^ {y}", 1), 0x9: ("~({x} ^ {y})", 2), 0x7: ("~({x} & {y})", 2), 0xB: ("{y} | ~{x}", 2),
    0xD: ("{x} | ~{y}", 2), 0xE: ("{x} | {y}", 1),
}
MINTERM_PAIR = {0: ("~({x} | {y})", 2), 1: ("{y} & ~{x}", 1), 2: ("{x} & ~{y}", 1), 3: ("{x} & {y}", 1)}


def plan(box, selectors):
    """The circuit for one box with the given selector inputs: (cost, lines)."""
    rest = [i for i in range(6) if i not in selectors]
    sx, sy = selectors
    # minterm index c over rest = (r0, r1, r2, r3), r0 most significant;
    # selector index g over (sx, sy)
    def value(c, g):
        bits = {rest[0]: (c >> 3) & 1, rest[1]: (c >> 2) & 1, rest[2]: (c >> 1) & 1, rest[3]: c & 1,
                sx: (g >> 1) & 1, sy: g & 1}
        v = sum(bits[i] << (5 - i) for i in range(6))
        return sbox_value(box, v)

    cost = 0
    lines = []
    for v in range(4):
        for name, (x, y) in (("p01", (rest[0], rest[1])), ("p23", (rest[2], rest[3]))):
            expr, c = MINTERM_PAIR[v]
            lines.append(f"    const V {name}_{v} = {expr.format(x=f'a{x}', y=f'a{y}')};")
            cost += c
    for c in range(16):
        lines.append(f"    const V m{c} = p01_{c >> 2} & p23_{c & 3};")
        cost += 1
    used = set()
    outputs = []
    for j in range(4):
        best = None
        for inverted in (False, True):
            by_function = {}
            for c in range(16):
                table = 0
                for g in range(4):
                    bit = (value(c, g) >> (3 - j)) & 1
                    if inverted:
                        bit ^= 1
                    if bit:
                        table |= 1 << g
                if table:
                    by_function.setdefault(table, []).append(c)
            terms, c_ops, needs = [], 0, set()
            for table, columns in sorted(by_function.items()):
                others = [c for c in range(16) if c not in columns]
                use_complement = len(others) < len(columns)
                chosen = others if use_complement else columns
                union = " | ".join(f"m{c}" for c in chosen)
                c_ops += max(len(chosen) - 1, 0)
                if len(chosen) > 1:
                    union = f"({union})"
                if table == 0xF:
                    if not chosen:
                        terms.append("ones")
                    elif use_complement:
                        terms.append(f"~{union}")
                        c_ops += 1
                    else:
                        terms.append(union)
                else:
                    needs.add(table)
                    if not chosen:
                        terms.append(f"g{table:x}")
                    elif use_complement:
                        terms.append(f"(g{table:x} & ~{union})")
                        c_ops += 1
                    else:
                        terms.append(f"(g{table:x} & {union})")
                        c_ops += 1
            c_ops += max(len(terms) - 1, 0)
            expr = " | ".join(terms) if terms else "zero"
            if inverted:
                expr = f"~({expr})"
                c_ops += 1
            if best is None or c_ops < best[0]:
                best = (c_ops, expr, needs)
        cost += best[0]
        used |= best[2]
        outputs.append(best[1])
    head = []
    for table in sorted(used):
        expr, c = PAIR_FUNCTIONS[table]
        head.append(f"    const V g{table:x} = {expr.format(x=f'a{sx}', y=f'a{sy}')};")
        cost += c
    body = head + lines + [f"    o{j} = {expr};" for j, expr in enumerate(outputs)]
    if any("ones" in e or "zero" in e for e in outputs):
        raise SystemExit("constant S-box output: not DES")
    return cost, body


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
        cost, body, selectors = min((plan(box, sel) + (sel,) for sel in itertools.permutations(range(6), 2)),
                                    key=lambda p: p[0])
        total += cost
        print()
        print(f"// S{s + 1}: {cost} operations, selectors a{selectors[0]} and a{selectors[1]}")
        print("template <class V>")
        print(f"[[gnu::always_inline]] inline void s{s + 1}(V a0, V a1, V a2, V a3, V a4, V a5, "
              "V& o0, V& o1, V& o2, V& o3) {")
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
