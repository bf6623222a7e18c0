"""`pgp`: passphrase-encrypted OpenPGP messages, as gpg --symmetric reads and writes them.

    pgp -d -pass pass:TEXT|env:VAR|file:PATH|fd:N|stdin [-in F] [-out F]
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
passphrase is bytes, read as `enc` reads -pass; after `stdin` has taken the
first line of standard input, the rest of it is the message unless -in names
a file.
"""

import os
import re

from ocelot_crypto import openpgp
from ocelot_crypto._files import PASSWORD_SOURCES, CommandError, Output, chunks, open_input, read_password

VALUED = ("-pass", "-in", "-out", "-cipher-algo", "-s2k-count")
DEFAULT_CIPHER = "3DES"   # the one cipher RFC 4880 requires of every reader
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
        raise CommandError(f"pgp: give -pass {PASSWORD_SOURCES}")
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


def _path(options, option):
    path = options.get(option)
    return None if path == "-" else path


def run(args):
    encrypt, armored, options = _parse(args)
    settings = _encryption(options) if encrypt else None
    input_path = _path(options, "-in")
    passphrase = read_password("pgp", "-pass", options["-pass"])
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
