"""The registry's own promises, checked in C++ where Python cannot reach them:
once as optimised as the module and once under the address and undefined-
behaviour sanitizers, since the check builds candidate texts in a fixed buffer."""
import os
import subprocess

import pytest

from cipher_runs import build_native_check


@pytest.mark.parametrize("flavour", ["optimised", "sanitized"])
def test_registry_checks(flavour):
    program = build_native_check("registry_check", flavour)
    # The registry lives as long as the process and is never freed, by design.
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0:abort_on_error=1", UBSAN_OPTIONS="halt_on_error=1")
    result = subprocess.run([str(program)], capture_output=True, text=True, timeout=60, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    assert "registry checks passed" in result.stdout
