"""Calls made from several threads at once, and the same calls made in one.

Imported by the child interpreters of tests/test_threads.py. Every class of
the module is here with arguments to construct it; outcomes are compared as
values: ("ok", result) or ("error", exception type name, message).
"""

import ctypes
import os
import random
import threading
import time

import Ocelot as O

KEY = bytes((i * 37 + 11) & 0xFF for i in range(16))
IV = bytes(range(0xA0, 0xA8))

# class -> the arguments after key, mode and IV, and the key length
BLOCK_CIPHERS = {
    "RC2Cipher": 16, "BlowfishCipher": 16, "CASTCipher": 16, "IDEACipher": 16,
    "DESCipher": 8, "DES3Cipher": 16, "RC5Cipher": 16,
}
HASHES = ["MD2Hash", "MD5Hash", "SHAHash", "RIPEMDHash"]
DELETE = {name: O.delete_StreamCipher for name in [*BLOCK_CIPHERS, "RC4Cipher", "StreamCipher", "BlockCipher"]}
DELETE.update({name: O.delete_Hash for name in [*HASHES, "Hash"]})


def fn(cls, op):
    return getattr(O, f"{cls}_{op}")


def new(cls, mode=None, iv=IV):
    """A new object of cls; block ciphers in `mode` (CBC unless told)."""
    mode = O.CBC if mode is None else mode
    if cls in BLOCK_CIPHERS:
        args = (KEY[: BLOCK_CIPHERS[cls]], mode, iv) + ((12,) if cls == "RC5Cipher" else ())
        return getattr(O, f"new_{cls}")(*args)
    if cls == "BlockCipher":
        return O.new_BlockCipher(KEY, mode, iv)
    if cls in ("RC4Cipher", "StreamCipher"):
        return getattr(O, f"new_{cls}")(KEY, O.ECB)
    return getattr(O, f"new_{cls}")(b"")


def outcome(call, *args):
    try:
        return ("ok", call(*args))
    except Exception as e:  # the outcome is compared, whatever it is
        return ("error", type(e).__name__, str(e))


def buffer_held(buf, filler):
    """True when a call holds an export of the bytearray buf, so that resizing
    it raises the interpreter's BufferError. Otherwise buf is grown by eight
    filler bytes and shrunk back. A call that starts on another thread in
    between (the interpreter may hand its lock over between the two) holds
    buf with those eight bytes, and sees them as part of its data: that is
    an answer too, and buf keeps them, since a held call may not end before
    the caller lets it go."""
    try:
        buf.extend(filler * 8)
    except BufferError:
        return True
    try:
        del buf[-8:]
    except BufferError:
        return True
    return False


def wait_until_held(buf, filler, worker, seconds=20):
    """Polls until a call on another thread holds buf; False if worker ended first."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if buffer_held(buf, filler):
            return True
        if not worker.is_alive():
            return False
        time.sleep(0.0002)
    return False


class Hold:
    """While one of these is armed, every call that gives the interpreter's
    lock up stops right after it has, until release(): a test can act while
    such a call runs without depending on how long the call takes. Needs the
    module built with the tests' hooks (the held_isolated fixture). PyDLL,
    not CDLL: the hook functions are called with the interpreter's lock held,
    as the module's own counters are read."""

    def __init__(self):
        self.hooks = ctypes.PyDLL(O.__file__)
        self.read, self.write = os.pipe()
        self.hooks.ocelot_hold_large_calls(self.read)

    def release(self):
        """Lets every held call go, and every later one run through."""
        if self.write is not None:
            self.hooks.ocelot_hold_large_calls(-1)
            os.close(self.write)   # a held call's read then sees the end
            self.write = None

    def waiting(self):
        """Threads now waiting for a busy object."""
        return self.hooks.ocelot_waiting_calls()


class HeldCall(threading.Thread):
    """A call on a thread of its own, held open (see Hold) until join()."""

    def __init__(self, call, args, hold):
        self.out, self.hold = {}, hold
        super().__init__(target=lambda: self.out.update(outcome=outcome(call, *args)))

    def join(self, timeout=None):
        self.hold.release()
        super().join(timeout)


