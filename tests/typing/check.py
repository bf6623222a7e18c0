"""The installed type stubs, checked three ways (run by `make typecheck`):

1. mypy's stubtest finds the stubs and the modules (Ocelot, ocelot_crypto) in agreement;
2. mypy and 3. pyright accept examples/demo.py, and in misspelled.py report
   exactly the lines marked "# error" and no other.

Run with the interpreter of the environment Ocelot is installed in."""
import json
import pathlib
import re
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
GOOD = HERE.parent.parent / "examples" / "demo.py"
BAD = HERE / "misspelled.py"


def marked_lines(path):
    return {n for n, line in enumerate(path.read_text().splitlines(), 1) if "# error" in line}


def run(cmd, cwd):
    print("$", " ".join(str(c) for c in cmd), flush=True)
    return subprocess.run(cmd, cwd=cwd, capture_output=True, text=True, timeout=600)


def compare(checker, reported, proc):
    """reported: {(file name, line)}. True when it is exactly the marked lines of misspelled.py."""
    expected = {(BAD.name, n) for n in marked_lines(BAD)}
    if reported == expected and proc.returncode != 0:
        print(f"{checker}: reported exactly the {len(expected)} marked lines, and nothing in {GOOD.name}")
        return True
    print(f"{checker}: expected errors at {sorted(expected)}, got {sorted(reported)} (exit {proc.returncode})")
    print(proc.stdout + proc.stderr)
    return False


def main():
    ok = True
    # Outside the checkout, so that nothing there stands in for the installed package.
    with tempfile.TemporaryDirectory(prefix="ocelot-typing-") as work:
        proc = run([sys.executable, "-m", "mypy.stubtest", "Ocelot", "ocelot_crypto"], work)
        print(proc.stdout + proc.stderr, end="")
        ok &= proc.returncode == 0

        proc = run([sys.executable, "-m", "mypy", "--cache-dir", f"{work}/cache", "--no-error-summary", str(GOOD),
                    str(BAD)], work)
        reported = {(pathlib.Path(m[1]).name, int(m[2]))
                    for m in re.finditer(r"^(.+?):(\d+): error:", proc.stdout, re.M)}
        ok &= compare("mypy", reported, proc)

        proc = run([sys.executable, "-m", "pyright", "--outputjson", "--pythonpath", sys.executable, str(GOOD),
                    str(BAD)], work)
        try:
            diagnostics = json.loads(proc.stdout)["generalDiagnostics"]
        except (ValueError, KeyError):
            print(proc.stdout + proc.stderr)
            return 1
        # pyright counts lines from 0
        reported = {(pathlib.Path(d["file"]).name, d["range"]["start"]["line"] + 1)
                    for d in diagnostics if d["severity"] == "error"}
        ok &= compare("pyright", reported, proc)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
