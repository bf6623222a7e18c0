"""Workloads for test_objects_threads.py, run in a child interpreter each.

Every function raises AssertionError when the threads' results are not what
the same calls give in one thread, so the child's exit status is the verdict.
"""
import hashlib
import os
import random
import sys
import threading
import time

import ocelot_crypto
from ocelot_crypto import ARC4, CAST, DES, DES3, DESX, IDEA, RC2, RC5, Blowfish

# Calls from 8 KiB on run without the GIL, smaller ones keep it; these sizes fall on both sides.
SMALL = (8, 64, 1016, 8184)
LARGE = (8192, 12296, 24576)
THREADS = 4

CIPHERS = {
    "Blowfish": (Blowfish, 16, {}),
    "CAST": (CAST, 16, {}),
    "DES": (DES, 8, {}),
    "DES3": (DES3, 16, {}),
    "DESX": (DESX, 24, {}),
    "IDEA": (IDEA, 16, {}),
    "RC2": (RC2, 16, {}),
    "RC5": (RC5, 16, {"rounds": 12}),
    "ARC4": (ARC4, 16, None),
}
HASHES = ("md2", "md4", "md5", "sha1", "ripemd160")


def cipher_makers(name):
    """(label, maker) for each mode of the named cipher; maker() gives a fresh object with fixed key and IV."""
    module, key_len, extra = CIPHERS[name]
    key = bytes(range(1, key_len + 1))
    if extra is None:
        return [("stream", lambda: module.new(key))]
    iv = bytes(range(100, 108))
    return [(label, lambda mode=mode: module.new(key, mode, iv, **extra))
            for label, mode in (("ECB", module.MODE_ECB), ("CBC", module.MODE_CBC), ("CFB", module.MODE_CFB))]


def in_threads(bodies):
    """Runs each body in a thread of its own, all started together; returns their results in order."""
    barrier = threading.Barrier(len(bodies))
    results = [None] * len(bodies)
    errors = []

    def run(i, body):
        barrier.wait()
        try:
            results[i] = body()
        except BaseException as e:   # noqa: B036 - reported from the main thread
            errors.append(e)

    threads = [threading.Thread(target=run, args=(i, b)) for i, b in enumerate(bodies)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]
    return results


def call_sizes(rng, count, unit):
    sizes = [rng.choice(SMALL + LARGE) for _ in range(count)]
    return [s - s % unit for s in sizes]


# ---- every thread with objects of its own ----

def separate_ciphers(name, seed=1):
    """Each thread encrypts and decrypts its own data on its own objects, in pieces on both sides of the threshold."""
    rng = random.Random(seed)
    for label, make in cipher_makers(name):
        plans = [[rng.randbytes(n) for n in call_sizes(rng, 12, 8)] for _ in range(THREADS)]

        def run(pieces):
            enc, dec = make(), make()
            out = []
            for piece in pieces:
                ct = enc.encrypt(piece)
                out.append((ct, dec.decrypt(ct), getattr(enc, "IV", None)))
            return out

        got = in_threads([lambda p=p: run(p) for p in plans])
        want = [run(p) for p in plans]
        assert got == want, f"{name} {label}: threads disagree with one thread"
        assert all(pt == piece for out, pieces in zip(got, plans) for (_, pt, _), piece in zip(out, pieces))


def separate_hashes(name, seed=2):
    """Each thread hashes its own data on its own object, reading digest, state and a copy after every piece."""
    rng = random.Random(seed)
    plans = [[rng.randbytes(n) for n in call_sizes(rng, 12, 1)] for _ in range(THREADS)]

    def run(pieces):
        h = ocelot_crypto.new(name, pieces[0])   # a large first piece is absorbed by the constructor
        out = []
        for piece in pieces[1:]:
            h.update(piece)
            out.append((h.digest(), h.hexdigest(), h.getstate(), h.copy().digest()))
        return out

    got = in_threads([lambda p=p: run(p) for p in plans])
    assert got == [run(p) for p in plans], f"{name}: threads disagree with one thread"
    assert got[0][-1][0] == ocelot_crypto.new(name, b"".join(plans[0])).digest()


