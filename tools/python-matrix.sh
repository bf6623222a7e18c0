#!/usr/bin/env bash
# The whole test suite once per CPython interpreter, each built and installed
# into its own environment (build/matrix/3.X/), as `make test` does for one.
#
#   tools/python-matrix.sh                  every CPython 3.9+ found here
#   tools/python-matrix.sh python3.14 ...   exactly these; any missing fails
#
# Interpreters are looked for as the default (PYTHON, else python3), in the
# version manager's directory (PYENV_ROOT, else ~/.pyenv) and as python3.X on
# PATH; the first one found for each 3.X is used. Without arguments the run
# fails unless some interpreter beside the default ran, and fails if any run
# failed. MAKE, PYTHON and MATRIX_DIR may be set from the environment.
set -uo pipefail
cd "$(dirname "$0")/.."

MAKE=${MAKE:-make}
MATRIX_DIR=${MATRIX_DIR:-build/matrix}
default=${PYTHON:-python3}
# The oldest release the project supports and the newest one published.
oldest_minor=9
newest_minor=15

# Prints "3.X" for a CPython 3.9+ that can make a venv with pip; nothing otherwise.
version_of() {
    "$1" - <<'EOF' 2>/dev/null
import sys
if sys.implementation.name == "cpython" and sys.version_info >= (3, 9):
    import ensurepip, venv  # noqa: F401  (both are needed to build the environment)
    print("%d.%d" % sys.version_info[:2])
EOF
}

declare -A path_of=()   # 3.X -> interpreter
declare -A shown_as=()  # 3.X -> its full path, for the summary
order=()
consider() {
    local exe=$1 ver
    [ -x "$exe" ] || command -v "$exe" >/dev/null 2>&1 || return 1
    ver=$(version_of "$exe") || return 1
    [ -n "$ver" ] || return 1
    if [ -z "${path_of[$ver]:-}" ]; then
        path_of[$ver]=$exe
        shown_as[$ver]=$("$exe" -c 'import sys; print(sys.executable)')
        order+=("$ver")
    fi
}

explicit=("$@")
if [ ${#explicit[@]} -gt 0 ]; then
    missing=()
    for exe in "${explicit[@]}"; do
        consider "$exe" || missing+=("$exe")
    done
    default_ver=""
else
    consider "$default"
    default_ver=${order[0]:-}
    pyenv_root=${PYENV_ROOT:-$HOME/.pyenv}
    dirs=("$pyenv_root"/versions/*/bin)
    IFS=: read -r -a path_dirs <<<"${PATH:-}"
    for dir in "${path_dirs[@]}"; do
        # Version-manager shims answer only for the active version.
        case $dir in */shims) continue ;; esac
        dirs+=("$dir")
    done
    for dir in "${dirs[@]}"; do
        for exe in "$dir"/python3.*; do
            [[ $(basename "$exe") =~ ^python3\.[0-9]+$ ]] && consider "$exe"
        done
    done
    missing=()
    for ((m = oldest_minor; m <= newest_minor; m++)); do
        [ -n "${path_of[3.$m]:-}" ] || missing+=("3.$m")
    done
fi

IFS=$'\n' order=($(printf '%s\n' "${order[@]}" | sort -t. -k2,2n)); unset IFS

# pytest's closing line, with or without its rule of '=' signs.
PYTEST_SUMMARY='^(=+ )?[0-9]+ [a-z]+.* in [0-9.]+s( \([0-9:]+\))?( =+)?$'
results=()
failed=0
for ver in "${order[@]}"; do
    exe=${path_of[$ver]}
    label=${shown_as[$ver]}
    [ "$ver" = "$default_ver" ] && label="$label (default)"
    echo "=== Python $ver: $label"
    log="$MATRIX_DIR/$ver/pytest.log"
    mkdir -p "$MATRIX_DIR/$ver"
    if [ "$ver" = "$default_ver" ]; then
        # The default interpreter is exactly the README's command.
        $MAKE --no-print-directory test 2>&1 | tee "$log"
    else
        $MAKE --no-print-directory test PYTHON="$exe" VENV="$MATRIX_DIR/$ver/venv" BUILD_DIR="$MATRIX_DIR/$ver/cmake" 2>&1 | tee "$log"
    fi
    status=${PIPESTATUS[0]}
    summary=$(grep -E "$PYTEST_SUMMARY" "$log" | tail -n 1 | sed -E 's/^=+ //; s/ =+$//')
    if [ "$status" -eq 0 ]; then
        results+=("$(printf '  %-5s ok      %-52s %s' "$ver" "$label" "${summary:-no pytest summary}")")
    else
        failed=1
        results+=("$(printf '  %-5s FAILED  %-52s %s' "$ver" "$label" "${summary:-exit $status, no pytest summary}")")
    fi
done

echo
echo "Python matrix:"
[ ${#results[@]} -gt 0 ] && printf '%s\n' "${results[@]}"
[ ${#missing[@]} -gt 0 ] && echo "  not found: ${missing[*]}"
if [ ${#explicit[@]} -gt 0 ]; then
    [ ${#missing[@]} -eq 0 ] || failed=1
elif [ ${#order[@]} -lt 2 ]; then
    echo "  only the default interpreter could be run: that is not a matrix"
    failed=1
fi
exit $failed
