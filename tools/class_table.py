"""The flat module's classes as its class table (bindings/flat/class_id.h) lists them.

The C++ build reads the table through its OCELOT_CLASSES X-macro; this module
reads the same rows for the Python side: the stub generator (tools/gen_stubs.py),
the tests' class lists and the fuzz harness. Each row becomes a FlatClass, in
the table's order, and functions() says which module functions a class has,
with their parameters and the function an alias stands for, by the same rules
as bindings/flat/class_functions.h (which the tests hold the built module to).

OBJECT_CLASSES are the rows of the object layer's table
(bindings/objects/object_classes.h), which ocelot_crypto._native's types are
made from and its stub written from (tools/gen_stubs.py).
"""
from __future__ import annotations

import dataclasses
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "bindings" / "flat" / "class_id.h"

CIPHER_OPS = ("getmode", "reinit", "isWeak", "decrypt", "encrypt", "delete", "new")
HASH_OPS = ("hexdigest", "digest", "setstate", "getstate", "update", "delete", "new")
# The root operations that refuse every live object ("not supported").
REFUSING_ROOT_OPS = {"encrypt", "decrypt", "update", "getstate", "setstate"}
OPERATION_ARGUMENT = {"encrypt": "data", "decrypt": "data", "update": "data", "setstate": "state", "reinit": "iv"}
FREE_FUNCTIONS = {"hex2str": ("hexdata",), "str2hex": ("data",)}
MODES = {"ECB": 1, "CBC": 2, "CFB": 3}


@dataclasses.dataclass(frozen=True)
class FlatClass:
    name: str
    parent: str | None        # None for a root
    family: str               # "cipher" or "hash"
    blocksize: int = 0        # ciphers only
    keysize: int = 0          # ciphers only; 0 for any length
    digestsize: int = 0       # hashes only
    statesize: int = 0        # hashes only; 0 for the root
    extra: frozenset = frozenset()   # "delete", "isWeak", "parentCrypts"
    new_parameters: tuple = ()

    @property
    def is_cipher(self):
        return self.family == "cipher"


@dataclasses.dataclass(frozen=True)
class Function:
    name: str
    cls: str
    op: str
    parameters: tuple
    answered_by: str          # the function whose wrapper answers: the name itself unless an alias


def _arguments(text):
    """The comma-separated arguments of a macro call's text, string literals kept whole."""
    out, current, depth, quoted = [], "", 0, False
    i = 0
    while i < len(text):
        ch = text[i]
        if quoted:
            current += ch
            if ch == "\\":
                current += text[i + 1]
                i += 1
            elif ch == '"':
                quoted = False
        elif ch == '"':
            quoted, current = True, current + ch
        elif ch == "(":
            depth, current = depth + 1, current + ch
        elif ch == ")":
            depth, current = depth - 1, current + ch
        elif ch == "," and depth == 0:
            out.append(current.strip())
            current = ""
        else:
            current += ch
        i += 1
    out.append(current.strip())
    return out


def _literal(text):
    """The value of adjacent C string literals without escapes."""
    if not text.startswith('"'):
        raise ValueError(f"not a string literal: {text}")
    return "".join(re.findall(r'"([^"\\]*)"', text))


def _extra(text):
    names = {"kNoExtra": set(), "kDelete": {"delete"}, "kIsWeak": {"isWeak"}, "kParentCrypts": {"parentCrypts"}}
    out = set()
    for flag in (f.strip() for f in text.split("|")):
        out |= names[flag]
    return frozenset(out)


def read(path=TABLE):
    """Every row of the class table, in its order."""
    source = pathlib.Path(path).read_text()
    body = re.search(r"#define OCELOT_CLASSES\(CIPHER, HASH\)((?:.*\\\n)*.*\n)", source).group(1)
    body = body.replace("\\\n", " ")
    classes = []
    for kind, start in ((m.group(1), m.end()) for m in re.finditer(r"\b(CIPHER|HASH)\(", body)):
        depth, end = 1, start
        quoted = False
        while depth:
            ch = body[end]
            if quoted:
                if ch == "\\":
                    end += 1
                elif ch == '"':
                    quoted = False
            elif ch == '"':
                quoted = True
            elif ch == "(":
                depth += 1
            elif ch == ")":
                depth -= 1
            end += 1
        args = _arguments(body[start:end - 1])
        name, parent = args[0], args[1]
        common = dict(name=name, parent=None if parent == name else parent)
        if kind == "CIPHER":
            classes.append(FlatClass(**common, family="cipher", blocksize=int(args[2]), keysize=int(args[3]),
                                     extra=_extra(args[4]),
                                     new_parameters=tuple(p.strip() for p in _literal(args[6]).split(","))))
        else:
            classes.append(FlatClass(**common, family="hash", digestsize=int(args[2]), statesize=int(args[3]),
                                     extra=_extra(args[4]), new_parameters=("data",)))
    return classes


CLASSES = read()
BY_NAME = {c.name: c for c in CLASSES}
PARENT = {c.name: c.parent for c in CLASSES}


def lineage(name):
    """The class and its ancestors, the class first."""
    out = []
    while name:
        out.append(name)
        name = PARENT[name]
    return out


def derives_from(name, ancestor):
    return ancestor in lineage(name)


def root_of(name):
    return lineage(name)[-1]


