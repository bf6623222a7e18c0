#!/usr/bin/env bash
# The whole test suite once per CPython interpreter, each built and installed
# into its own environment (build/matrix/3.X/), as `make test` does for one.
#
#   tools/python-matrix.sh                  every CPython 3.9+ found here
#   tools/python-matrix.sh --others         the same but the default one, for a
#                                           run that has had `make test` already
#   tools/python-matrix.sh python3.14 ...   exactly these; any missing fails
#
# tools/find-pythons.sh says where interpreters are looked for. Without
# arguments the run fails unless some interpreter beside the default ran, and
# in any case it fails if any run failed. MAKE, PYTHON (the default, else
# python3) and MATRIX_DIR may be set from the environment.
set -uo pipefail
cd "$(dirname "$0")/.."

MAKE=${MAKE:-make}
MATRIX_DIR=${MATRIX_DIR:-build/matrix}
default=${PYTHON:-python3}
others=0
[ "${1:-}" = --others ] && { others=1; shift; }
# The oldest release the project supports and the newest one published.
oldest_minor=9
newest_minor=15

declare -A path_of=()
order=()
if [ $# -gt 0 ]; then
    found=$(bash tools/find-pythons.sh --only "$@")
    default_ver=""
else
    found=$(bash tools/find-pythons.sh "$default")
    default_ver=$("$default" -c 'import sys; print("%d.%d" % sys.version_info[:2])' 2>/dev/null || true)
fi
while read -r ver exe; do
    [ -n "$ver" ] || continue
    path_of[$ver]=$exe
    [ $others -eq 1 ] && [ "$ver" = "$default_ver" ] && continue
    order+=("$ver")
done <<<"$found"

missing=()
if [ $# -gt 0 ]; then
    for exe in "$@"; do
        [ -n "$(bash tools/find-pythons.sh --only "$exe")" ] || missing+=("$exe")
    done
else
    for ((m = oldest_minor; m <= newest_minor; m++)); do
        [ -n "${path_of[3.$m]:-}" ] || missing+=("3.$m")
    done
fi

# pytest's closing line, with or without its rule of '=' signs.
PYTEST_SUMMARY='^(=+ )?[0-9]+ [a-z]+.* in [0-9.]+s( \([0-9:]+\))?( =+)?$'

# Interpreters run side by side, two at a time where there are two cores: a
# test run keeps one core busy. Compile jobs are shared out between them.
cores=$(nproc 2>/dev/null || echo 1)
MATRIX_JOBS=${MATRIX_JOBS:-$((cores >= 2 ? 2 : 1))}
total_jobs=${JOBS:-$((cores > 4 ? 4 : cores))}
export JOBS=$((total_jobs / MATRIX_JOBS > 0 ? total_jobs / MATRIX_JOBS : 1))
# Side by side runs share the checkout: none of them writes pytest's cache.
export PYTEST_ADDOPTS="${PYTEST_ADDOPTS:-} -p no:cacheprovider"

run_one() {  # VERSION: the suite on one interpreter, its output to its log
    local ver=$1 exe=${path_of[$1]} dir="$MATRIX_DIR/$1" started=$SECONDS status
    mkdir -p "$dir"
    if [ "$ver" = "$default_ver" ]; then
        # The default interpreter is exactly the README's command.
        $MAKE --no-print-directory test > "$dir/pytest.log" 2>&1
    else
        $MAKE --no-print-directory test PYTHON="$exe" VENV="$dir/venv" BUILD_DIR="$dir/cmake" \
            > "$dir/pytest.log" 2>&1
    fi
    status=$?
    echo "$status $((SECONDS - started))" > "$dir/status"
    echo "--- Python $ver: exit $status after $((SECONDS - started)) s"
}

echo "Python matrix: ${order[*]:-nothing found}, $MATRIX_JOBS at a time"
running=0
for ver in "${order[@]}"; do
    rm -f "$MATRIX_DIR/$ver/status"
    run_one "$ver" &
    running=$((running + 1))
    if [ $running -ge "$MATRIX_JOBS" ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

results=()
failed=0
for ver in "${order[@]}"; do
    exe=${path_of[$ver]}
    label=$exe
    [ "$ver" = "$default_ver" ] && label="$label (default)"
    log="$MATRIX_DIR/$ver/pytest.log"
    echo
    echo "=== Python $ver: $label"
    cat "$log"
    read -r status seconds < "$MATRIX_DIR/$ver/status" || { status=1; seconds=0; }
    summary=$(grep -E "$PYTEST_SUMMARY" "$log" | tail -n 1 | sed -E 's/^=+ //; s/ =+$//')
    if [ "$status" -eq 0 ]; then
        verdict=ok
    else
        failed=1 verdict=FAILED
        summary=${summary:-exit $status, no pytest summary}
    fi
    results+=("$(printf '  %-5s %-7s %4d s  %-52s %s' "$ver" "$verdict" "$seconds" "$label" "$summary")")
done

echo
echo "Python matrix:"
[ ${#results[@]} -gt 0 ] && printf '%s\n' "${results[@]}"
[ ${#missing[@]} -gt 0 ] && echo "  not found: ${missing[*]}"
if [ $# -gt 0 ]; then
    [ ${#missing[@]} -eq 0 ] || failed=1
elif [ $others -eq 1 ] && [ ${#order[@]} -lt 1 ]; then
    echo "  no interpreter beside the default was found: that is not a matrix"
    failed=1
elif [ $others -eq 0 ] && [ ${#order[@]} -lt 2 ]; then
    echo "  only the default interpreter could be run: that is not a matrix"
    failed=1
fi
exit $failed
