"""Threads: large calls give the interpreter's lock up; calls on one object
run one after another; a delete never frees an object under a running call.

Everything runs in a child interpreter (a fault here could corrupt memory or
hang the process); tests/threaded_calls.py holds the code they share. Whether
a call is running without the lock is seen from outside without timing: its
bytearray input stays exported for the whole call, so resizing it from
another thread raises BufferError exactly while the call runs, which another
thread can only see if the call gave the lock up. A test that must act while
a call runs holds the call open (threaded_calls.Hold, through the hooks of a
build made for the tests) until it has acted, so how long the call would
take, on however busy a machine, does not matter.
"""

import os
import random

import pytest

TESTS = os.path.dirname(os.path.abspath(__file__))
PRELUDE = f"import sys, threading\nsys.path.insert(0, {TESTS!r})\nimport threaded_calls as tc\n"

BLOCK_CIPHERS = ["RC2Cipher", "BlowfishCipher", "CASTCipher", "IDEACipher", "DESCipher", "DES3Cipher", "RC5Cipher"]
HASHES = ["MD2Hash", "MD5Hash", "SHAHash", "RIPEMDHash"]
# every operation that gives the lock up on a large input
LARGE_OPERATIONS = ([(cls, op) for cls in [*BLOCK_CIPHERS, "RC4Cipher"] for op in ("encrypt", "decrypt")]
                    + [(cls, "update") for cls in HASHES] + [("free", "str2hex"), ("free", "hex2str")])


def size_for(cls):
    """Bytes that keep a call busy for tens of milliseconds."""
    return {"MD2Hash": 512 << 10, "MD5Hash": 16 << 20, "SHAHash": 16 << 20, "RIPEMDHash": 8 << 20,
            "RC4Cipher": 8 << 20, "free": 16 << 20}.get(cls, 4 << 20)


@pytest.mark.timeout(120)
@pytest.mark.parametrize("cls, op", LARGE_OPERATIONS, ids=lambda v: v)
def test_large_call_gives_the_lock_up_and_holds_its_input(held_isolated, cls, op):
    # One thread makes the call again and again, the other tries to resize its
    # input meanwhile: it must get BufferError while a call runs, and every
    # call must give the result for the input as it was when the call began.
    held_isolated(PRELUDE + f"""
cls, op, size = {cls!r}, {op!r}, {size_for(cls) // 4}
filler = b"0" if op == "hex2str" else b"\\0"
buf = bytearray(filler * size)
stop, results = threading.Event(), []

def call(data):
    if cls == "free":
        return getattr(tc.O, op)(data)
    h = tc.new(cls)
    result = tc.fn(cls, op)(h, data)
    if op == "update":
        result = tc.fn(cls, "digest")(h)
    tc.DELETE[cls](h)
    return result

def work():
    while not stop.is_set() and len(results) < 400:
        results.append(call(buf))

hold = tc.Hold()
worker = threading.Thread(target=work)
worker.start()
held = tc.wait_until_held(buf, filler, worker)
stop.set()
hold.release()
worker.join()
assert held, "no call was seen running with the lock given up and its input held"
assert not tc.buffer_held(buf, filler), "the input stayed exported after the calls"
# the probe may have grown the input by eight bytes just as a call began
possible = {{call(bytes(filler * n)) for n in (size, size + 8)}}
bad = [r for r in results if r not in possible]
assert not bad, f"{{len(bad)}} of {{len(results)}} results are not those of the input"
""")


@pytest.mark.timeout(120)
@pytest.mark.parametrize("cls, op", [(c, o) for c, o in LARGE_OPERATIONS if c != "free"], ids=lambda v: v)
def test_delete_during_a_large_call(held_isolated, cls, op):
    # The delete returns while the call still runs, the handle is refused from
    # then on, and the call finishes with the right result; the object is
    # freed by the call when it ends (the sanitizer build sees any later touch).
    held_isolated(PRELUDE + f"""
cls, op, size = {cls!r}, {op!r}, {size_for(cls)}
buf = bytearray(size)
h = tc.new(cls)
worker, out = tc.large_call_running(tc.fn(cls, op), h, buf)
tc.DELETE[cls](h)
refused = tc.outcome(tc.fn(cls, "digest" if op == "update" else "getmode"), h)
still_running = tc.buffer_held(buf, b"\\0")
worker.join()
assert refused[:2] == ("error", "TypeError"), refused
assert still_running, "the call had ended before the delete returned"
ref = tc.new(cls)
expected = tc.outcome(tc.fn(cls, op), ref, bytes(buf))
assert out["outcome"] == expected, "the call interrupted by the delete gave another result"
assert tc.outcome(tc.fn(cls, "digest" if op == "update" else "getmode"), h)[:2] == ("error", "TypeError")
tc.DELETE[cls](ref)
""")


