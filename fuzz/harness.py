"""Coverage-guided fuzzing of Ocelot's whole flat interface (atheris).

Each input is a short program: make objects of every class, call any of the
module's functions with live, deleted, made-up and relabelled handles and
with hostile arguments, delete objects, pass state strings between digests,
convert hex. Hostile arguments are buffers of every shape and objects whose
__str__, __buffer__ (Python 3.12+) or __index__ deletes or makes objects
while the call converts them.

Beside memory errors (ASan, UBSan) a run fails on any answer that breaks the
module's promises, checked against a model of which objects are alive:
  - a handle is accepted exactly when its object is alive, really is the
    class its text names, and that class is one the function takes;
  - an object deleted while the call converts an argument is refused;
  - no new object gets the address of a deleted one;
  - digests agree with hashlib, ciphertext decrypts to the plaintext, a
    state string moved into a fresh object reads back the same;
  - str2hex and hex2str agree with bytes.hex and bytes.fromhex;
  - the only exceptions are the documented ones.
At the end of an input every object it made is deleted, so an input replays
on its own.

  python fuzz/harness.py [libFuzzer options] CORPUS_DIR...   (fuzz/run.sh sets it up)
"""
import array
import collections
import hashlib
import os
import re
import sys

import atheris

import Ocelot

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import class_table  # noqa: E402

MODES = (Ocelot.ECB, Ocelot.CBC, Ocelot.CFB)
# The classes, their tree and their sizes, as the class table gives them.
PARENT = dict(class_table.PARENT)
CLASSES = sorted(PARENT)
# A fixed-length key most of the time; CAST's 16 bytes are the length it uses of a longer key.
KEY_LENGTH = {c.name: c.keysize for c in class_table.CLASSES if c.keysize} | {"CASTCipher": 16}
# The digests' hashlib names are the object layer's type names (its table
# names the flat class over the same algorithm); one hashlib lacks has no reference.
HASHLIB_NAME = {o.flat: o.name for o in class_table.OBJECT_CLASSES if not o.is_cipher and o.flat}
# The stream ciphers under the root (RC4), whose only mode is ECB.
KEYSTREAM = {c.name for c in class_table.CLASSES if c.is_cipher and c.parent and c.blocksize == 1}
STATE_LENGTH = {c.name: c.statesize for c in class_table.CLASSES if c.statesize}
NEW_PARAMETERS = {c.name: c.new_parameters for c in class_table.CLASSES}
HAS_BUFFER_PROTOCOL = sys.version_info >= (3, 12)


def lineage(cls):
    out = []
    while cls:
        out.append(cls)
        cls = PARENT[cls]
    return out


def is_cipher(cls):
    return lineage(cls)[-1] == "StreamCipher"


def usable_hashlib(cls):
    name = HASHLIB_NAME.get(cls)
    if name is None:
        return None
    try:
        hashlib.new(name)
    except ValueError:
        return None
    return name


REFERENCE = {cls: usable_hashlib(cls) for cls in HASHLIB_NAME}


class Oracle(AssertionError):
    """A broken promise: the fuzzer reports it as a crash, with this input."""


class Planted(Exception):
    """Raised on purpose by a hostile argument."""


# ---- functions, from the module itself ------------------------------------------------------

TAKES_DATA = {"encrypt", "decrypt", "update", "setstate", "reinit"}


def describe_functions():
    """Each class function's operation and the class its handle must name: an alias's is the class of the
    function that answers it."""
    return {f.name: (f.op, class_table.definer(f.cls, f.op)) for f in class_table.all_functions() if f.cls}


FUNCTIONS = describe_functions()
OPERATIONS = sorted(n for n, (op, _) in FUNCTIONS.items() if op != "new")
# Ciphers that encrypt: the roots' encrypt and decrypt refuse every object.
CRYPTING = [c for c in CLASSES if is_cipher(c) and not class_table.refuses_every_object(
    class_table.Function("", c, "encrypt", (), ""))]
