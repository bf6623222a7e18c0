#!/usr/bin/env bash
# The oldest system the wheels are tried on for real: Debian 11 (bullseye:
# glibc 2.31, GCC 10, Python 3.9) in a chroot under build/old-system/ (needs
# root), with nothing but a compiler, make, python3-dev and python3-venv, as
# a fresh machine has (CMake then comes from PyPI).
#
#   tools/old-system.sh [chroot] [wheel] [sdist]    (all three by default)
#
#   chroot  makes the chroot with debootstrap
#   wheel   installs the cp39 wheel from dist/ (make dist) into a fresh venv
#           there and runs the whole suite against it, outside the checkout
#   sdist   builds and installs the sdist from dist/ with pip, then runs
#           make test from the unpacked sdist (GCC 10, warnings as errors)
#
# DEBIAN_MIRROR and JOBS may be set. The chroot is reused while it holds the
# same package list.
set -euo pipefail
cd "$(dirname "$0")/.."

MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
SUITE=bullseye
ROOT=$PWD/build/old-system/root
JOBS=${JOBS:-$(n=$(nproc); [ "$n" -gt 4 ] && n=4; echo "$n")}
packages=(g++ make python3-dev python3-venv ca-certificates)

phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=(chroot wheel sdist)

CHROOT_NAME=old-system
CHROOT_PYTHONS=python3
# shellcheck source=tools/chroot-lib.sh
. tools/chroot-lib.sh

# dist/'s files for the chroot, in a folder of their own there.
copy_dist() {
    rm -rf "$ROOT/dist" && mkdir -p "$ROOT/dist"
    cp dist/*.tar.gz dist/*.whl "$ROOT/dist/" 2>/dev/null || true
}

for phase in "${phases[@]}"; do
    started=$SECONDS
    case $phase in
        chroot)
            make_chroot ;;
        wheel)
            copy_checkout
            copy_dist
            tag=$(in_chroot python3 -c 'import sys; print("cp%d%d" % sys.version_info[:2])')
            wheel=$(cd "$ROOT" && ls dist/*-"$tag"-"$tag"-*manylinux*.whl 2>/dev/null | head -n 1)
            [ -n "$wheel" ] || { echo "old-system: no $tag manylinux wheel in dist/ (make dist)" >&2; exit 1; }
            mount_system
            in_chroot bash -c "set -e; rm -rf /wheel-env /wheel-run; python3 -m venv /wheel-env
                /wheel-env/bin/python -m pip install --quiet --disable-pip-version-check '/$wheel[test]'
                # the tests' own build of the module (its test hooks) wants CMake, which this system lacks
                /wheel-env/bin/python -m pip install --quiet --disable-pip-version-check 'cmake>=3.18'
                mkdir /wheel-run; cd /wheel-run
                OCELOT_EXPECT_DIR=/wheel-env /wheel-env/bin/python -m pytest -q -p no:cacheprovider -rs -n $JOBS \
                    --rootdir=/src /src/tests"
            unmount_all
            echo "old-system: $(basename "$wheel") installed and tested on $SUITE in $(seconds "$started") s" ;;
        sdist)
            copy_dist
            sdist=$(cd "$ROOT" && ls dist/*.tar.gz 2>/dev/null | head -n 1)
            [ -n "$sdist" ] || { echo "old-system: no sdist in dist/ (make dist)" >&2; exit 1; }
            mount_system
            in_chroot bash -c "set -e; rm -rf /sdist-env /sdist-src; python3 -m venv /sdist-env
                /sdist-env/bin/python -m pip install --quiet --disable-pip-version-check '/$sdist'
                /sdist-env/bin/python -c 'import Ocelot, ocelot_crypto; print(\"sdist built by pip:\", Ocelot.__file__)'
                mkdir /sdist-src; tar -xzf '/$sdist' -C /sdist-src --strip-components=1
                make -C /sdist-src --no-print-directory test JOBS=$JOBS"
            unmount_all
            echo "old-system: $(basename "$sdist") built and tested on $SUITE in $(seconds "$started") s" ;;
        *)
            echo "old-system: no phase '$phase' (chroot, wheel, sdist)" >&2
            exit 2 ;;
    esac
done
