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

HERE = os.path.dirname(os.path.abspath(__file__))
CIPHERS = ["Blowfish", "CAST", "DES", "DES3", "IDEA", "RC2", "RC5", "ARC4"]
HASHES = ["md2", "md5", "sha1", "ripemd160"]


def workload(*args):
    proc = subprocess.run([sys.executable, os.path.join(HERE, "threaded_objects.py"), *map(str, args)],
                          capture_output=True, text=True, timeout=100, env=os.environ.copy())
    assert proc.returncode == 0, f"exit {proc.returncode}\nstdout:\n{proc.stdout}\nstderr:\n{proc.stderr}"
    return proc.stdout


@pytest.mark.timeout(120)
@pytest.mark.parametrize("name", CIPHERS)
def test_ciphers_on_separate_objects_match_one_thread(name):
    workload("separate_ciphers", name)


@pytest.mark.timeout(120)
@pytest.mark.parametrize("name", HASHES)
def test_hashes_on_separate_objects_match_one_thread(name):
    workload("separate_hashes", name)


@pytest.mark.timeout(120)
@pytest.mark.parametrize("name", CIPHERS)
def test_a_shared_cipher_gives_some_serial_order(name):
    workload("shared_cipher", name)


@pytest.mark.timeout(120)
@pytest.mark.parametrize("name", HASHES)
def test_a_shared_hash_gives_some_serial_order(name):
    workload("shared_hash", name)


@pytest.mark.timeout(120)
@pytest.mark.parametrize("name", CIPHERS)
def test_close_during_a_call_on_another_thread(name):
    workload("close_during_call", name)


@pytest.mark.timeout(120)
@pytest.mark.parametrize("what", ["update", "encrypt"])
def test_a_bytearray_being_read_cannot_be_resized(what):
    workload("resize_during_call", what)


@pytest.mark.timeout(120)
@pytest.mark.skipif(not hasattr(hashlib, "file_digest"), reason="hashlib.file_digest is new in 3.11")
def test_file_digest_from_several_threads(tmp_path):
    workload("file_digests", tmp_path)


@pytest.mark.timeout(120)
@pytest.mark.parametrize("what", ["update", "encrypt"])
def test_a_fork_during_a_call_leaves_the_child_a_refused_object(what):
    workload("fork_during_call", what)
