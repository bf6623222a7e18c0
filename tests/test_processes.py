"""Interpreters and processes: isolated subinterpreters are refused cleanly,
and a forked child works on its own copies of the objects."""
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
