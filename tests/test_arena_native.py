"""The object arena's promise over 10^8 create/delete cycles, checked in C++:
no address is handed out twice and resident memory stays flat."""
import subprocess

from cipher_runs import build_native_check


def test_no_address_comes_back():
    program = build_native_check("arena_check")
    result = subprocess.run([str(program), "100000000"], capture_output=True, text=True, timeout=500)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "arena checks passed" in result.stdout
