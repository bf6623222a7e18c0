"""`pkcs8`: an encrypted private key opened with its password, as `openssl pkcs8` does.

    pkcs8 [-in F] [-inform PEM|DER] [-passin SOURCE] [-passout SOURCE]
        [-out G]

Reads PKCS#8 EncryptedPrivateKeyInfo (PEM "ENCRYPTED PRIVATE KEY", or DER
with -inform DER) and the older PEM keys with Proc-Type and DEK-Info headers
(RSA, DSA and EC), and writes the key unencrypted as PKCS#8 PrivateKeyInfo,
PEM "PRIVATE KEY" as openssl prints it. Keys that are not encrypted are read
too, without -passin.

Schemes: PKCS#5 PBES1 (MD2/MD5/SHA-1 with DES or RC2-64), PKCS#12 PBE
(SHA-1 with RC4, RC2, two- and three-key triple DES) and PBES2 with PBKDF2
(HMAC-SHA-1, -SHA-224 ... -SHA-512) over des-cbc, des-ede3-cbc, rc2-cbc,
bf-cbc and cast5-cbc; PEM headers DES, DES-EDE, DES-EDE3, BF, CAST5, IDEA,
RC2 in CBC, CFB and OFB, and RC2-40-CBC, RC2-64-CBC. AES is refused by name.

-passin and -passout take pass:TEXT, env:VAR, file:PATH, fd:N or stdin, each
read as enc reads -pass; where both name the same file, descriptor or stdin,
-passout takes the line after -passin's. The key is written unencrypted all
the same: -passout is read as openssl reads it, so that what openssl refuses
is refused here too, and is used for nothing else.

The output appears only when the whole key was read; a wrong password is one
line on standard error, exit status 1, and nothing written.
"""

from asn1crypto import pem  # type: ignore[import-untyped]

from ocelot_crypto import pkcs8
from ocelot_crypto._files import CommandError, Output
from ocelot_crypto._keyfiles import file_option, parse, passwords, read_input

NAME = "pkcs8"
VALUED = ("-in", "-inform", "-passin", "-passout", "-out")
FORMS = ("PEM", "DER")


def _form(options, option):
    form = options.get(option, "PEM").upper()
    if form not in FORMS:
        raise CommandError(f"{NAME}: {option} takes PEM or DER, not {options[option]}")
    return form


def run(args):
    options = parse(NAME, args, VALUED, ())
    inform = _form(options, "-inform")
    in_path = file_option(options, "-in")
    secret, _ = passwords(NAME, options)
    data = read_input(NAME, in_path)
    label = "stdin" if in_path is None else in_path
    is_pem = pem.detect(data)
    if inform == "DER" and is_pem:
        raise CommandError(f"{NAME}: {label}: the input is PEM, not DER (leave out -inform DER)")
    if inform == "PEM" and not is_pem:
        raise CommandError(f"{NAME}: {label}: the input is not PEM (for DER give -inform DER)")
    try:
        der = pkcs8.decrypt(data, secret)
    except ValueError as e:
        message = str(e)
        if secret is None and "passphrase is needed" in message:
            message = "the key is encrypted: give its password with -passin"
        raise CommandError(f"{NAME}: {label}: {message}") from None
    out = Output(file_option(options, "-out"))
    try:
        out.write(pkcs8.to_pem(der))
        out.commit()
    except BaseException:
        out.abandon()
        raise
    return 0
