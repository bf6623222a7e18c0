# The chroot machinery that tools/newest-pythons.sh and tools/old-system.sh
# share: a Debian suite made with debootstrap under ROOT, entered with the
# host's resolver and certificate authorities, in a private mount namespace.
# Needs root.
#
# The sourcing script sets, before it sources this file:
#   CHROOT_NAME     its name, for messages
#   SUITE, MIRROR   the Debian suite and where to fetch it
#   ROOT            the chroot's directory
#   packages        (an array) the packages the chroot holds
#   CHROOT_PYTHONS  the interpreters to name once the chroot is made
#   phases          (an array) its arguments, to run again in the namespace
#   JOBS            compile jobs inside
# The suite's Release file may be past its Valid-Until date.
APT=(apt-get -o Acquire::Check-Valid-Until=false -o Dpkg::Use-Pty=0 -y -qq)

if [ "$(id -u)" != 0 ]; then
    echo "$CHROOT_NAME: needs root for debootstrap, chroot and mount" >&2
    exit 1
fi

# A private mount namespace: whatever is mounted below disappears with this
# process, even when it is killed before the trap can run.
if [ -z "${OCELOT_MOUNT_NS:-}" ] && unshare --mount --propagation private true 2>/dev/null; then
    OCELOT_MOUNT_NS=1 exec unshare --mount --propagation private bash "$0" "${phases[@]}"
fi

mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
    done
    mounted=()
}
trap unmount_all EXIT
mount_at() {  # mount ARGS... TARGET
    mount "$@"
    mounted+=("${*: -1}")
}
mount_system() {
    mount_at -t proc proc "$ROOT/proc"
    mount_at --bind /dev "$ROOT/dev"
    mount_at --bind /dev/pts "$ROOT/dev/pts"   # tests that run a program on a terminal
    mount_at -t tmpfs tmpfs "$ROOT/dev/shm"
    # The host's way onto the network: its resolver, and the certificate
    # authorities it trusts, since a network may intercept TLS to PyPI.
    cp /etc/resolv.conf "$ROOT/etc/resolv.conf"
    local bundle
    for bundle in /etc/ssl/certs/ca-certificates.crt "${PIP_CERT:-}" "${SSL_CERT_FILE:-}"; do
        if [ -n "$bundle" ] && [ -f "$bundle" ] && [ -d "$ROOT/etc/ssl/certs" ]; then
            mkdir -p "$ROOT$(dirname "$bundle")"
            cp "$bundle" "$ROOT$bundle"
        fi
    done
}
in_chroot() {
    local pass=() name
    for name in $(compgen -e); do
        # The proxy, and the certificate bundle it may need (copied in at the same path)
        case $name in PIP_DEFAULT_TIMEOUT|https_proxy|http_proxy|no_proxy|HTTPS_PROXY|HTTP_PROXY|NO_PROXY|\
                      PIP_CERT|SSL_CERT_FILE|REQUESTS_CA_BUNDLE)
            pass+=("$name=${!name}") ;;
        esac
    done
    chroot "$ROOT" env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive CI="${CI:-}" JOBS="$JOBS" "${pass[@]}" "$@"
}

seconds() { echo $((SECONDS - $1)); }

make_chroot() {
    local started=$SECONDS stamp="$ROOT/.ocelot-packages"
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "${packages[*]}" ]; then
        echo "$CHROOT_NAME: reusing the chroot in $ROOT"
        return
    fi
    command -v debootstrap >/dev/null || { echo "$CHROOT_NAME: debootstrap is not installed" >&2; exit 1; }
    rm -rf --one-file-system "$ROOT"
    mkdir -p "$ROOT"
    echo "$CHROOT_NAME: debootstrap $SUITE from $MIRROR"
    debootstrap --variant=minbase "$SUITE" "$ROOT" "$MIRROR" > "$ROOT.debootstrap.log" 2>&1 \
        || { tail -n 30 "$ROOT.debootstrap.log"; exit 1; }
    mount_system
    in_chroot "${APT[@]}" update
    local missing=()
    for p in "${packages[@]}"; do
        in_chroot apt-cache show "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "$CHROOT_NAME: $SUITE has no package ${missing[*]}; its interpreters are:" >&2
        in_chroot apt-cache search --names-only '^python3\.[0-9]+-dev$' >&2
        exit 1
    fi
    in_chroot "${APT[@]}" install --no-install-recommends "${packages[@]}" > "$ROOT.apt.log" 2>&1 \
        || { tail -n 30 "$ROOT.apt.log"; exit 1; }
    unmount_all
    echo "${packages[*]}" > "$stamp"
    echo "$CHROOT_NAME: chroot of $SUITE with $(for p in $CHROOT_PYTHONS; do in_chroot "$p" -V; done | paste -sd, -)" \
         "and $(in_chroot g++ --version | head -n 1) made in $(seconds "$started") s"
}

copy_checkout() {
    # The working tree as it is, uncommitted changes included, but none of
    # the host's builds; the chroot keeps its own under /src/build.
    mkdir -p "$ROOT/src"
    find "$ROOT/src" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf --one-file-system {} +
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -C "$ROOT/src" -xf -
    else
        tar --exclude=./build --exclude=./.venv --exclude=./dist -cf - . | tar -C "$ROOT/src" -xf -
    fi
}

# A phase that needs the chroot makes it first where it is missing.
[ -f "$ROOT/.ocelot-packages" ] || [ "${phases[0]}" = chroot ] || phases=(chroot "${phases[@]}")
