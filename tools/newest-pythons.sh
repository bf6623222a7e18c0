#!/usr/bin/env bash
# The newest CPython releases, which no version manager here carries, taken
# from Debian's unstable suite in a chroot under build/newest/ (needs root).
#
#   tools/newest-pythons.sh [chroot] [test] [sanitize]    (these three by default)
#   tools/newest-pythons.sh wheels | dist-check
#
#   chroot    makes the chroot with debootstrap and installs the compilers,
#             OpenSSL and each interpreter with its headers and venv support
#   test      copies this checkout into the chroot and runs the whole suite on
#             each interpreter (tools/python-matrix.sh inside)
#   sanitize  the suite under ASan and UBSan on the newest of them
#   wheels    builds a wheel from dist/'s sdist with each interpreter, into
#             dist/built/ (tools/build-dist.sh repairs and checks them)
#   dist-check  installs each of their repaired wheels from dist/ into a
#             fresh venv there and runs the whole suite against it
#
# NEWEST_PYTHONS (default "3.14 3.15"), DEBIAN_MIRROR and JOBS may be set.
# The chroot is reused while it holds the same package list; a fresh
# checkout, as CI has, always builds it anew.
set -euo pipefail
cd "$(dirname "$0")/.."

NEWEST_PYTHONS=${NEWEST_PYTHONS:-3.14 3.15}
MIRROR=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
SUITE=sid
ROOT=$PWD/build/newest/root
JOBS=${JOBS:-$(n=$(nproc); [ "$n" -gt 4 ] && n=4; echo "$n")}
newest=$(printf '%s\n' $NEWEST_PYTHONS | sort -V | tail -n 1)

packages=(g++ make cmake libssl-dev ca-certificates python3-pip-whl)
for v in $NEWEST_PYTHONS; do packages+=("python$v-dev" "python$v-venv"); done

phases=("$@")
[ ${#phases[@]} -gt 0 ] || phases=(chroot test sanitize)

CHROOT_NAME=newest-pythons
CHROOT_PYTHONS=$(for v in $NEWEST_PYTHONS; do printf 'python%s ' "$v"; done)
# shellcheck source=tools/chroot-lib.sh
. tools/chroot-lib.sh

for phase in "${phases[@]}"; do
    started=$SECONDS
    case $phase in
        chroot)
            make_chroot ;;
        test)
            copy_checkout
            mount_system
            pythons=()
            for v in $NEWEST_PYTHONS; do pythons+=("python$v"); done
            in_chroot make -C /src --no-print-directory matrix MATRIX_PYTHONS="${pythons[*]}"
            unmount_all
            echo "newest-pythons: suite on ${pythons[*]} in $(seconds "$started") s" ;;
        sanitize)
            copy_checkout
            mount_system
            in_chroot make -C /src --no-print-directory sanitize PYTHON="python$newest" \
                VENV="build/matrix/$newest/venv" BUILD_DIR="build/matrix/$newest/cmake" \
                ASAN_DIR="build/sanitize-$newest"
            unmount_all
            echo "newest-pythons: sanitizer run on python$newest in $(seconds "$started") s" ;;
        wheels)
            sdist=$(ls dist/*.tar.gz 2>/dev/null | head -n 1)
            [ -n "$sdist" ] || { echo "newest-pythons: no sdist in dist/" >&2; exit 1; }
            rm -rf "$ROOT/dist" && mkdir -p "$ROOT/dist/built" && cp "$sdist" "$ROOT/dist/"
            mount_system
            for v in $NEWEST_PYTHONS; do
                # the system interpreter has no pip of its own, a venv has
                in_chroot bash -c "set -e; rm -rf /build-env; python$v -m venv /build-env
                    CMAKE_BUILD_PARALLEL_LEVEL=$JOBS /build-env/bin/python -m pip wheel --quiet \
                        --disable-pip-version-check --no-deps --config-settings=cmake.define.OCELOT_WERROR=ON \
                        -w /dist/built '/dist/$(basename "$sdist")'"
            done
            unmount_all
            mkdir -p dist/built && cp "$ROOT"/dist/built/*.whl dist/built/
            echo "newest-pythons: wheels for $NEWEST_PYTHONS built in $(seconds "$started") s" ;;
        dist-check)
            copy_checkout
            rm -rf "$ROOT/dist" && mkdir -p "$ROOT/dist" && cp dist/*.whl "$ROOT/dist/"
            mount_system
            failed=()
            for v in $NEWEST_PYTHONS; do   # each one, whatever the one before did
                tag=cp${v/./}
                wheel=$(cd "$ROOT" && ls dist/*-"$tag"-"$tag"-*.whl 2>/dev/null | head -n 1)
                [ -n "$wheel" ] || { echo "newest-pythons: no $tag wheel in dist/" >&2; failed+=("$v"); continue; }
                if in_chroot bash -c "set -e; rm -rf /wheel-env /wheel-run; python$v -m venv /wheel-env
                    /wheel-env/bin/python -m pip install --quiet --disable-pip-version-check '/$wheel[test]'
                    mkdir /wheel-run; cd /wheel-run
                    OCELOT_EXPECT_DIR=/wheel-env /wheel-env/bin/python -m pytest -q -p no:cacheprovider -n $JOBS \
                        --rootdir=/src /src/tests"; then
                    echo "newest-pythons: $(basename "$wheel") passed the suite"
                else
                    failed+=("$v")
                fi
            done
            unmount_all
            echo "newest-pythons: wheels for $NEWEST_PYTHONS checked in $(seconds "$started") s${failed[*]:+; failed: ${failed[*]}}"
            [ ${#failed[@]} -eq 0 ] ;;
        *)
            echo "newest-pythons: no phase '$phase' (chroot, test, sanitize, wheels, dist-check)" >&2
            exit 2 ;;
    esac
done
