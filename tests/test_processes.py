"""Interpreters and processes: isolated subinterpreters are refused cleanly,
a forked child works on its own copies of the objects whatever the parent's
other threads were doing, and an interpreter that ends while a thread is in a
call exits cleanly."""
import concurrent.futures
import os
import subprocess
import sys

import pytest

# Run in a fresh interpreter; each subinterpreter reports through a pipe.
SUBINTERPRETERS = r'''
import os
try:
    import _xxsubinterpreters as interpreters        # 3.12
    create = lambda isolated: interpreters.create(isolated=isolated)
    run = interpreters.run_string
except ImportError:
    import _interpreters as interpreters             # 3.13 and later
    create = lambda isolated: interpreters.create("isolated" if isolated else "legacy")
    run = interpreters.exec
CODE = """
import os
try:
    import Ocelot
    answer = "imported " + Ocelot.MD5Hash_hexdigest(Ocelot.new_MD5Hash(b"abc")).decode()
except ImportError as e:
    answer = "ImportError: " + str(e)
os.write(WRITE, (answer + "\\n").encode())
"""
read, write = os.pipe()
for isolated in (True, False):
    sub = create(isolated)
    run(sub, CODE.replace("WRITE", str(write)))
    interpreters.destroy(sub)
os.close(write)
lines = os.read(read, 4096).decode().splitlines()
assert lines == ["ImportError: module Ocelot does not support loading in subinterpreters",
                 "imported 900150983cd24fb0d6963f7d28e17f72"], lines
'''


@pytest.mark.skipif(sys.version_info < (3, 12), reason="isolated subinterpreters exist from 3.12")
def test_isolated_subinterpreter_gets_a_clean_import_error(isolated):
    isolated(SUBINTERPRETERS)


def test_forked_child_works_on_its_own_copies(isolated):
    isolated("""
        import os
        h = Ocelot.new_MD5Hash(b"ab")
        pid = os.fork()
        if pid == 0:
            ok = Ocelot.MD5Hash_update(h, b"c") is None and \\
                 Ocelot.MD5Hash_hexdigest(h) == b"900150983cd24fb0d6963f7d28e17f72"
            Ocelot.delete_Hash(h)
            os._exit(0 if ok else 1)
        _, status = os.waitpid(pid, 0)
        assert os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, status
        # the child's update and delete were on its copy
        assert Ocelot.MD5Hash_hexdigest(h) == b"187ef4436122d1cc2f40dc2b92f0eba0"
        Ocelot.delete_Hash(h)
    """)


# ---- the end of a process ---------------------------------------------------------------------

# A daemon thread keeps making a large call that runs without the
# interpreter's lock; once it is seen inside one (its input is exported), the
# main thread returns and the interpreter finalizes under it. Up to 3.13 the
# interpreter ends such a thread with pthread_exit as it takes the lock back;
# nothing of the module may turn that into an abort. WAITER adds a second
# daemon thread waiting for the busy object, so that one is ended too.
EXIT_WITH_A_THREAD_IN_A_CALL = r'''
import sys, threading, time
import Ocelot, ocelot_crypto
kind, waiter = sys.argv[1], sys.argv[2] == "waiter"
# a call that ends within the interpreter's finalization (a few milliseconds)
buf = bytearray(1 << 20)
key = bytes(range(16))
if kind == "flat-md5":
    h = Ocelot.new_MD5Hash(b"")
    call = lambda: Ocelot.MD5Hash_update(h, buf)
elif kind == "flat-blowfish":
    h = Ocelot.new_BlowfishCipher(key, Ocelot.CBC, bytes(8))
    call = lambda: Ocelot.BlowfishCipher_encrypt(h, buf)
elif kind == "flat-str2hex":
    call = lambda: Ocelot.str2hex(buf)
elif kind == "objects-md5":
    h = ocelot_crypto.md5()
    call = lambda: h.update(buf)
else:
    h = ocelot_crypto.ARC4.new(key)
    call = lambda: h.encrypt(buf)
def loop():
    while True:
        call()
threading.Thread(target=loop, daemon=True).start()
if waiter and kind != "flat-str2hex":
    threading.Thread(target=loop, daemon=True).start()
def in_a_call():
    try:
        buf.extend(b"\0")
    except BufferError:
        return True
    del buf[-1:]
    return False
deadline = time.monotonic() + 30
while not in_a_call():
    assert time.monotonic() < deadline, "the call was never seen running"
    time.sleep(0.0005)
'''


