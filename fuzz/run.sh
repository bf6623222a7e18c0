#!/usr/bin/env bash
# Coverage-guided fuzzing of the whole module surface (fuzz/harness.py).
#
#   fuzz/run.sh [SECONDS] [libFuzzer options...]     SECONDS defaults to 120
#
# The module is built by clang with AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer's coverage counters (-fsanitize=fuzzer-no-link), and run under
# atheris, whose libFuzzer runtime is preloaded together with ASan. The newest
# CPython 3.12+ found is used, since only there can a Python class export a
# buffer (FUZZ_PYTHON overrides). The inputs in fuzz/corpus seed the run; new
# ones go to build/fuzz/corpus, and an input that breaks something to
# build/fuzz/crash-* (replay it: fuzz/run.sh 0 build/fuzz/crash-...).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-120}
shift || true
work=build/fuzz
mkdir -p "$work/corpus"

python=${FUZZ_PYTHON:-}
if [ -z "$python" ]; then
    python=$(bash tools/find-pythons.sh | awk '{ split($1, v, "."); if (v[2] >= 12) p = $2 } END { print p }')
fi
if [ -z "$python" ]; then
    python=$(bash tools/find-pythons.sh | tail -n 1 | cut -d' ' -f2-)
    echo "fuzz: no CPython 3.12+ here; fuzzing on $python without Python-level buffer exporters" >&2
fi
[ -n "$python" ] || { echo "fuzz: no CPython 3.9+ found" >&2; exit 1; }
command -v clang++ >/dev/null || { echo "fuzz: clang++ is needed (Debian: clang)" >&2; exit 1; }

venv=$work/venv
if [ ! -x "$venv/bin/python" ] || [ "$(readlink -f "$venv/.made-by")" != "$(readlink -f "$python")" ]; then
    rm -rf "$venv"
    "$python" -m venv "$venv"
    ln -s "$(command -v "$python")" "$venv/.made-by"
fi
"$venv/bin/python" -m pip install --quiet --disable-pip-version-check atheris

# The vptr and function checks need runtime parts that atheris does not bring.
flags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize=vptr,function -fno-sanitize-recover=all -fno-omit-frame-pointer -g"
# The warning set is tuned to, and enforced with, g++ (the other builds); clang's
# own warnings are kept in the build log.
cmake -S . -B "$work/cmake" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DOCELOT_WERROR=OFF -DPython_EXECUTABLE="$(readlink -f "$venv/bin/python")" \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=address,undefined" > "$work/build.log" 2>&1 \
    && cmake --build "$work/cmake" -j"${JOBS:-$(n=$(nproc); [ "$n" -gt 4 ] && n=4; echo "$n")}" >> "$work/build.log" 2>&1 \
    || { grep -E -B2 -A6 'error' "$work/build.log" | head -n 60; echo "fuzz: the build failed; see $work/build.log" >&2; exit 1; }
echo "fuzz: built with $(clang++ --version | head -n 1), $(grep -c 'warning:' "$work/build.log") warnings in $work/build.log"

runtime=$("$venv/bin/python" -c 'import atheris, os; print(os.path.join(atheris.path(), "asan_with_fuzzer.so"))')
args=(-max_total_time="$seconds" -max_len=4096 -rss_limit_mb=4096 -timeout=30 -print_final_stats=1
      -print_funcs=0 -artifact_prefix="$work/")
if [ $# -gt 0 ] && [ -f "$1" ]; then
    args=("$@")   # replaying files
else
    args+=("$@" "$work/corpus" fuzz/corpus)
fi
echo "fuzz: $("$venv/bin/python" -V) for $seconds s, module from $work/cmake; all output in $work/fuzz.log"
# PYTHONMALLOC=malloc lets ASan see the interpreter's own objects too. The
# terminal gets libFuzzer's progress and verdict, not a line per new input.
LD_PRELOAD="$runtime" PYTHONMALLOC=malloc PYTHONPATH="$work/cmake" \
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    "$venv/bin/python" fuzz/harness.py "${args[@]}" 2>&1 | tee "$work/fuzz.log" \
    | grep --line-buffered -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE) |# Uses: [0-9]+$'
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
    echo "fuzz: exit $status; the input is the 'Test unit written to' file above" >&2
fi
exit "$status"