def file_digests(directory):
    """hashlib.file_digest (3.11+) with these constructors, from several threads at once, files of 1 MiB and more."""
    rng = random.Random(3)
    paths = []
    for i in range(THREADS):
        path = os.path.join(directory, f"f{i}")
        with open(path, "wb") as f:
            f.write(rng.randbytes((1 << 20) + 1000 * i))
        paths.append(path)

    def run(path, name):
        with open(path, "rb") as f:
            return hashlib.file_digest(f, getattr(ocelot_crypto, name)).hexdigest()

    jobs = [(p, n) for p in paths for n in ("md5", "sha1", "ripemd160")]
    got = in_threads([lambda j=j: run(*j) for j in jobs])
    for (path, name), digest in zip(jobs, got):
        with open(path, "rb") as f:
            assert digest == ocelot_crypto.new(name, f.read()).hexdigest(), (path, name)
    md5s = [d for (p, n), d in zip(jobs, got) if n == "md5"]
    assert md5s == [hashlib.md5(open(p, "rb").read()).hexdigest() for p in paths]


# ---- all threads on one object ----
#
# Every piece is zeros. Then the bytes a chaining object turns out depend only
# on how many bytes went in before, not on how the calls split them, so each
# call's result must be one stretch of the one-thread stream, and the stretches
# must tile it exactly: two calls that ran over the same chaining state would
# start at the same place. A hash of zeros likewise may only ever show the
# digest of some prefix made of whole calls.

def shared_cipher(name, seed=4):
    rng = random.Random(seed)
    for label, make in cipher_makers(name):
        unit = 1 if label == "stream" else 8
        plans = [call_sizes(rng, 10, unit) for _ in range(THREADS)]
        total = sum(map(sum, plans))
        shared = make()
        initial_iv = getattr(shared, "IV", None)
        seen_ivs = []

        def encrypt_all(sizes):
            return [shared.encrypt(bytes(n)) for n in sizes]

        def watch_iv():
            for _ in range(200):
                seen_ivs.append(shared.IV)
                time.sleep(0)

        bodies = [lambda s=s: encrypt_all(s) for s in plans]
        if initial_iv is not None:
            bodies.append(watch_iv)
        results = [r for rs in in_threads(bodies)[:THREADS] for r in rs]
        stream = make().encrypt(bytes(total))
        if label == "ECB":   # no chaining: every call stands alone
            assert all(r == stream[:len(r)] for r in results), f"{name} ECB"
            assert set(seen_ivs) <= {initial_iv}
            continue
        offsets = sorted((stream.find(r), len(r)) for r in results if r)
        at = 0
        for offset, length in offsets:
            assert offset == at, f"{name} {label}: a call's result is not the next stretch of the stream"
            at += length
        assert at == total
        if initial_iv is not None:
            ends = {stream[o + n - 8:o + n] for o, n in offsets}
            assert set(seen_ivs) <= ends | {initial_iv}, f"{name} {label}: IV read mid-call"
            assert shared.IV == stream[-8:]


def shared_hash(name, seed=5):
    rng = random.Random(seed)
    # Two sizes, one each side of the threshold, so that the prefixes to allow stay few.
    plans = [[rng.choice((64, 65536)) for _ in range(10)] for _ in range(THREADS)]
    total = sum(map(sum, plans))
    # The lengths whole calls can add up to: every prefix a serial order can show.
    reachable = {0}
    for n in (n for sizes in plans for n in sizes):
        reachable |= {k + n for k in reachable}
    one = ocelot_crypto.new(name)
    allowed, done = {}, 0
    for k in sorted(reachable):
        one.update(bytes(k - done))
        done = k
        allowed[one.digest()] = k
    shared = ocelot_crypto.new(name)
    seen = []

    def update_all(sizes):
        for n in sizes:
            shared.update(bytes(n))

    def watch():
        for i in range(150):
            seen.append(shared.digest() if i % 3 == 0 else
                        shared.copy().digest() if i % 3 == 1 else
                        ocelot_crypto.from_state(name, shared.getstate()).digest())
            time.sleep(0)

    in_threads([lambda s=s: update_all(s) for s in plans] + [watch])
    assert all(d in allowed for d in seen), f"{name}: a digest read mid-call is no prefix of whole calls"
    assert shared.digest() == one.digest() and allowed[one.digest()] == total


# ---- a call that runs while another thread closes or resizes ----

def long_call_size(call, seconds=0.02):
    """Bytes that call(data) takes about this long for here: long enough for another thread to come in."""
    probe = 256 << 10
    start = time.perf_counter()
    call(bytes(probe))
    per_probe = time.perf_counter() - start
    return min(64, max(1, round(seconds / per_probe))) * probe