# (class, the call another thread makes while a large call runs on its object,
#  and how to read the object's state afterwards)
WAITING_CALLS = [
    ("BlowfishCipher", "encrypt", "bytes(8)"),
    ("BlowfishCipher", "decrypt", "bytes(4 << 20)"),
    ("BlowfishCipher", "reinit", "bytes(range(8))"),
    ("BlowfishCipher", "getmode", None),
    ("RC4Cipher", "decrypt", "b'abc'"),
    ("MD5Hash", "update", "bytes(16 << 20)"),
    ("MD5Hash", "getstate", None),
    ("MD5Hash", "setstate", "tc.fn('MD5Hash', 'getstate')(tc.new('MD5Hash'))"),
    ("MD2Hash", "digest", None),
    ("SHAHash", "hexdigest", None),
]


@pytest.mark.timeout(120)
@pytest.mark.parametrize("cls, op, arg", WAITING_CALLS, ids=lambda v: str(v)[:12])
def test_call_on_a_busy_object_waits_for_it(held_isolated, cls, op, arg):
    # The second call waits, with the lock given up (else neither thread could
    # go on), until the large call is done, and both give what they give made
    # one after the other; an encrypt after both shows the state they left.
    big_op = "update" if cls.endswith("Hash") else "encrypt"
    held_isolated(PRELUDE + f"""
cls, op, big_op, size = {cls!r}, {op!r}, {big_op!r}, {size_for(cls)}
args = () if {arg!r} is None else ({arg},)
buf = bytearray(size)
h = tc.new(cls)
worker, out = tc.large_call_running(tc.fn(cls, big_op), h, buf)
releaser = tc.release_once_waiting(worker)   # once this thread's call below waits
second = tc.outcome(tc.fn(cls, op), h, *args)
big_done = not tc.buffer_held(buf, b"\\0")
releaser.join()
worker.join()
assert big_done, "the second call returned while the large one still ran"
after = tc.outcome(tc.fn(cls, "digest" if big_op == "update" else "encrypt"), h, *(() if big_op == "update" else (bytes(8),)))
serial = tc.new(cls)
want_big = tc.outcome(tc.fn(cls, big_op), serial, bytes(buf))
want_second = tc.outcome(tc.fn(cls, op), serial, *args)
want_after = tc.outcome(tc.fn(cls, "digest" if big_op == "update" else "encrypt"), serial, *(() if big_op == "update" else (bytes(8),)))
assert (out["outcome"], second, after) == (want_big, want_second, want_after)
tc.DELETE[cls](h)
tc.DELETE[cls](serial)
""")


@pytest.mark.timeout(120)
def test_object_deleted_while_calls_wait_for_it(held_isolated):
    # Threads waiting for a busy object that is deleted meanwhile wake up to
    # find its handle refused; the large call still ends right.
    held_isolated(PRELUDE + """
buf = bytearray(8 << 20)
h = tc.new("BlowfishCipher")
worker, out = tc.large_call_running(tc.O.BlowfishCipher_encrypt, h, buf)
waiters = [threading.Thread(target=lambda i=i: out.update({i: tc.outcome(tc.O.BlowfishCipher_encrypt, h, bytes(8))}))
           for i in range(4)]
for w in waiters:
    w.start()
while worker.hold.waiting() < len(waiters):
    tc.time.sleep(0.0002)
tc.O.delete_StreamCipher(h)
for w in [worker, *waiters]:
    w.join()
assert all(out[i][:2] == ("error", "TypeError") for i in range(4)), out
assert out["outcome"] == ("ok", tc.O.BlowfishCipher_encrypt(tc.new("BlowfishCipher"), bytes(buf)))
""")


