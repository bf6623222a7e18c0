"""ocelot_crypto's objects from several threads at once.

Large calls run with the GIL handed back, so every workload here runs in a
child interpreter (tests/threaded_objects.py): a fault in the locking could
corrupt memory, and must fail one test rather than end the run.
"""
import hashlib
import os
import subprocess
import sys

import pytest

import class_table

HERE = os.path.dirname(os.path.abspath(__file__))
# Every cipher module and hash of ocelot_crypto._native's class table.
CIPHERS = [c.module for c in class_table.OBJECT_CLASSES if c.is_cipher]
HASHES = [c.name for c in class_table.OBJECT_CLASSES if not c.is_cipher]


def workload(*args, shows="the workload"):
    proc = subprocess.run([sys.executable, os.path.join(HERE, "threaded_objects.py"), *map(str, args)],
                          capture_output=True, text=True, timeout=100, env=os.environ.copy())
    assert proc.returncode == 0, \
        f"{shows}: exit {proc.returncode}\nstdout:\n{proc.stdout}\nstderr:\n{proc.stderr}"
    return proc.stdout


# Each workload of tests/threaded_objects.py, what it shows, and what it runs on.
CALLS = ["update", "encrypt"]
WORKLOADS = [
    ("separate_ciphers", "ciphers on separate objects match one thread", CIPHERS),
    ("separate_hashes", "hashes on separate objects match one thread", HASHES),
    ("shared_cipher", "a shared cipher gives some serial order", CIPHERS),
    ("shared_hash", "a shared hash gives some serial order", HASHES),
    ("close_during_call", "close during a call on another thread", CIPHERS),
    ("resize_during_call", "a bytearray being read cannot be resized", CALLS),
    ("fork_during_call", "a fork during a call leaves the child a refused object", CALLS),
]


@pytest.mark.timeout(120)
@pytest.mark.parametrize("workload_name, shows, target", [
    pytest.param(workload_name, shows, target, id=f"{workload_name}-{target}")
    for workload_name, shows, targets in WORKLOADS for target in targets])
def test_workload(workload_name, shows, target):
    workload(workload_name, target, shows=f"{shows} ({target})")


@pytest.mark.timeout(120)
@pytest.mark.skipif(not hasattr(hashlib, "file_digest"), reason="hashlib.file_digest is new in 3.11")
def test_file_digest_from_several_threads(tmp_path):
    workload("file_digests", tmp_path, shows="file_digest from several threads")