@pytest.mark.timeout(300)
@pytest.mark.parametrize("kind, waiter", [
    ("flat-md5", ""), ("flat-md5", "waiter"), ("flat-blowfish", ""), ("flat-str2hex", ""),
    ("objects-md5", ""), ("objects-md5", "waiter"), ("objects-arc4", "waiter"),
])
def test_exit_with_a_daemon_thread_inside_a_call(kind, waiter):
    # 30 interpreters end under a thread in the call: each must exit 0, with
    # nothing on stderr (an abort prints "terminate called ..." and exits 134).
    def one(_):
        return subprocess.run([sys.executable, "-c", EXIT_WITH_A_THREAD_IN_A_CALL, kind, waiter or "alone"],
                              capture_output=True, text=True, timeout=60)

    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        runs = list(pool.map(one, range(30)))
    bad = [(p.returncode, p.stderr.strip()[-300:]) for p in runs if p.returncode != 0 or p.stderr.strip()]
    assert not bad, f"{len(bad)} of 30 exits went wrong, e.g. {bad[0]}"


# ---- a fork beside threads in calls -------------------------------------------------------------

# Six threads make large calls (which run without the interpreter's lock) on
# objects they share, so that most of the time some are in a call and others
# wait for it; the main thread forks again and again meanwhile. Each child
# uses every object with a large call under an alarm: an object no thread was
# about to call, in or leaving at the fork must work; one that a thread was
# in a call on may also be refused, with the documented error; a child that
# hangs is ended by its alarm and counted. IN_USE[i] counts the threads
# between deciding to call object i and that call's return: read at the fork
# (which holds the interpreter's lock), zero means no call on i was running.
FORK_BESIDE_THREADS = r'''
import os, random, signal, sys, threading, warnings
import Ocelot, ocelot_crypto
warnings.simplefilter("ignore", DeprecationWarning)   # fork with threads, from 3.12
forks = int(sys.argv[1])
data = bytes(range(256)) * 256   # 64 KiB: large enough to give the lock up
key = bytes(range(16))
flat_md5, flat_rc4 = Ocelot.new_MD5Hash(b""), Ocelot.new_RC4Cipher(key, 1)
md5, arc4 = ocelot_crypto.md5(), ocelot_crypto.ARC4.new(key)
blowfish = ocelot_crypto.Blowfish.new(key, ocelot_crypto.Blowfish.MODE_CBC, bytes(8))
CALLS = [
    lambda: Ocelot.MD5Hash_update(flat_md5, data),
    lambda: Ocelot.RC4Cipher_encrypt(flat_rc4, data),
    lambda: md5.update(data),
    lambda: arc4.encrypt(data),
    lambda: blowfish.encrypt(data),
]
IN_USE = [0] * len(CALLS)
stop = False

def work(seed):
    rng = random.Random(seed)
    while not stop:
        i = rng.randrange(len(CALLS))
        IN_USE[i] += 1
        try:
            CALLS[i]()
        finally:
            IN_USE[i] -= 1

threads = [threading.Thread(target=work, args=(n,)) for n in range(6)]
for t in threads:
    t.start()

def refusal(e):
    return (isinstance(e, TypeError) and str(e).startswith("Type error in argument 1 of ")) or \
           (isinstance(e, ValueError) and "in the middle of a call" in str(e))

hung = wrong = 0
try:
    for _ in range(forks):
        idle = [n == 0 for n in IN_USE]
        pid = os.fork()
        if pid == 0:
            signal.signal(signal.SIGALRM, signal.SIG_DFL)
            signal.alarm(10)
            status = 0
            for i, call in enumerate(CALLS):
                try:
                    call()
                except Exception as e:
                    if idle[i] or not refusal(e):
                        os.write(2, f"object {i} (idle at the fork: {idle[i]}): {type(e).__name__}: {e}\n".encode())
                        status = 1
            os._exit(status)
        _, status = os.waitpid(pid, 0)
        if os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGALRM:
            hung += 1
        elif not (os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0):
            wrong += 1
finally:
    stop = True
    for t in threads:
        t.join()
print(f"{forks} forks: {hung} children hung, {wrong} went wrong")
assert hung == 0 and wrong == 0
'''


@pytest.mark.timeout(600)
def test_fork_beside_threads_in_calls_and_waiting(isolated):
    # The hang shows when threads outnumber the cores; CI's machine has two.
    forks = int(os.environ.get("OCELOT_FORK_STRESS_FORKS", "1500"))
    proc = subprocess.run([sys.executable, "-c", FORK_BESIDE_THREADS, str(forks)],
                          capture_output=True, text=True, timeout=580)
    assert proc.returncode == 0, f"exit {proc.returncode}\n{proc.stdout}\n{proc.stderr[-2000:]}"
