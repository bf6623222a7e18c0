#!/usr/bin/env bash
# make dist-check: each wheel in dist/ (make dist) installed into a fresh venv
# of its own interpreter, outside the checkout, and the whole suite run
# against the installed package from a directory outside it too, so that
# nothing in the checkout stands in for it. The default interpreter's wheel
# also gets the type checks and a command-line run; 3.14 and 3.15 are checked
# in tools/newest-pythons.sh's chroot.
#
#   tools/check-dist.sh      (PYTHON, the default interpreter, may be set)
set -uo pipefail
cd "$(dirname "$0")/.."
checkout=$PWD
default=$(command -v "${PYTHON:-python3}")
work=$(mktemp -d "${TMPDIR:-/tmp}/ocelot-dist-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=()
checked=0
# The suite's worker processes, as make test has them.
jobs=$(n=$(nproc); [ "$n" -gt 4 ] && n=4; echo "$n")

run_suite() {  # VERSION EXE
    local ver=$1 exe=$2 tag wheel env run extras=test
    tag=cp${ver/./}
    wheel=$(ls dist/*-"$tag"-"$tag"-*manylinux*.whl 2>/dev/null | head -n 1)
    [ -n "$wheel" ] || { echo "dist-check: no $tag wheel in dist/"; failed+=("$ver (no wheel)"); return; }
    env=$work/env-$ver run=$work/run-$ver
    [ "$(readlink -f "$exe")" = "$(readlink -f "$default")" ] && extras=test,typecheck
    "$exe" -m venv "$env" && mkdir -p "$run" &&
    "$env/bin/python" -m pip install --quiet --disable-pip-version-check "$checkout/$wheel[$extras]" || {
        failed+=("$ver (install)"); return; }
    echo "dist-check: $(basename "$wheel") into a venv of $("$exe" -V)"
    (cd "$run" && OCELOT_EXPECT_DIR="$env" "$env/bin/python" -m pytest -q -p no:cacheprovider -n "$jobs" \
        --rootdir="$checkout" "$checkout/tests") || failed+=("$ver (suite)")
    if [ "$extras" = test,typecheck ]; then
        (cd "$run" && "$env/bin/python" "$checkout/tests/typing/check.py") || failed+=("$ver (types)")
        cmp docs/reference.md "$("$env/bin/python" -c "import sysconfig; print(sysconfig.get_path('data'))")/share/doc/ocelot-crypto/reference.md" \
            || failed+=("$ver (reference)")
        (cd "$run" && printf abc | "$env/bin/python" -m ocelot_crypto dgst -md5 \
            | grep -qx 'MD5(stdin)= 900150983cd24fb0d6963f7d28e17f72') || failed+=("$ver (command line)")
    fi
    checked=$((checked + 1))
}

while read -r ver exe; do
    [ -n "$ver" ] || continue
    case $ver in 3.9|3.1[0-3]) run_suite "$ver" "$exe" ;; esac
done < <(bash tools/find-pythons.sh "$default")
if bash tools/newest-pythons.sh chroot dist-check; then
    checked=$((checked + 2))
else
    failed+=("3.14/3.15 (chroot)")
fi

if [ ${#failed[@]} -gt 0 ]; then echo "dist-check: $checked wheels passed the suite; failed: ${failed[*]}"; else echo "dist-check: $checked wheels passed the suite"; fi
[ ${#failed[@]} -eq 0 ]
