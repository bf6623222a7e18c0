"""`pgp`: passphrase-encrypted OpenPGP messages, as gpg --symmetric reads and writes them.

    pgp -d -pass pass:TEXT|env:VAR|file:PATH|stdin [-in F] [-out F]
    pgp -e -pass ... [-cipher-algo IDEA|3DES|CAST5|BLOWFISH] [-s2k-count N] [-a] [-in F] [-out F]

-d reads a binary or ASCII-armored message (RFC 4880, RFC 2440 or RFC 1991)
encrypted with IDEA, TripleDES, CAST5 or Blowfish and writes its literal data.
The MDC of a SEIPD packet is checked before anything is written; a message in
an old SED packet has none.

-e writes a message gpg --decrypt reads: a SEIPD packet with its MDC, the key
from an iterated and salted SHA-256 S2K of N bytes (default 65011712, gpg's
largest; rounded up to the next count OpenPGP can say), 3DES unless
-cipher-algo names another; -a writes it armored.

-in and -out default to standard input and output ("-" names them too). The
passphrase is bytes, read as `enc` reads it; `stdin` takes the first line of
standard input, so -in must then name a file.
"""

import os
import re

from ocelot_crypto import openpgp
from ocelot_crypto._files import CommandError, Output, chunks, open_input

VALUED = ("-pass", "-in", "-out", "-cipher-algo", "-s2k-count")
DEFAULT_CIPHER = "3DES"   # the one cipher RFC 4880 requires of every reader
# As enc reads a password file: its first line, at most this many bytes.
PASS_LINE_BYTES = 1023
HELP_HINT = "python -m ocelot_crypto pgp -help lists them"


def _parse(args):
    options, direction, armored = {}, None, False
    it = iter(args)
    for arg in it:
        if arg in VALUED:
            value = next(it, None)
            if value is None:
                raise CommandError(f"pgp: {arg} needs a value")
            options[arg] = value
        elif arg in ("-d", "-e"):
            if direction not in (None, arg):
                raise CommandError("pgp: give -d or -e, not both")
            direction = arg
        elif arg in ("-a", "-armor"):
            armored = True
        else:
            raise CommandError(f"pgp: unknown option {arg} ({HELP_HINT})")
    if direction is None:
        raise CommandError("pgp: give -d to decrypt or -e to encrypt")
    if direction == "-d":
        given = [o for o in ("-cipher-algo", "-s2k-count") if o in options] + (["-a"] if armored else [])
        if given:   # -d reads all of these from the message itself
            raise CommandError(f"pgp: {given[0]} goes with -e only")
    if "-pass" not in options:
        raise CommandError("pgp: give -pass pass:TEXT, env:VAR, file:PATH or stdin")
    return direction == "-e", armored, options


def _encryption(options):
    """The cipher name and S2K count -e was given."""
    cipher = options.get("-cipher-algo", DEFAULT_CIPHER).upper()
    if cipher not in openpgp.CIPHER_NAMES:
        raise CommandError(f"pgp: -cipher-algo takes {', '.join(openpgp.CIPHER_NAMES)}")
    text = options.get("-s2k-count", str(openpgp.DEFAULT_S2K_COUNT))
    low, high = 1024, openpgp.DEFAULT_S2K_COUNT
    if not re.fullmatch(r"[0-9]{1,9}", text, re.ASCII) or not low <= int(text) <= high:
        raise CommandError(f"pgp: -s2k-count takes a whole number from {low} to {high}")
    return cipher, int(text)


def _line(read, what):
    """The first line read(n) gives, up to its newline or a NUL, at most PASS_LINE_BYTES."""
    line = bytearray()
    while len(line) < PASS_LINE_BYTES:
        byte = read(1)
        if not byte or byte == b"\n":
            break
        line += byte
    if not line and not byte:
        raise CommandError(f"pgp: -pass {what}: nothing to read")
    return bytes(line).split(b"\0", 1)[0]


def _passphrase(source, input_path):
    kind, _, rest = source.partition(":")
    if source == "stdin":
        if input_path is None:
            raise CommandError("pgp: -pass stdin needs -in FILE: standard input cannot hold both")
        stdin = open_input(None)
        return _line(stdin.read, "stdin")
    if kind == "pass":
        return os.fsencode(rest)
    if kind == "env":
        value = os.environb.get(os.fsencode(rest)) if rest else None
        if value is None:
            raise CommandError(f"pgp: -pass env:{rest}: no such variable")
        return value
    if kind == "file":
        try:
            f = open_input(rest)
        except CommandError as e:
            raise CommandError(f"pgp: -pass file:{e}") from None
        try:
            return _line(f.read, f"file:{rest}")
        finally:
            f.close()
    raise CommandError("pgp: -pass takes pass:TEXT, env:VAR, file:PATH or stdin")


def _path(options, option):
    path = options.get(option)
    return None if path == "-" else path


def run(args):
    encrypt, armored, options = _parse(args)
    settings = _encryption(options) if encrypt else None
    input_path = _path(options, "-in")
    passphrase = _passphrase(options["-pass"], input_path)
    source = open_input(input_path)
    try:
        message = b"".join(chunks(source, "pgp"))
    finally:
        source.close()
    out = Output(_path(options, "-out"))
    try:
        if encrypt:
            cipher, count = settings
            # gpg's literal packet names the file by its last component.
            name = os.fsencode(os.path.basename(input_path))[:255] if input_path is not None else b""
            out.write(openpgp.encrypt(message, passphrase, cipher, armored=armored, s2k_count=count, filename=name))
        else:
            try:
                openpgp.decrypt_to(message, passphrase, out.write)
            except openpgp.OpenPGPError as e:
                raise CommandError(f"pgp: {e}") from None
        out.commit()
    except BaseException:
        out.abandon()
        raise
    return 0
