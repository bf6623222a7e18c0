#!/usr/bin/env python3
"""Writes the modules' stubs from their class tables: the flat module's,
stubs/Ocelot-stubs/__init__.pyi, and ocelot_crypto._native's, src/ocelot_crypto/_native.pyi.

  python3 tools/gen_stubs.py            rewrite the stubs
  python3 tools/gen_stubs.py --check    exit 1, saying so, if a stub is not what its table gives

The flat module's functions, their parameters and the constants come from
tools/class_table.py, which reads bindings/flat/class_id.h; the types follow
from what each operation is. _native's types come from the object layer's
table, bindings/objects/object_classes.h, through the same module: a row's
family and constructor give its methods and parameters. tests/test_module.py
and tests/test_objects_table.py hold the files to this output and the built
modules to the tables.
"""
import argparse
import pathlib
import sys

if str(pathlib.Path(__file__).resolve().parent) not in sys.path:
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import class_table as table  # noqa: E402

STUB = table.ROOT / "stubs" / "Ocelot-stubs" / "__init__.pyi"
NATIVE_STUB = table.ROOT / "src" / "ocelot_crypto" / "_native.pyi"

HEADER = '''"""Types of the flat Ocelot module.

Handles come back as bytes and are taken as bytes or str. Keys, IVs, data and
state strings are typed as a bytes-like object or str, which is what a caller
means to pass; the module would also take any other object as the UTF-8 text
of its str(), but a checker should flag that.

Written by tools/gen_stubs.py from the class table; edit the table, not this file.
"""
from typing import Final, NoReturn

from typing_extensions import Buffer, TypeAlias

_Handle: TypeAlias = bytes | str
_Data: TypeAlias = Buffer | str

__version__: str
'''

PARAMETER_TYPE = {"handle": "_Handle", "key": "_Data", "iv": "_Data", "data": "_Data", "state": "_Data",
                  "mode": "int", "rounds": "int"}
RESULT_TYPE = {"new": "bytes", "delete": "None", "getmode": "int", "isWeak": "int", "reinit": "None",
               "update": "None", "setstate": "None", "encrypt": "bytes", "decrypt": "bytes", "digest": "bytes",
               "hexdigest": "bytes", "getstate": "bytes"}
FREE = '''# ---- hex: str2hex takes no str ----
def str2hex(data: Buffer, /) -> bytes: ...
def hex2str(hexdata: Buffer | str, /) -> bytes: ...
'''


def declaration(function):
    params = ", ".join(f"{p}: {PARAMETER_TYPE[p]}" for p in function.parameters)
    result = "NoReturn" if table.refuses_every_object(function) else RESULT_TYPE[function.op]
    return f"def {function.name}({params}, /) -> {result}: ..."


def class_lines(cls):
    # the constructor first and the delete last, as a reader looks for them
    functions = sorted(table.functions(cls.name), key=lambda f: (f.op != "new", f.op == "delete"))
    out = []
    refusing = [f.op for f in functions if table.refuses_every_object(f)]
    if refusing:
        out.append(f"# {cls.name}: its {' and '.join(refusing)} refuse every live object.")
    return out + [declaration(f) for f in functions]


def render():
    lines = [HEADER]
    lines += [f"{name}: Final = {value}" for name, value in table.constants()]
    for family, title in (("cipher", "ciphers"), ("hash", "digests")):
        lines += ["", f"# ---- {title} ----"]
        for cls in table.CLASSES:
            if cls.family == family:
                lines += class_lines(cls) + [""]
        lines.pop()
    lines += ["", FREE]
    return "\n".join(lines)


NATIVE_HEADER = '''"""Types of ocelot_crypto's native objects (the {digests} digests and {ciphers} ciphers).

Written by tools/gen_stubs.py from bindings/objects/object_classes.h; edit the table, not this file.
"""

from typing import final

from typing_extensions import Buffer, Self

__version__: str

def from_state(name: str, state: Buffer, /) -> _Digest: ...
'''

NUMBER = {1: "one", 2: "two", 3: "three", 4: "four", 5: "five", 6: "six", 7: "seven", 8: "eight", 9: "nine",
          10: "ten", 11: "eleven", 12: "twelve"}

DIGEST_BODY = '''    def __new__(cls, data: Buffer = ..., *, usedforsecurity: bool = ...) -> Self: ...
    @property
    def name(self) -> str: ...
    @property
    def digest_size(self) -> int: ...
    @property
    def block_size(self) -> int: ...
    def update(self, data: Buffer, /) -> None: ...
    def digest(self) -> bytes: ...
    def hexdigest(self) -> str: ...
    def copy(self) -> Self: ...
    def getstate(self) -> bytes: ...
    def __copy__(self) -> Self: ...
    def __deepcopy__(self, memo: object, /) -> Self: ...
'''