def large_call_running(call, handle, buf, hold=None):
    """Starts call(handle, buf) on a thread of its own, held open once it has
    given the lock up, and returns once it is seen so; the thread, whose
    join() lets the call go, and a dict that gets the call's "outcome".

    Calls held at once share one Hold (pass the first one's worker.hold): the
    module has one hold, and a second Hold armed while the first call is
    between giving the lock up and reaching it would take that call too, so
    that letting the first go would not."""
    worker = HeldCall(call, (handle, buf), hold or Hold())
    worker.start()
    # The call holds buf from before it gives the lock up until it returns,
    # and the hold keeps it from returning: this loop ends unless it failed.
    while not buffer_held(buf, b"\0"):
        assert worker.is_alive(), f"the large call ended without being held: {worker.out}"
        time.sleep(0.0002)
    return worker, worker.out


def release_once_waiting(worker, waiters=1):
    """Lets worker's held call go, on a thread of its own, once `waiters`
    threads wait for a busy object: so a test's own call can be the one that
    waits, and is seen to wait before the call it waits for ends."""
    def release():
        while worker.hold.waiting() < waiters:
            time.sleep(0.0002)
        worker.hold.release()

    releaser = threading.Thread(target=release)
    releaser.start()
    return releaser


def run_threads(targets):
    threads = [threading.Thread(target=t) for t in targets]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


# ---- one object per thread: the calls replayed in one thread give the same outcomes ----

