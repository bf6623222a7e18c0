"""`pgp`: decrypt passphrase-encrypted OpenPGP messages, as gpg --symmetric writes them.

    pgp -d -pass pass:TEXT|env:VAR|file:PATH|stdin [-in F] [-out F]

Reads a binary or ASCII-armored message (RFC 4880, RFC 2440 or RFC 1991)
encrypted with IDEA, TripleDES, CAST5 or Blowfish and writes its literal data.
The MDC of a SEIPD packet is checked before anything is written; a message in
an old SED packet has none. -in and -out default to standard input and output
("-" names them too). The passphrase is bytes, read as `enc` reads it;
`stdin` takes the first line of standard input, so -in must then name a file.
"""

import os

from ocelot_crypto import openpgp
from ocelot_crypto._files import CommandError, Output, chunks, open_input

VALUED = ("-pass", "-in", "-out")
# As enc reads a password file: its first line, at most this many bytes.
PASS_LINE_BYTES = 1023
HELP_HINT = "python -m ocelot_crypto pgp -help lists them"


def _parse(args):
    options, decrypt = {}, False
    it = iter(args)
    for arg in it:
        if arg in VALUED:
            value = next(it, None)
            if value is None:
                raise CommandError(f"pgp: {arg} needs a value")
            options[arg] = value
        elif arg == "-d":
            decrypt = True
        else:
            raise CommandError(f"pgp: unknown option {arg} ({HELP_HINT})")
    if not decrypt:
        raise CommandError("pgp: give -d (decryption is what pgp does)")
    if "-pass" not in options:
        raise CommandError("pgp: give -pass pass:TEXT, env:VAR, file:PATH or stdin")
    return options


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
    options = _parse(args)
    input_path = _path(options, "-in")
    passphrase = _passphrase(options["-pass"], input_path)
    source = open_input(input_path)
    try:
        message = b"".join(chunks(source, "pgp"))
    finally:
        source.close()
    out = Output(_path(options, "-out"))
    try:
        try:
            openpgp.decrypt_to(message, passphrase, out.write)
        except openpgp.OpenPGPError as e:
            raise CommandError(f"pgp: {e}") from None
        out.commit()
    except BaseException:
        out.abandon()
        raise
    return 0