# Each constructor of cipher_object.cpp: the parameter it takes after IV
# (None for none), or "stream" for the key alone; and the private name of
# the class that the rows sharing it are written as.
CONSTRUCTORS = {"BlockArguments": (None, "_BlockCipher"), "Rc2Arguments": ("effective_keylen", "_RC2Cipher"),
                "Rc5Arguments": ("rounds", "_RC5Cipher"), "StreamArguments": ("stream", "_StreamCipher")}

BLOCK_NEW = '''    def __new__(
        cls,
        key: Buffer,
        mode: int,
        IV: Buffer | None = ...,
{extra}        *,
        iv: Buffer | None = ...,
        segment_size: int = ...,
        nonce: Buffer | None = ...,
        initial_value: int | Buffer | None = ...,
    ) -> Self: ...
'''
CHAINING = '''    @property
    def IV(self) -> bytes: ...
    @property
    def iv(self) -> bytes: ...
    @property
    def nonce(self) -> bytes: ...
'''
CIPHER_METHODS = '''    def encrypt(self, data: Buffer, /) -> bytes: ...
    def decrypt(self, data: Buffer, /) -> bytes: ...
    def close(self) -> None: ...
    def __enter__(self) -> Self: ...
    def __exit__(self, *args: object) -> None: ...
'''


def constructor_parameters(constructor):
    """The parameter names of a constructor's __new__ after cls, in order (the tests compare them with the
    built types' help)."""
    extra, _ = CONSTRUCTORS[constructor]
    if extra == "stream":
        return ("key",)
    return ("key", "mode", "IV") + ((extra,) if extra else ()) + ("iv", "segment_size", "nonce", "initial_value")


def cipher_class(name, constructor):
    extra, _ = CONSTRUCTORS[constructor]
    lines = ["@final", f"class {name}:"]
    if extra == "stream":
        lines.append("    def __new__(cls, key: Buffer) -> Self: ...")
    else:
        lines.append(BLOCK_NEW.format(extra=f"        {extra}: int = ...,\n" if extra else "").rstrip("\n"))
    lines += ["    @property", "    def mode(self) -> int: ...", "    @property", "    def block_size(self) -> int: ..."]
    if extra != "stream":
        lines.append(CHAINING.rstrip("\n"))
    lines.append(CIPHER_METHODS.rstrip("\n"))
    return lines


def render_native():
    """_native.pyi: the digests as one class and its names, then the cipher types; the rows that share a
    constructor are written once, as a private class with their names, before the rows with one of their own."""
    hashes = [c for c in table.OBJECT_CLASSES if not c.is_cipher]
    ciphers = [c for c in table.OBJECT_CLASSES if c.is_cipher]
    by_constructor = {}
    for c in ciphers:
        by_constructor.setdefault(c.constructor, []).append(c)
    shared = [rows for rows in by_constructor.values() if len(rows) > 1]
    alone = [c for c in ciphers if len(by_constructor[c.constructor]) == 1]
    lines = [NATIVE_HEADER.format(digests=NUMBER[len(hashes)], ciphers=NUMBER[len(ciphers)])]
    sharing = ", as do " + " and ".join(f"{NUMBER[len(rows)]} of the {'stream' if CONSTRUCTORS[rows[0].constructor][0] == 'stream' else 'block'}-cipher types"
                                         for rows in shared) if shared else ""
    lines += [f"# The {NUMBER[len(hashes)]} digest types share one shape{sharing}.", "@final", "class _Digest:",
              DIGEST_BODY.rstrip("\n"), ""]
    lines += [f"{c.name} = _Digest" for c in hashes]
    lines += ["", "class MessageTooLongError(ValueError, OverflowError): ...", ""]
    for rows in shared:
        private = CONSTRUCTORS[rows[0].constructor][1]
        lines += cipher_class(private, rows[0].constructor) + [""]
        lines += [f"{c.name} = {private}" for c in rows] + [""]
    for c in alone:
        lines += cipher_class(c.name, c.constructor) + [""]
    return "\n".join(lines)


STUBS = ((STUB, render), (NATIVE_STUB, render_native))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="only say whether the stubs are up to date")
    args = parser.parse_args()
    stale = [path for path, make in STUBS if path.read_text() != make()]
    if args.check:
        for path in stale:
            print(f"{path} is not what its class table gives: run tools/gen_stubs.py", file=sys.stderr)
        return 1 if stale else 0
    for path, make in STUBS:
        if path in stale:
            path.write_text(make())
    return 0


if __name__ == "__main__":
    sys.exit(main())