def close_during_call(name, trials=4):
    """close() from another thread while a large encrypt runs: the call ends with the right bytes
    (close waits for it) or is refused as closed (close came first), and the object ends closed."""
    make = cipher_makers(name)[-1][1]   # CFB where there is a choice: any length will do
    size = long_call_size(lambda data: make().encrypt(data))
    want = make().encrypt(bytes(size))
    finished_first = 0
    for _ in range(trials):
        c = make()
        data = bytes(size)
        started = threading.Event()
        outcome = {}

        def run():
            started.set()
            try:
                outcome["result"] = c.encrypt(data)
            except ValueError as e:
                outcome["error"] = str(e)

        t = threading.Thread(target=run)
        t.start()
        started.wait()
        time.sleep(0.002)
        c.close()
        t.join()
        if "result" in outcome:
            assert outcome["result"] == want, f"{name}: a call closed under it gave wrong bytes"
            finished_first += 1
        else:
            assert "closed" in outcome["error"], outcome
        try:
            c.encrypt(bytes(8))
        except ValueError:
            pass
        else:
            raise AssertionError("encrypt after close()")
    assert finished_first, f"{name}: close() never came while the call ran"
    print(finished_first)


def resize_during_call(what, size=8 << 20):
    """A bytearray being read by a large call cannot be resized: BufferError, and the call's result is right."""
    data = bytearray(random.Random(6).randbytes(size))
    if what == "update":
        obj = ocelot_crypto.md5()
        call, check = obj.update, hashlib.md5(data).digest()
    else:
        obj = Blowfish.new(b"k" * 16, Blowfish.MODE_CBC, bytes(8))
        call, check = obj.encrypt, Blowfish.new(b"k" * 16, Blowfish.MODE_CBC, bytes(8)).encrypt(bytes(data))
    started = threading.Event()
    outcome = {}

    def run():
        started.set()
        outcome["result"] = call(data)

    t = threading.Thread(target=run)
    t.start()
    started.wait()
    refused = 0
    while t.is_alive():
        try:
            data.append(0)   # a resize; undone at once if the call had not taken the buffer yet
        except BufferError:
            refused += 1
        else:
            data.pop()
        time.sleep(0)
    t.join()
    result = outcome["result"] if what != "update" else obj.digest()
    assert result == check, f"{what}: the call read moved or changed bytes"
    assert refused, "the bytearray was never resized while the call ran"
    print(refused)


def fork_during_call(what, trials=3):
    """A child forked while another thread runs a large call on an object: the thread is not copied,
    so in the child that object is refused at once rather than waited for; other objects work there;
    the parent's call ends with the right bytes."""
    if what == "update":
        make, call_of, check_of = ocelot_crypto.md5, (lambda o: o.update), (lambda o: o.hexdigest())
    else:
        make = cipher_makers("Blowfish")[-1][1]
        call_of, check_of = (lambda o: o.encrypt), (lambda o: o.encrypt(bytes(8)))
    size = long_call_size(lambda d: call_of(make())(d), seconds=0.3)
    data = bytes(size)
    for _ in range(trials):
        obj = make()
        started = threading.Event()
        t = threading.Thread(target=lambda: (started.set(), call_of(obj)(data)))
        t.start()
        started.wait()
        time.sleep(0.01)
        if not t.is_alive():
            t.join()
            continue
        pid = os.fork()
        if pid == 0:   # the child: only this thread exists here
            try:
                check_of(obj)
                code = 3
            except ValueError as e:
                code = 0 if "forked" in str(e) else 4
            if code == 0:
                other = make()
                call_of(other)(data[:1 << 16])
                check_of(other)
            os._exit(code)
        deadline = time.monotonic() + 30
        while True:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                break
            if time.monotonic() > deadline:
                os.kill(pid, 9)
                os.waitpid(pid, 0)
                raise AssertionError("the child waited for a call that never ends there")
            time.sleep(0.01)
        t.join()
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
        fresh = make()
        call_of(fresh)(data)
        assert check_of(obj) == check_of(fresh), "the parent's call was disturbed"
        print("forked during the call")
        return
    raise AssertionError("the call always ended before the fork")


if __name__ == "__main__":
    globals()[sys.argv[1]](*sys.argv[2:])