def _data(rng, size, kinds=("bytes", "bytearray", "memoryview", "str")):
    raw = rng.randbytes(size)
    kind = rng.choice(kinds)
    if kind == "bytearray":
        return bytearray(raw)
    if kind == "memoryview":
        return memoryview(raw)
    if kind == "str":
        # a str is taken as its UTF-8 form; some of it outside ASCII
        return raw.hex()[:size] if rng.random() < 0.5 else "\u00e9\u4e2d" * (size // 5) + "a"
    return raw


def _replayable(data):
    """A copy of the argument that the replay passes in its place."""
    if isinstance(data, (bytearray, memoryview)):
        return type(data)(bytes(data))
    return data


CIPHER_SIZES = [8, 64, 16 << 10, 72 << 10]
HASH_SIZES = [0, 5, 64, 12 << 10, 100 << 10]
MD2_SIZES = [0, 5, 64, 12 << 10]


def own_calls(rng, count):
    """A thread's plan: (object slot, class, op, arguments) steps, over an
    object of every class that it makes, uses and now and then deletes."""
    classes = [*BLOCK_CIPHERS, "RC4Cipher", "StreamCipher", "BlockCipher", *HASHES, "Hash"]
    plan = [(cls, cls, "new", (rng.choice([O.ECB, O.CBC, O.CFB]),)) for cls in classes]
    for _ in range(count):
        cls = rng.choice(classes + ["free"])
        if cls == "free":
            data = rng.randbytes(rng.choice([16, 40 << 10]))
            plan.append(("-", "free", rng.choice(["str2hex", "hex2str"]), (data,)))
        elif rng.random() < 0.05:
            plan.append((cls, cls, "renew", (rng.choice([O.ECB, O.CBC, O.CFB]),)))
        elif cls in BLOCK_CIPHERS or cls in ("RC4Cipher", "StreamCipher", "BlockCipher"):
            op = rng.choice(["encrypt", "decrypt", "encrypt", "decrypt", "getmode", "reinit"])
            if op == "reinit" and cls in ("RC4Cipher", "StreamCipher"):
                op = "getmode"
            if op in ("encrypt", "decrypt"):
                size = rng.choice(CIPHER_SIZES) + (rng.randrange(8) if cls == "RC4Cipher" else 0)
                args = (_data(rng, size, ("bytes", "bytearray", "memoryview")),)
            elif op == "reinit":
                args = (rng.randbytes(8),)
            else:
                args = ()
            plan.append((cls, cls, op, args))
        else:
            op = rng.choice(["update", "update", "update", "digest", "hexdigest", "getstate"])
            args = (_data(rng, rng.choice(MD2_SIZES if cls == "MD2Hash" else HASH_SIZES)),) if op == "update" else ()
            plan.append((cls, cls, op, args))
    return plan


def run_steps(steps, objects):
    """The outcomes of plan steps, on the objects (slot -> handle) of one plan."""
    outcomes = []
    for slot, cls, op, args in steps:
        if op in ("new", "renew"):
            if slot in objects:
                DELETE[cls](objects[slot])
            objects[slot] = new(cls, args[0])
            outcomes.append(("ok", None))
        elif cls == "free":
            arg = O.str2hex(args[0]) if op == "hex2str" else args[0]
            outcomes.append(outcome(getattr(O, op), arg))
        else:
            outcomes.append(outcome(fn(cls, op), objects[slot], *args))
    return outcomes


def delete_all(plan, objects):
    for slot, cls, _, _ in plan:
        if slot in objects:
            DELETE[cls](objects.pop(slot))


def replay(plan):
    """The plan's outcomes with its calls made in this thread alone."""
    objects = {}
    outcomes = run_steps([(s, c, o, tuple(_replayable(a) for a in args)) for s, c, o, args in plan], objects)
    delete_all(plan, objects)
    return outcomes


# ---- objects shared by every thread: the outcomes are those of some serial order ----

class SharedObject:
    """An object every thread calls, which one of them may delete part way:
    a call succeeds only if it began before the delete returned, and is
    refused (TypeError) only if the delete had begun."""

    def __init__(self, cls, victim):
        self.cls = cls
        self.handle = new(cls)
        self.victim = victim          # deleted by some thread part way through
        self.deleted = threading.Event()
        self.lock = threading.Lock()

    def outcome(self, op, *args):
        started_after_delete = self.deleted.is_set()
        result = outcome(fn(self.cls, op), self.handle, *args)
        if result[0] == "ok":
            assert not started_after_delete, f"{self.cls}: a call after the delete succeeded"
        else:
            assert result[:2] == ("error", "TypeError") and self.deleted.is_set(), result
        return result

    def delete(self):
        DELETE[self.cls](self.handle)
        self.deleted.set()


class SharedCipher(SharedObject):
    """A CBC block cipher (or RC4) that many threads encrypt and decrypt on.

    Every successful call is logged with its input and output. The order the
    calls ran in is read back from the data: each CBC call starts from the
    chain the call before it left (the last ciphertext block), and each RC4
    call from the keystream offset where the one before it stopped. The calls
    are then made once more, in that order, on a fresh object in one thread.
    """

    def __init__(self, cls, victim):
        super().__init__(cls, victim)
        self.log = []                 # (op, input, output) of the calls that succeeded

    def call(self, rng):
        op = rng.choice(["encrypt", "decrypt"])
        size = rng.choice([8, 64, 24 << 10, 64 << 10]) + (rng.randrange(8) if self.cls == "RC4Cipher" else 0)
        data = rng.randbytes(size)
        result = self.outcome(op, data)
        if result[0] == "ok":
            with self.lock:
                self.log.append((op, data, result[1]))

    def _order_rc4(self):
        total = sum(len(d) for _, d, _ in self.log)
        stream = O.RC4Cipher_encrypt(new("RC4Cipher"), bytes(total))
        order, offset, left = [], 0, list(self.log)
        while left:
            found = [c for c in left if bytes(a ^ b for a, b in zip(c[1][:16], c[2][:16])) ==
                     stream[offset: offset + min(16, len(c[1]))]]
            assert found, f"RC4: no call starts at keystream offset {offset}"
            order.append(found[0])
            left.remove(found[0])
            offset += len(found[0][1])
        return order

    def _order_cbc(self):
        ecb = new(self.cls, O.ECB)
        undo = fn(self.cls, "decrypt")

        def starting_chain(c):
            op, data, out = c
            cipher_block, plain_block = (out[:8], data[:8]) if op == "encrypt" else (data[:8], out[:8])
            return bytes(a ^ b for a, b in zip(undo(ecb, cipher_block), plain_block))

        starts = {}
        for c in self.log:
            starts.setdefault(starting_chain(c), []).append(c)
        order, chain = [], IV
        for _ in range(len(self.log)):
            following = starts.get(chain)
            assert following, f"{self.cls}: no call starts from chain {chain.hex()}"
            c = following.pop()
            order.append(c)
            chain = c[2][-8:] if c[0] == "encrypt" else c[1][-8:]
        DELETE[self.cls](ecb)
        return order

    def check(self):
        order = self._order_rc4() if self.cls == "RC4Cipher" else self._order_cbc()
        serial = new(self.cls)
        for op, data, out in order:
            assert fn(self.cls, op)(serial, data) == out, f"{self.cls}: replay differs"
        DELETE[self.cls](serial)
        if not self.victim:
            DELETE[self.cls](self.handle)
        return len(order)


class SharedHash(SharedObject):
    """A hash that many threads update. Every piece is a whole number of
    copies of one 64-byte pattern, so every order of the same updates hashes
    the same bytes: the digest must be that of the pattern repeated as often
    as the updates that succeeded put it in."""

    def __init__(self, cls, rng, victim):
        super().__init__(cls, victim)
        self.pattern = rng.randbytes(64)
        self.copies = 0

    def call(self, rng):
        copies = rng.choice([1, 3, 200] if self.cls == "MD2Hash" else [1, 3, 400, 1500])
        op = rng.choice(["update", "update", "update", "getstate"])
        result = self.outcome(op, *((self.pattern * copies,) if op == "update" else ()))
        if result[0] == "ok" and op == "update":
            with self.lock:
                self.copies += copies
        elif result[0] == "ok":
            # a state string taken between updates is one the class reads back
            fresh = new(self.cls)
            assert fn(self.cls, "setstate")(fresh, result[1]) is None
            DELETE[self.cls](fresh)

    def check(self):
        if self.victim:
            return self.copies
        serial = new(self.cls)
        fn(self.cls, "update")(serial, self.pattern * self.copies)
        want = fn(self.cls, "digest")(serial)
        got = fn(self.cls, "digest")(self.handle)
        assert got == want, f"{self.cls}: shared digest is not that of {self.copies} copies"
        DELETE[self.cls](serial)
        DELETE[self.cls](self.handle)
        return self.copies


def stress(seed, threads=8, own_steps=150, shared_steps=150):
    """Many threads on objects of their own and on shared ones, some of the
    shared ones deleted part way. Returns a summary line."""
    rng = random.Random(seed)
    shared = [SharedCipher(cls, victim=i % 2 == 1) for i, cls in enumerate([*BLOCK_CIPHERS, "RC4Cipher"])]
    shared += [SharedHash(cls, rng, victim=False) for cls in HASHES] + [SharedHash("MD5Hash", rng, victim=True)]
    plans = [own_calls(random.Random(rng.random()), own_steps) for _ in range(threads)]
    # who deletes each victim, and after how many of its steps
    deletes = {id(s): (rng.randrange(threads), rng.randrange(shared_steps)) for s in shared if s.victim}
    results = [[] for _ in range(threads)]
    failures = []

    def worker(t):
        def run():
            try:
                local = random.Random(rng.random() + t)
                plan, objects = plans[t], {}
                per_step = -(-len(plan) // shared_steps)
                for step in range(shared_steps):
                    for s in shared:
                        if deletes.get(id(s)) == (t, step):
                            s.delete()
                    local.choice(shared).call(local)
                    results[t] += run_steps(plan[step * per_step: (step + 1) * per_step], objects)
                delete_all(plan, objects)
            except BaseException as e:  # reported by the main thread
                failures.append(f"thread {t}: {e!r}")
        return run

    start = time.monotonic()
    run_threads([worker(t) for t in range(threads)])
    assert not failures, failures
    for t in range(threads):
        assert results[t] == replay(plans[t]), f"thread {t}: outcomes differ from the same calls in one thread"
    checked = [s.check() for s in shared]
    return f"seed {seed}: {threads} threads, {sum(checked)} shared units checked in {time.monotonic() - start:.1f} s"