@pytest.mark.timeout(120)
def test_fork_during_large_calls_refuses_the_objects_everywhere_in_the_child(held_isolated):
    # Two calls run at the fork, on an object that stays and on one deleted
    # during its call. In a child the first is refused, as a deleted object's
    # handle is, by whichever use meets it first: a small update through the
    # short path (its handle used just before), a delete, the general path;
    # and stays refused. The second's handle is refused and nothing frees it
    # there. In the parent both calls end right, the deleted object freed by
    # its call.
    held_isolated(PRELUDE + """
import os, warnings, hashlib
warnings.simplefilter("ignore", DeprecationWarning)   # fork with threads running
buf, other_buf = bytearray(16 << 20), bytearray(16 << 20)
busy, deleted, idle = tc.new("MD5Hash"), tc.new("MD5Hash"), tc.new("MD5Hash")
tc.O.MD5Hash_update(busy, b"ab")   # remembered as accepted, for the short path
worker, out = tc.large_call_running(tc.O.MD5Hash_update, busy, buf)
other, other_out = tc.large_call_running(tc.O.MD5Hash_update, deleted, other_buf, worker.hold)
tc.O.delete_Hash(deleted)
uses = [(tc.O.MD5Hash_update, busy, b"c"), (tc.O.delete_Hash, busy), (tc.O.MD5Hash_update, busy, bytearray(3)),
        (tc.O.MD5Hash_digest, busy), (tc.O.MD5Hash_digest, deleted), (tc.O.delete_Hash, deleted)]
statuses = []
for first in range(3):
    pid = os.fork()
    if pid == 0:
        seen = [tc.outcome(*use) for use in [uses[first], *uses]]
        refused = all(s[:2] == ("error", "TypeError") and s[2].startswith("Type error in argument 1 of ")
                      for s in seen)
        works = tc.O.MD5Hash_update(idle, b"abc") is None and \\
            tc.O.MD5Hash_hexdigest(idle) == b"900150983cd24fb0d6963f7d28e17f72" and tc.O.delete_Hash(idle) is None
        os._exit(0 if refused and works else 1)
    statuses.append(os.waitpid(pid, 0)[1])
worker.join()
other.join()
assert all(os.WIFEXITED(s) and os.WEXITSTATUS(s) == 0 for s in statuses), statuses
assert out["outcome"] == other_out["outcome"] == ("ok", None)
assert tc.O.MD5Hash_digest(busy) == hashlib.md5(b"ab" + bytes(buf)).digest()
assert tc.outcome(tc.O.MD5Hash_digest, deleted)[:2] == ("error", "TypeError")
tc.O.delete_Hash(busy)
""")


@pytest.mark.timeout(180)
def test_stress_shared_and_own_objects_of_every_class(isolated):
    # Eight threads, each on objects of every class of its own and on shared
    # ones, some shared ones deleted part way: each thread's outcomes equal
    # the same calls made in one thread, and each shared object's the calls
    # that succeeded on it made in an order read back from their results.
    seeds = [random.randrange(1 << 30) for _ in range(3)]
    out = isolated(PRELUDE + f"""
for seed in {seeds!r}:
    print(tc.stress(seed))
""")
    assert out.count("shared units checked") == len(seeds), out


@pytest.mark.timeout(120)
def test_fork_during_a_large_call(held_isolated):
    # The child has no thread to finish the call: the object it was making is
    # refused there (its copy is half worked on) instead of making every call
    # on it wait for ever; other objects work. The parent's call ends right.
    held_isolated(PRELUDE + """
import os, warnings
warnings.simplefilter("ignore", DeprecationWarning)   # fork with threads running
buf = bytearray(16 << 20)
busy, idle = tc.new("MD5Hash"), tc.new("MD5Hash")
worker, out = tc.large_call_running(tc.O.MD5Hash_update, busy, buf)
pid = os.fork()
if pid == 0:
    refused = tc.outcome(tc.O.MD5Hash_digest, busy)[:2] == ("error", "TypeError")
    works = tc.O.MD5Hash_update(idle, b"abc") is None and \\
        tc.O.MD5Hash_hexdigest(idle) == b"900150983cd24fb0d6963f7d28e17f72"
    os._exit(0 if refused and works else 1)
worker.join()
_, status = os.waitpid(pid, 0)
assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
assert out["outcome"] == ("ok", None)
import hashlib
assert tc.O.MD5Hash_digest(busy) == hashlib.md5(bytes(buf)).digest()
""")
