"""Every script in bench/ still imports. The benches run rarely and no test
times anything, so a helper one of them takes from another, renamed or moved,
would otherwise go unseen until the next timing run stops at its first line.
Each import runs in a child interpreter with bench/ as its directory, as the
scripts are run; nothing is timed."""
import os
import subprocess
import sys

import pytest

BENCH = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "bench")
SCRIPTS = sorted(name[:-3] for name in os.listdir(BENCH) if name.endswith(".py"))


def test_the_bench_scripts_are_found():
    assert {"harness", "side_by_side", "gil_release_cost", "directions"} <= set(SCRIPTS)


@pytest.mark.timeout(60)
@pytest.mark.parametrize("name", SCRIPTS)
def test_bench_script_imports(name):
    proc = subprocess.run([sys.executable, "-c", f"import sys; sys.path.insert(0, '.'); import {name}"],
                          cwd=BENCH, capture_output=True, text=True, timeout=50)
    assert proc.returncode == 0, f"bench/{name}.py does not import:\n{proc.stderr}"
