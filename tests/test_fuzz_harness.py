"""fuzz/harness.py held to the class tables it reads through tools/class_table.py:
the classes it draws from are the flat module's, every class it names by hand
is one of them, and the digests it checks against hashlib are the same
algorithm. The harness is imported with a stand-in for atheris, which only
its fuzzing loop needs, so this runs where atheris is not installed."""
import ast
import pathlib
import re
import subprocess
import sys
import textwrap

import class_table

ROOT = pathlib.Path(__file__).resolve().parent.parent
HARNESS = ROOT / "fuzz" / "harness.py"


def test_every_class_the_harness_names_is_in_the_table():
    names = {node.value for node in ast.walk(ast.parse(HARNESS.read_text()))
             if isinstance(node, ast.Constant) and isinstance(node.value, str)
             and re.fullmatch(r"[A-Z][A-Za-z0-9]*(Cipher|Hash)", node.value)}
    assert names, "the harness names no class at all: the pattern no longer finds them"
    assert names <= set(class_table.BY_NAME), sorted(names - set(class_table.BY_NAME))


def test_the_harness_lists_are_the_tables():
    code = textwrap.dedent(f"""
        import hashlib, sys, types
        sys.modules["atheris"] = types.ModuleType("atheris")
        sys.path[:0] = [{str(ROOT / "fuzz")!r}, {str(ROOT / "tools")!r}]
        import Ocelot
        import class_table
        import harness   # refuses to load where the module's functions are not the table's

        flat = {{c.name for c in class_table.CLASSES}}
        assert set(harness.CLASSES) == flat, set(harness.CLASSES) ^ flat
        for table in (harness.KEY_LENGTH, harness.HASHLIB_NAME, harness.STATE_LENGTH, harness.NEW_PARAMETERS):
            assert set(table) <= flat, set(table) - flat
        hashes = {{c.name for c in class_table.CLASSES if c.family == "hash" and c.parent}}
        assert set(harness.HASHLIB_NAME) == hashes, set(harness.HASHLIB_NAME) ^ hashes
        assert harness.KEYSTREAM == {{"RC4Cipher"}}, harness.KEYSTREAM
        data = bytes(range(256)) * 3
        checked = 0
        for cls, name in harness.REFERENCE.items():
            if name is None:
                continue
            handle = getattr(Ocelot, "new_" + cls)(data)
            try:
                assert getattr(Ocelot, cls + "_digest")(handle) == hashlib.new(name, data).digest(), cls
            finally:
                Ocelot.delete_Hash(handle)
            checked += 1
        assert checked >= 2, harness.REFERENCE   # MD5 and SHA-1 at least, which every hashlib has
        print("harness tables ok")
    """)
    proc = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    assert "harness tables ok" in proc.stdout