def has_descendants(name):
    return any(c.parent == name for c in CLASSES)


def has(cls, op):
    c = BY_NAME[cls]
    if op in ("delete", "isWeak"):
        return op in c.extra
    if op == "new":
        return True
    if op == "reinit":
        return c.is_cipher and derives_from(cls, "BlockCipher")
    return op in (CIPHER_OPS if c.is_cipher else HASH_OPS)


def definer(cls, op):
    """The class whose own function answers cls's op."""
    if op in ("getmode", "hexdigest"):
        return root_of(cls)
    if op == "reinit":
        return "BlockCipher"
    if op in ("encrypt", "decrypt"):
        while "parentCrypts" in BY_NAME[cls].extra:
            cls = PARENT[cls]
    return cls


def function_name(cls, op):
    return f"{op}_{cls}" if op in ("new", "delete") else f"{cls}_{op}"


def parameters(cls, op):
    if op == "new":
        return BY_NAME[cls].new_parameters
    return ("handle",) + ((OPERATION_ARGUMENT[op],) if op in OPERATION_ARGUMENT else ())


def functions(cls):
    """cls's functions in table order: its aliases, then its own, each in its family's order."""
    order = CIPHER_OPS if BY_NAME[cls].is_cipher else HASH_OPS
    present = [op for op in order if has(cls, op)]
    aliases = [op for op in present if definer(cls, op) != cls]
    own = [op for op in present if definer(cls, op) == cls]
    return [Function(function_name(cls, op), cls, op, parameters(cls, op), function_name(definer(cls, op), op))
            for op in aliases + own]


def all_functions():
    """Every module function in the module's order: the classes from the last row to the first, then the free
    functions."""
    out = [f for c in reversed(CLASSES) for f in functions(c.name)]
    return out + [Function(name, "", name, params, name) for name, params in FREE_FUNCTIONS.items()]


def refuses_every_object(function):
    """A root's operation that answers "not supported" for every live object."""
    return function.op in REFUSING_ROOT_OPS and PARENT[definer(function.cls, function.op)] is None


def constants():
    """The module's integer constants in their published order: the modes, the block size, then each class's
    sizes in the table's order, a fixed-key cipher's key size before its block size."""
    out = list(MODES.items()) + [("BLOCK_SIZE", BY_NAME["BlockCipher"].blocksize)]
    for c in CLASSES:
        if c.is_cipher:
            pair = [(f"{c.name}_blocksize", c.blocksize), (f"{c.name}_keysize", c.keysize)]
            out += pair[::-1] if c.keysize else pair
        else:
            out.append((f"{c.name}_digestsize", c.digestsize))
    return out


def sample_arguments(cls):
    """Constructor arguments that every class accepts: a key of the class's fixed length (16 bytes where any
    length will do), ECB for a cipher without an IV and CBC with one, a zero IV, 12 rounds; a hash starts
    from nothing."""
    c = BY_NAME[cls]
    if not c.is_cipher:
        return (b"",)
    values = {"key": bytes(range(1, 1 + (c.keysize or 16))), "iv": bytes(8), "rounds": 12,
              "mode": MODES["CBC"] if "iv" in c.new_parameters else MODES["ECB"]}
    return tuple(values[p] for p in c.new_parameters)


# ---- ocelot_crypto._native's types: the table of bindings/objects/object_classes.h ----

OBJECT_TABLE = ROOT / "bindings" / "objects" / "object_classes.h"


@dataclasses.dataclass(frozen=True)
class ObjectClass:
    name: str                 # the type's name in _native: "RC2Cipher", "md5"
    family: str               # "cipher" or "hash"
    core: str                 # the core's C++ class
    flat: str | None          # the flat module's class over the same algorithm, or None
    module: str = ""          # ciphers only: ocelot_crypto's module that exports the type as new
    constructor: str = ""     # ciphers only: the argument reader, "BlockArguments", ...
    block_size: int = 0       # hashes only: the input block, as hashlib gives it

    @property
    def is_cipher(self):
        return self.family == "cipher"

    @property
    def type_name(self):
        """The type's dotted name, as its __qualname__ and pickles see it."""
        return f"ocelot_crypto.{self.module}.{self.name}" if self.is_cipher else f"ocelot_crypto.{self.name}"


def read_objects(path=OBJECT_TABLE):
    """Every row of the object layer's table, in its order."""
    source = pathlib.Path(path).read_text()
    body = re.search(r"#define OCELOT_OBJECT_CLASSES\(CIPHER, HASH\)((?:.*\\\n)*.*\n)", source).group(1)
    body = re.sub(r"/\*.*?\*/", " ", body.replace("\\\n", " "))
    rows = []
    for m in re.finditer(r"\b(CIPHER|HASH)\(([^()]*)\)", body):
        args = _arguments(m.group(2))
        flat = None if args[-1] == "none" else args[-1]
        if m.group(1) == "CIPHER":
            name, module, core, constructor, _ = args
            rows.append(ObjectClass(name=name, family="cipher", core=core, flat=flat, module=module,
                                    constructor=constructor))
        else:
            name, core, block, _ = args
            rows.append(ObjectClass(name=name, family="hash", core=core, flat=flat, block_size=int(block)))
    return rows


OBJECT_CLASSES = read_objects()
