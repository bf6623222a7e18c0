#!/usr/bin/env bash
# Lists the CPython 3.9+ interpreters on this machine that can make a venv,
# one line each: "3.X <path>", oldest first, the first one found per 3.X.
#
#   tools/find-pythons.sh [EXE...]         EXE first, then every one found
#   tools/find-pythons.sh --only EXE...    only these (the ones that work)
#
# Looked for in this order: the EXEs given, the version manager's versions
# (PYENV_ROOT, else ~/.pyenv), then python3.X on PATH.
set -uo pipefail

# Prints "3.X <sys.executable>" for a usable CPython 3.9+; nothing otherwise.
describe() {
    "$1" - <<'PY' 2>/dev/null
import sys
if sys.implementation.name == "cpython" and sys.version_info >= (3, 9):
    import ensurepip, venv  # noqa: F401  (both are needed to build the environment)
    print("%d.%d %s" % (sys.version_info[0], sys.version_info[1], sys.executable))
PY
}

only=0
[ "${1:-}" = --only ] && { only=1; shift; }
candidates=("$@")
dirs=()
[ $only -eq 1 ] || dirs+=("${PYENV_ROOT:-$HOME/.pyenv}"/versions/*/bin)
IFS=: read -r -a path_dirs <<<"${PATH:-}"
[ $only -eq 1 ] && path_dirs=()
for dir in "${path_dirs[@]}"; do
    # Version-manager shims answer only for the active version.
    case $dir in */shims) continue ;; esac
    dirs+=("$dir")
done
for dir in "${dirs[@]}"; do
    for exe in "$dir"/python3.*; do
        [[ $(basename "$exe") =~ ^python3\.[0-9]+$ ]] && [ -x "$exe" ] && candidates+=("$exe")
    done
done

declare -A seen=()
for exe in "${candidates[@]}"; do
    line=$(describe "$exe") || continue
    [ -n "$line" ] || continue
    ver=${line%% *}
    [ -z "${seen[$ver]:-}" ] || continue
    seen[$ver]=1
    echo "$line"
done | sort -t. -k2,2n
