"""`pkcs12`: a PKCS#12 file's keys and certificates, as `openssl pkcs12 -nodes` prints them.

    pkcs12 [-in F] [-passin SOURCE] [-passout SOURCE] -nodes
        [-nokeys] [-nocerts] [-legacy] [-out G]

Checks the file's MAC with the password (HMAC over SHA-1 or a SHA-2 digest),
decrypts its encrypted contents and shrouded keys, and writes each key as
PKCS#8 PEM ("PRIVATE KEY") and each certificate as PEM ("CERTIFICATE") in the
order of the file, the same PEM blocks openssl prints; openssl's "Bag
Attributes", "subject=" and "issuer=" lines are left out. -nodes is needed:
the key is written unencrypted, and nothing else is done here. -legacy is
taken and changes nothing: the legacy schemes are always read. Contents under
AES (openssl's default since 3.0) are refused by name.

-passin and -passout take pass:TEXT, env:VAR, file:PATH, fd:N or stdin, each
read as enc reads -pass; where both name the same file, descriptor or stdin,
-passout takes the line after -passin's. The key is written unencrypted all
the same: -passout is read as openssl reads it, so that what openssl refuses
is refused here too, and is used for nothing else.

A wrong password is one line on standard error, exit status 1, and nothing
written: the output appears only when the whole file was read.
"""

from ocelot_crypto import pkcs8, pkcs12
from ocelot_crypto._files import CommandError, Output
from ocelot_crypto._keyfiles import file_option, parse, passwords, read_input

NAME = "pkcs12"
VALUED = ("-in", "-passin", "-passout", "-out")
FLAGS = ("-nodes", "-noenc", "-nokeys", "-nocerts", "-legacy")


def run(args):
    options = parse(NAME, args, VALUED, FLAGS)
    if not ("-nodes" in options or "-noenc" in options):
        raise CommandError(f"{NAME}: give -nodes: the key is written unencrypted, and writing it encrypted "
                           "is not done here")
    in_path = file_option(options, "-in")
    secret, _ = passwords(NAME, options)
    data = read_input(NAME, in_path)
    label = "stdin" if in_path is None else in_path
    try:
        contents = pkcs12.load(data, b"" if secret is None else secret)
    except ValueError as e:
        message = str(e)
        if secret is None and message == pkcs12.MAC_FAILURE:   # openssl would have asked for it
            message = "MAC verification failed: give the file's password with -passin"
        raise CommandError(f"{NAME}: {label}: {message}") from None
    blocks = []
    for kind, der in contents.items:
        if kind == "key" and "-nokeys" not in options:
            blocks.append(pkcs8.to_pem(der))
        elif kind == "certificate" and "-nocerts" not in options:
            blocks.append(pkcs8.to_pem(der, "CERTIFICATE"))
    out = Output(file_option(options, "-out"))
    try:
        out.write(b"".join(blocks))
        out.commit()
    except BaseException:
        out.abandon()
        raise
    return 0