_module_functions = {n for n in dir(Ocelot) if not n.startswith("_") and callable(getattr(Ocelot, n))}
if _module_functions != set(FUNCTIONS) | set(class_table.FREE_FUNCTIONS):
    raise SystemExit(f"the class table and the module differ in {sorted(_module_functions ^ set(FUNCTIONS))}")


# ---- the model of live objects ---------------------------------------------------------------

HANDLE = re.compile(rb"_([0-9a-f]+)_([A-Za-z0-9]+)_p")
ADDRESS_DIGITS = 2 * (sys.maxsize.bit_length() + 1) // 8
ACCEPT, REFUSE, NULL, EITHER, ANY = "accept", "refuse", "null", "either", "any"
DELETED_KEPT = 1 << 20  # addresses remembered across inputs


class World:
    deleted_ever = set()
    deleted_order = collections.deque()

    def __init__(self, fdp):
        self.fdp = fdp
        self.live = {}        # address -> [class, handle, model]
        self.deleted = []     # handles deleted during this input
        self.killed_in_call = set()
        self.target = None    # the object the running call's handle names
        self.converting = False  # a hostile argument's conversion is running
        self.arguments = []   # the running constructor's arguments
        self.arguments_changed = False

    # -- choices
    def pick(self, seq):
        return seq[self.fdp.ConsumeIntInRange(0, len(seq) - 1)] if seq else None

    def choice(self, n):
        return self.fdp.ConsumeIntInRange(0, n - 1)

    def some_bytes(self, limit=80):
        return self.fdp.ConsumeBytes(self.fdp.ConsumeIntInRange(0, limit))

    # -- bookkeeping
    def born(self, cls, handle, model):
        m = HANDLE.fullmatch(handle)
        if not m or m.group(2).decode() != cls:
            raise Oracle(f"new_{cls} returned {handle!r}")
        address = int(m.group(1), 16)
        if address in self.live:
            raise Oracle(f"new_{cls} gave the address of a live object: {handle!r}")
        if address in World.deleted_ever:
            raise Oracle(f"new_{cls} gave the address of a deleted object: {handle!r}")
        self.live[address] = [cls, handle, model]
        return address

    def died(self, address):
        cls, handle, _ = self.live.pop(address)
        self.deleted.append((cls, handle))
        if self.converting:
            self.killed_in_call.add(address)
        World.deleted_ever.add(address)
        World.deleted_order.append(address)
        if len(World.deleted_order) > DELETED_KEPT:
            World.deleted_ever.discard(World.deleted_order.popleft())

    def delete(self, address):
        cls = self.live[address][0]
        handle = self.live[address][1]
        fn = Ocelot.delete_StreamCipher if is_cipher(cls) else Ocelot.delete_Hash
        result = fn(handle)
        if result is not None:
            raise Oracle(f"delete returned {result!r}")
        self.died(address)

    def delete_all(self):
        for address in list(self.live):
            self.delete(address)

    # -- making objects
    def make(self, cls=None, hostile_ok=True):
        cls = cls or self.pick(CLASSES)
        args, data_model = self.constructor_args(cls, hostile_ok)
        outer = self.arguments, self.arguments_changed
        self.arguments, self.arguments_changed = args, False
        try:
            handle = getattr(Ocelot, f"new_{cls}")(*args)
        except Exception as e:
            check_exception(e, f"new_{cls}")
            return None
        finally:
            changed = self.arguments_changed
            self.arguments, self.arguments_changed = outer
        if changed:
            data_model = None
        model = None
        if not is_cipher(cls):
            model = bytearray(data_model) if data_model is not None else None
        elif cls in CRYPTING:
            model = ("cipher", args, data_model)
        return self.born(cls, handle, model)

    def constructor_args(self, cls, hostile_ok):
        if not is_cipher(cls):
            data, plain = self.data_argument(hostile_ok)
            return [data], plain
        n = KEY_LENGTH.get(cls)
        if n and self.choice(4):
            key = self.fdp.ConsumeBytes(n).ljust(n, b"k")
        else:
            key = self.some_bytes(300)
        key_arg, key_plain = self.data_argument(hostile_ok, key) if self.choice(4) == 0 else (key, key)
        mode = self.integer_argument(hostile_ok, (1,) if cls in KEYSTREAM else MODES)
        if "iv" not in NEW_PARAMETERS[cls]:
            return [key_arg, mode], key_plain
        iv = self.fdp.ConsumeBytes(8).ljust(8, b"\0") if self.choice(5) else self.some_bytes(12)
        iv_arg, _ = self.data_argument(hostile_ok, iv) if self.choice(5) == 0 else (iv, iv)
        args = [key_arg, mode, iv_arg]
        if "rounds" in NEW_PARAMETERS[cls]:
            args.append(self.integer_argument(hostile_ok, (8, 12, 16)))
        return args, key_plain

    def integer_argument(self, hostile_ok, usual):
        kind = self.choice(8)
        if kind < 5:
            return self.pick(usual)
        if kind == 5:
            return self.fdp.ConsumeIntInRange(-(1 << 40), 1 << 40)
        if kind == 6:
            return self.pick([2**31, -2**31 - 1, 2**63, -2**64, 1.0, "1", None, True])
        if not hostile_ok:
            return self.pick(usual)
        return HostileIndex(self, self.pick(usual))

    # -- arguments
    def data_argument(self, hostile_ok=True, raw=None):
        """An argument and the bytes the module should read from it (None: unknown)."""
        raw = self.some_bytes() if raw is None else raw
        kind = self.choice(14 if hostile_ok else 9)
        if kind == 0:
            return bytearray(raw), raw
        if kind == 1:
            return memoryview(raw), raw
        if kind == 2:
            return raw.decode("latin-1"), raw.decode("latin-1").encode()
        if kind == 3:
            words = array.array("H", raw[: len(raw) // 2 * 2])
            return words, words.tobytes()
        if kind == 4:   # not contiguous, unless it is one byte or none: BufferError
            view = memoryview(bytearray(raw))[::2]
            return view, view.tobytes() if view.c_contiguous else None
        if kind == 5:
            return self.pick([0, -7, None, 3.5, [1, 2], object]), None
        if kind == 6:
            return Bytes(raw), raw
        if kind == 7:
            return "\udc80" + raw.decode("latin-1"), None  # a lone surrogate
        if kind == 8:
            return raw, raw
        if HAS_BUFFER_PROTOCOL and self.choice(2):
            return HostileBuffer(self, raw), None
        return HostileStr(self, raw), None

    def handle_argument(self, expected):
        """A handle for a function that takes `expected`, the object it names,
        and what the function must do with it: ACCEPT, REFUSE, NULL (the null
        handle: delete functions do nothing, others refuse), EITHER (a delete
        does nothing or refuses) or ANY (not a question of the handle check:
        it is not even text)."""
        kind = self.choice(10)
        live = list(self.live)
        if kind <= 3 and live:
            address = self.pick(live)
            handle = self.live[address][1]
            text = self.spelled(handle, address)
            _, named, verdict = self.judged(text if isinstance(text, bytes) else text.encode(), expected)
            return text, named, verdict
        if kind == 4 and live:
            address = self.pick(live)
            cls = self.live[address][0]
            label = self.pick(CLASSES)
            handle = b"_%x_%s%s_p" % (address, b"class_" if self.choice(2) else b"", label.encode())
            return handle, address, ACCEPT if self.accepts(expected, cls, label) else REFUSE
        if kind == 5 and self.deleted:
            return self.pick(self.deleted)[1], None, REFUSE
        if kind == 6:
            address = int.from_bytes(self.fdp.ConsumeBytes(8).ljust(8, b"\0"), "little")
            if address in self.live:
                return b"NULL", None, NULL
            label = self.pick(CLASSES)
            if address == 0:
                # The docs leave open whether a null handle with a label the
                # function does not take is "no object" or refused.
                return b"_0_%s_p" % label.encode(), None, NULL if expected in lineage(label) else EITHER
            return b"_%x_%s_p" % (address, label.encode()), None, REFUSE
        if kind == 7:
            return self.judged(self.some_bytes(40), expected)
        if kind == 8:
            return b"NULL", None, NULL
        return self.pick([None, 7, bytearray(b"NULL"), 1.5]), None, ANY

    def spelled(self, handle, address):
        """The same handle in another spelling the module must take as it."""
        form = self.choice(6)
        if form == 0:
            return handle.decode()
        if form == 1:   # full width with leading zeros
            m = HANDLE.fullmatch(handle)
            return b"_" + m.group(1).rjust(ADDRESS_DIGITS, b"0") + b"_" + m.group(2) + b"_p"
        if form == 2:   # a digit more than an address has: some other address, made up
            m = HANDLE.fullmatch(handle)
            return b"_" + m.group(1).rjust(ADDRESS_DIGITS + 1, b"0") + b"_" + m.group(2) + b"_p"
        return handle

    def judged(self, text, expected):
        """Made-up bytes as a handle for a function that takes `expected`,
        with what the function must do with them, by the rules the module
        reads a handle text with: "NULL" is the null handle; otherwise an
        underscore, at most an address's width of lower-case hex digits, and
        the rest is the handle type, `_<Class>_p` or `_class_<Class>_p`."""
        if not text.startswith(b"_"):
            return text, None, NULL if text == b"NULL" else REFUSE
        m = re.fullmatch(rb"_([0-9a-f]*)(.*)", text, re.S)
        digits, rest = m.group(1), m.group(2)
        label = re.fullmatch(rb"_(?:class_)?([A-Za-z0-9]+)_p", rest)
        label = label and label.group(1).decode("ascii")
        if len(digits) > ADDRESS_DIGITS or label not in PARENT:
            return text, None, REFUSE
        address = int(digits or b"0", 16)
        if address == 0:
            return text, None, NULL if expected in lineage(label) else EITHER
        if address in self.live:
            return text, address, ACCEPT if self.accepts(expected, self.live[address][0], label) else REFUSE
        return text, None, REFUSE

    @staticmethod
    def accepts(expected, real, label):
        return expected in lineage(label) and label in lineage(real)


class Bytes(bytes):
    """A bytes subclass: the module reads its buffer."""


class Hostile:
    """An argument whose conversion runs Python code that changes the world."""

    def __init__(self, world, payload):
        self.world = world
        self.payload = payload
        self.action = world.choice(7)
        self.ending = world.choice(5)
        self.victim = world.pick(sorted(world.live)) if world.live else None
        self.new_class = world.pick(CLASSES)

    def act(self):
        w = self.world
        w.converting = True
        try:
            self.change_the_world()
        finally:
            w.converting = False
        if self.ending == 0:
            raise Planted(type(self).__name__)

    def change_the_world(self):
        w = self.world
        if self.action in (0, 1) and self.victim in w.live:
            w.delete(self.victim)
        elif self.action == 2 and w.target in w.live:
            w.delete(w.target)
        elif self.action == 3:
            w.make(self.new_class, hostile_ok=False)
        elif self.action == 4 and w.target in w.live:
            w.delete(w.target)
            w.make(self.new_class, hostile_ok=False)
        elif self.action == 5:
            # Resize a bytearray passed beside this argument: refused while
            # the module holds its buffer, and otherwise the bytes changed.
            for arg in w.arguments:
                if isinstance(arg, bytearray):
                    w.arguments_changed = True
                    arg.extend(b"+" * 9)


class HostileStr(Hostile):
    def __str__(self):
        self.act()
        if self.ending == 1:
            return b"not a str"  # TypeError "__str__ failed to return a string"
        return self.payload.decode("latin-1")


class HostileIndex(Hostile):
    def __index__(self):
        self.act()
        return self.payload


class HostileBuffer(Hostile):
    """A buffer exporter written in Python (3.12+): getting its buffer runs code."""

    def __buffer__(self, flags):
        self.act()
        if self.ending == 1:
            return memoryview(bytearray(self.payload))[::2]  # not contiguous: BufferError
        return memoryview(self.payload)

    def __release_buffer__(self, view):
        # Once the call is done with the buffer: the object goes, the answer stands.
        if self.ending == 2 and self.world.target in self.world.live:
            self.world.delete(self.world.target)


# ---- checking answers ------------------------------------------------------------------------

ALLOWED = (TypeError, ValueError, OverflowError, BufferError, UnicodeEncodeError, Planted)


def check_exception(e, where):
    if isinstance(e, Oracle):
        raise e
    if isinstance(e, SystemError) and str(e) == "not supported":
        return
    if not isinstance(e, ALLOWED):
        raise Oracle(f"{where} raised {type(e).__name__}: {e}") from e


def is_handle_refusal(e):
    return isinstance(e, TypeError) and str(e).startswith("Type error in argument 1 of ")


def call_operation(w, name):
    op, expected = FUNCTIONS[name]
    handle, address, verdict = w.handle_argument(expected)
    if verdict in (NULL, EITHER):
        verdict = REFUSE if op != "delete" else ACCEPT if verdict == NULL else EITHER
    w.target = address
    w.killed_in_call = set()
    args = [handle]
    plain = None
    if op in TAKES_DATA:
        if op == "reinit" and w.choice(2):
            data = plain = w.fdp.ConsumeBytes(8).ljust(8, b"\0")
        else:
            data, plain = w.data_argument()
        args.append(data)
    if w.choice(16) == 0:   # a wrong argument count wins over everything
        args = args + [b"extra"] if w.choice(2) else args[:-1]
        verdict = ANY
        try:
            getattr(Ocelot, name)(*args)
        except TypeError as e:
            if "takes exactly" not in str(e):
                raise Oracle(f"{name} with {len(args)} arguments: {e}")
            return
        raise Oracle(f"{name} accepted {len(args)} arguments")
    try:
        result = getattr(Ocelot, name)(*args)
    except Exception as e:
        check_exception(e, name)
        if verdict == ANY:
            return
        refused = is_handle_refusal(e)
        killed = address in w.killed_in_call
        if verdict == ACCEPT and refused and not killed:
            what = f"a live {w.live[address][0]}" if address is not None else "the null"
            raise Oracle(f"{name} refused {what} handle {handle!r}: {e}")
        if verdict in (REFUSE, EITHER) and not refused:
            raise Oracle(f"{name} took the refused handle {handle!r} as far as {type(e).__name__}: {e}")
        if verdict == ACCEPT and killed and isinstance(e, (ValueError, SystemError)):
            raise Oracle(f"{name} ran on an object deleted while its arguments were converted: {e}")
        return
    finally:
        w.target = None
    if verdict == REFUSE:
        raise Oracle(f"{name} accepted the refused handle {handle!r}")
    if verdict == ANY:
        if isinstance(handle, (bytes, str)):
            raise Oracle(f"{name} accepted the made-up handle {handle!r}")
        raise Oracle(f"{name} accepted a {type(handle).__name__} as its handle")
    if address in w.killed_in_call:
        raise Oracle(f"{name} ran on an object deleted while its arguments were converted")
    if op == "delete":
        if result is not None:
            raise Oracle(f"{name} returned {result!r}")
        if address is not None:
            w.died(address)
        return
    check_result(w, name, op, address, plain, result)


def check_result(w, name, op, address, plain, result):
    if address not in w.live:   # deleted as its buffer was released
        return
    cls, _, model = w.live[address]
    if op in ("encrypt", "decrypt"):
        if not isinstance(result, bytes) or (plain is not None and len(result) != len(plain)):
            raise Oracle(f"{name} gave {result!r} for {len(plain or b'')} bytes")
        w.live[address][2] = None   # the chaining state moved on
    elif op == "update":
        if result is not None:
            raise Oracle(f"{name} returned {result!r}")
        if isinstance(model, bytearray) and plain is not None:
            model += plain
        else:
            w.live[address][2] = None
    elif op in ("digest", "hexdigest"):
        check_digest(cls, model, result, hexed=(op == "hexdigest"), where=name)
    elif op == "setstate":
        w.live[address][2] = None
    elif op == "getstate":
        if len(result) != STATE_LENGTH[cls]:
            raise Oracle(f"{name} gave {len(result)} bytes")
    elif op == "getmode":
        if not isinstance(result, int):
            raise Oracle(f"{name} gave {result!r}")
    elif op == "isWeak":
        if result not in (0, 1):
            raise Oracle(f"{name} gave {result!r}")


def check_digest(cls, model, result, hexed, where):
    ref = REFERENCE.get(cls)
    if not isinstance(model, bytearray) or ref is None:
        return
    want = hashlib.new(ref, bytes(model))
    want = want.hexdigest().encode() if hexed else want.digest()
    if result != want:
        raise Oracle(f"{where} gave {result!r}; {len(model)} bytes absorbed give {want!r}")


def state_round_trip(w):
    """A state string, sometimes with bytes changed, moved into a fresh object."""
    source = w.pick([a for a, (cls, _, _) in w.live.items() if cls in STATE_LENGTH])
    if source is None:
        return
    cls, handle, model = w.live[source]
    getstate, setstate = getattr(Ocelot, f"{cls}_getstate"), getattr(Ocelot, f"{cls}_setstate")
    original = getstate(handle)
    state = bytearray(original)
    if w.choice(3) == 0:
        for _ in range(w.choice(4) + 1):
            state[w.choice(len(state))] = w.choice(256)
    state = bytes(state)
    fresh_handle = getattr(Ocelot, f"new_{cls}")(b"")
    fresh = w.born(cls, fresh_handle, bytearray())
    before = getstate(fresh_handle)
    try:
        setstate(fresh_handle, state)
    except ValueError as e:
        if str(e) != "wrong state string" or getstate(fresh_handle) != before:
            raise Oracle(f"a refused setstate: {e}; state changed: {getstate(fresh_handle) != before}")
        return
    back = getstate(fresh_handle)
    if state == original:
        if back != state:
            raise Oracle(f"{cls} state string did not survive setstate: {state.hex()} -> {back.hex()}")
        w.live[fresh][2] = bytearray(model) if isinstance(model, bytearray) else None
        check_digest(cls, w.live[fresh][2], getattr(Ocelot, f"{cls}_digest")(fresh_handle), False, "resumed")
    else:
        # What is not significant reads back as zero, so only a second trip is exact.
        w.live[fresh][2] = None
        setstate(fresh_handle, back)
        if getstate(fresh_handle) != back:
            raise Oracle(f"{cls} state string did not survive setstate: {back.hex()}")


def cipher_round_trip(w):
    """Encrypt in pieces, decrypt in other pieces on a twin, and again after reinit.

    Up to 96 blocks, so that every cipher's paths for several blocks side by
    side are reached as well as the one-block tails.
    """
    cls = w.pick(CRYPTING)
    n = KEY_LENGTH.get(cls)
    key = w.fdp.ConsumeBytes(n or 1 + w.choice(255 if cls == "RC5Cipher" else 300)).ljust(n or 1, b"k")
    block = "iv" in NEW_PARAMETERS[cls]
    mode = w.pick(MODES) if block else Ocelot.ECB
    iv = w.fdp.ConsumeBytes(8).ljust(8, b"\0")
    data = w.some_bytes(768)
    unit = 8 if block and mode != Ocelot.CFB else 1
    data = data[: len(data) // unit * unit]
    extra = ((iv,) + ((w.pick([8, 12, 16, 0, -1]),) if "rounds" in NEW_PARAMETERS[cls] else ())) if block else ()
    new = getattr(Ocelot, f"new_{cls}")
    encrypt, decrypt = getattr(Ocelot, f"{cls}_encrypt"), getattr(Ocelot, f"{cls}_decrypt")
    enc, dec = new(key, mode, *extra), new(key, mode, *extra)
    a, b = w.born(cls, enc, None), w.born(cls, dec, None)

    def pieces(fn, handle, text):
        cuts = sorted(w.choice(len(text) // unit + 1) * unit for _ in range(w.choice(3)))
        out, start = [], 0
        for cut in cuts + [len(text)]:
            out.append(fn(handle, text[start:cut]))
            start = cut
        return b"".join(out)

    ct = pieces(encrypt, enc, data)
    if len(ct) != len(data):
        raise Oracle(f"{cls} mode {mode}: {len(data)} bytes encrypted to {len(ct)}")
    pt = pieces(decrypt, dec, ct)
    if pt != data:
        raise Oracle(f"{cls} mode {mode}: {data.hex()} came back as {pt.hex()}")
    if block:
        # reinit puts the chaining state back as the constructor made it.
        Ocelot.BlockCipher_reinit(enc, iv)
        if pieces(encrypt, enc, data) != ct:
            raise Oracle(f"{cls} mode {mode}: after reinit {data.hex()} encrypted otherwise")
    for address in (a, b):
        if w.choice(2):
            w.delete(address)


HEX_DIGITS = frozenset("0123456789abcdefABCDEF")


def hex_functions(w):
    raw = w.some_bytes(60)
    if w.choice(2):
        arg, plain = w.data_argument(hostile_ok=False, raw=raw)
        takes = plain is not None and not isinstance(arg, str)
        try:
            result = Ocelot.str2hex(arg)
        except Exception as e:
            check_exception(e, "str2hex")
            if takes or not isinstance(e, (TypeError, BufferError)):
                raise Oracle(f"str2hex({arg!r}) raised {type(e).__name__}: {e}")
            return
        if not takes or result != plain.hex().encode():
            raise Oracle(f"str2hex({arg!r}) gave {result!r}")
        return
    text = w.pick([raw, raw.hex().encode(), raw.hex().upper().encode(), raw.hex()[: w.choice(9)].encode()])
    arg = w.pick([text, text.decode("latin-1"), bytearray(text)])
    chars = arg if isinstance(arg, str) else arg.decode("latin-1")
    try:
        result = Ocelot.hex2str(arg)
    except Exception as e:
        check_exception(e, "hex2str")
        want = TypeError if len(chars) % 2 else ValueError
        if type(e) is not want or not set(chars) - HEX_DIGITS and not len(chars) % 2:
            raise Oracle(f"hex2str({arg!r}) raised {type(e).__name__}: {e}")
        return
    if len(chars) % 2 or set(chars) - HEX_DIGITS or result != bytes.fromhex(chars):
        raise Oracle(f"hex2str({arg!r}) gave {result!r}")


def one_input(data):
    w = World(atheris.FuzzedDataProvider(data))
    try:
        for _ in range(48):
            if w.fdp.remaining_bytes() == 0:
                break
            step = w.choice(16)
            if step < 3:
                w.make()
            elif step < 11:
                call_operation(w, w.pick(OPERATIONS))
            elif step == 11 and w.live:
                w.delete(w.pick(sorted(w.live)))
            elif step == 12:
                state_round_trip(w)
            elif step == 13:
                cipher_round_trip(w)
            else:
                hex_functions(w)
    finally:
        w.target = None
        w.delete_all()


def main():
    atheris.Setup(sys.argv, one_input)
    atheris.Fuzz()


if __name__ == "__main__":
    main()
