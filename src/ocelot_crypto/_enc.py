"""`enc`: encrypt or decrypt a file as `openssl enc` does, with its cipher names.

    enc -e|-d -CIPHER (-K HEX [-iv HEX] | -pass SOURCE | -k TEXT | -kfile FILE)
        [-S HEX] [-md DIGEST] [-nosalt] [-pbkdf2] [-iter N] [-rounds N]
        [-nopad] [-a] [-p | -P] [-in F] [-out F]
    enc -list

PKCS#7 padding for ECB and CBC unless -nopad; none for CFB, OFB and RC4. -K is
the key exactly: a key of another length than the cipher's openssl enc length
is refused rather than padded or cut. A password gives key and IV through
EVP_BytesToKey (or PBKDF2 with -pbkdf2) over -md's digest (sha256 unless
given; any name dgst takes, as openssl spells it or hashlib does), and a
`Salted__` header with a random salt unless -nosalt. -S gives the salt in hex
instead; as in OpenSSL 3, the file then has no header, and decrypting with -S
reads none. With -a the ciphertext is base64 text, as openssl enc -a writes it.

-p prints the salt, key and IV on standard output as openssl prints them, -P
prints them and stops. -list prints the cipher names; a bare family name
(-bf, -des3, -rc2-40) is its CBC form, -des-ede and -des-ede3 are ECB.

A password is taken as bytes, as openssl takes it: pass:TEXT and -k TEXT as
the argument's bytes, env:VAR as the variable's bytes, and file:PATH, fd:N and
stdin as the first line of the file, the descriptor or standard input (up to
its newline, at most 1023 bytes, ending at a NUL byte if one comes first);
after -pass stdin, what follows that line is the input unless -in names
another. -kfile FILE is file:FILE's line less the carriage returns at its end,
and may not be empty.
"""

import os
import re
from dataclasses import dataclass, field
from typing import Dict, Optional

from ocelot_crypto import ARC4, CAST, DES, DES3, DESX, IDEA, RC2, RC5, Blowfish, _digests, kdf
from ocelot_crypto._base64 import Base64Input, Base64Output
from ocelot_crypto._files import CommandError, Output, chunks, open_input, read_password, read_password_file
from ocelot_crypto._modes import MODE_CBC, MODE_CFB, MODE_ECB, MODE_OFB
from ocelot_crypto.padding import pad, unpad

SALT_MAGIC = b"Salted__"
SALT_SIZE = 8
BLOCK = 8
PBKDF2_DEFAULT_ITERATIONS = 10000   # openssl enc's, when -pbkdf2 is given without -iter
DEFAULT_DIGEST = "sha256"           # openssl enc's since 1.1.0; md5 before


@dataclass(frozen=True)
class CipherSpec:
    module: object
    mode: int                     # 0 for the stream cipher
    key_size: int                 # what openssl enc uses for this cipher: -K must have it, a password gives it
    segment_size: Optional[int] = None      # CFB's bits: 64, 8 or 1
    effective_keylen: Optional[int] = None  # RC2's effective key bits

    @property
    def iv_size(self):
        return BLOCK if self.mode in (MODE_CBC, MODE_CFB, MODE_OFB) else 0

    @property
    def padded(self):
        return self.mode in (MODE_ECB, MODE_CBC)


# openssl's mode suffixes.
_MODES = {"ecb": (MODE_ECB, None), "cbc": (MODE_CBC, None), "cfb": (MODE_CFB, 64), "cfb8": (MODE_CFB, 8),
          "cfb1": (MODE_CFB, 1), "ofb": (MODE_OFB, None)}
_FOUR = ("ecb", "cbc", "cfb", "ofb")
_SIX = _FOUR + ("cfb1", "cfb8")


def _family(prefix, module, key_size, suffixes, effective_keylen=None):
    specs = {}
    for suffix in suffixes:
        mode, segment_size = _MODES[suffix]
        specs[f"{prefix}-{suffix}"] = CipherSpec(module, mode, key_size, segment_size, effective_keylen)
    return specs


# Every name, with the key length openssl enc gives it: the modes each family
# has in openssl 3's list (IDEA and RC5 as openssl had them before, and RC2
# with 1024 effective bits, which openssl never had). openssl's RC2 names run
# RC2 with as many effective bits as the key has.
CIPHERS = {
    **_family("bf", Blowfish, 16, _FOUR),
    **_family("cast5", CAST, 16, _FOUR),
    **_family("des", DES, 8, _SIX),
    # Two-key triple DES: the bare name is ECB, and it has no 1- or 8-bit CFB.
    "des-ede": CipherSpec(DES3, MODE_ECB, 16),
    **_family("des-ede", DES3, 16, ("cbc", "cfb", "ofb")),
    "des-ede3": CipherSpec(DES3, MODE_ECB, 24),
    **_family("des-ede3", DES3, 24, ("cbc", "cfb", "cfb1", "cfb8", "ofb")),
    "desx-cbc": CipherSpec(DESX, MODE_CBC, 24),
    **_family("idea", IDEA, 16, _FOUR),
    **_family("rc2", RC2, 16, _FOUR, effective_keylen=128),
    **_family("rc2-40", RC2, 5, ("cbc",), effective_keylen=40),
    **_family("rc2-64", RC2, 8, ("cbc",), effective_keylen=64),
    # A name no one takes for openssl's RC2 (128 bits from a 16-byte key).
    **_family("rc2-1024", RC2, 16, _FOUR, effective_keylen=1024),
    **_family("rc5", RC5, 16, _FOUR),
    "rc4": CipherSpec(ARC4, 0, 16),
    "rc4-40": CipherSpec(ARC4, 0, 5),
}
# openssl enc's other names: the bare family names for the CBC forms, des3,
# and the -ecb spellings of the triple DES names that are bare for ECB.
ALIASES = {
    "bf": "bf-cbc", "blowfish": "bf-cbc", "cast": "cast5-cbc", "cast-cbc": "cast5-cbc", "des": "des-cbc",
    "des-ede-ecb": "des-ede", "des-ede3-ecb": "des-ede3", "des3": "des-ede3-cbc", "desx": "desx-cbc",
    "idea": "idea-cbc", "rc2": "rc2-cbc", "rc2-128": "rc2-cbc", "rc2-40": "rc2-40-cbc", "rc2-64": "rc2-64-cbc",
    "rc2-1024": "rc2-1024-cbc", "rc5": "rc5-cbc",
}
# What makes an unknown option a cipher's name: a family openssl has or had,
# or a mode's suffix.
_CIPHER_LIKE = re.compile(
    r"(aes|aria|bf|blowfish|camellia|cast|chacha|des|id-|idea|rc2|rc4|rc5|seed|sm4)|.*-(ecb|cbc|cfb\d*|ofb|ctr"
    r"|gcm|ccm|ocb|xts|wrap)\b", re.IGNORECASE)
VALUED = ("-K", "-iv", "-S", "-pass", "-k", "-kfile", "-md", "-iter", "-in", "-out", "-rounds")
RC5_ROUNDS = (8, 12, 16)
# openssl reads -iter as a C int; a count beyond it is a typing error, not a key derivation.
MAX_ITERATIONS = (1 << 31) - 1
HELP_HINT = "python -m ocelot_crypto enc -help lists them"
LIST_HINT = "python -m ocelot_crypto enc -list names them"
# How much of the input is kept to say, when a decryption fails, what the input looks like.
START_BYTES = 64
# Base64 text, as far as its start tells: 12 characters or more (one block is
# 12 with its "="), which ciphertext gives by chance about once in 10**7.
_BASE64_TEXT = re.compile(rb"[A-Za-z0-9+/=\r\n]{12,}")


def cipher_names():
    return sorted([*CIPHERS, *ALIASES])


def help_text():
    import textwrap   # here: the help alone needs it, and every run would pay for its import

    names = textwrap.fill("  ".join("-" + n for n in cipher_names()), 100, initial_indent="    ",
                          subsequent_indent="    ", break_on_hyphens=False)
    return f"{__doc__.strip()}\n\nCiphers:\n{names}\n"


def list_text():
    """The names as openssl enc -list lays them out: three to a line, each in
    26 columns and followed by a space or, the third, by the line's end; one
    more line end after the last."""
    cells = [f"-{name:<25}" + ("\n" if i % 3 == 2 else " ") for i, name in enumerate(cipher_names())]
    return "Supported ciphers:\n" + "".join(cells) + "\n"


@dataclass
class Request:
    encrypt: bool = True
    cipher: Optional[str] = None
    options: Dict[str, str] = field(default_factory=dict)
    nopad: bool = False
    nosalt: bool = False
    pbkdf2: bool = False
    base64: bool = False   # -a: the ciphertext side is base64 text
    print_keys: int = 0    # 1 for -p, 2 for -P (print and stop); the later one counts, as in openssl
    list: bool = False


def _parse(args):
    request = Request()
    it = iter(args)
    for arg in it:
        if arg in VALUED:
            value = next(it, None)
            if value is None:
                raise CommandError(f"enc: {arg} needs a value")
            request.options[arg] = value
        elif arg in ("-e", "-d"):
            request.encrypt = arg == "-e"
        elif arg in ("-nopad", "-nosalt", "-pbkdf2"):
            setattr(request, arg[1:], True)
        elif arg in ("-a", "-base64"):
            request.base64 = True
        elif arg == "-salt":
            request.nosalt = False
        elif arg in ("-p", "-P"):
            request.print_keys = 1 if arg == "-p" else 2
        elif arg in ("-list", "-ciphers"):
            request.list = True
        elif arg.startswith("-") and (arg[1:] in CIPHERS or arg[1:] in ALIASES):
            if request.cipher is not None:
                raise CommandError("enc: give one cipher")
            request.cipher = ALIASES.get(arg[1:], arg[1:])
        elif arg.startswith("-") and _CIPHER_LIKE.match(arg[1:]):
            raise CommandError(f"enc: unknown cipher {arg} ({LIST_HINT})")
        else:
            raise CommandError(f"enc: unknown option {arg} ({HELP_HINT})")
    if request.cipher is None and not request.list:
        raise CommandError(f"enc: choose a cipher ({LIST_HINT})")
    if "-iter" in request.options:
        request.pbkdf2 = True
    return request


def _hex(option, text):
    if len(text) % 2:
        raise CommandError(f"enc: {option}: bad hex: an odd number of digits")
    try:
        return bytes.fromhex(text)
    except ValueError:
        raise CommandError(f"enc: {option}: bad hex: {text!r} holds a character that is not a hex digit") from None


def _exact(option, value, size, what, cipher):
    if len(value) != size:
        raise CommandError(
            f"enc: {option}: {cipher} takes {what} of exactly {size} bytes ({2 * size} hex digits), not "
            f"{len(value)}; openssl enc would pad or cut it without a word"
        )
    return value


def _password(options):
    """The password's bytes, or None: -k's argument as its bytes, -pass and
    -kfile as _files reads them for every command. -pass given beside -k or
    -kfile is the one taken."""
    if "-pass" in options:
        return read_password("enc", "-pass", options["-pass"])
    if "-k" in options and "-kfile" in options:   # openssl takes the later one without a word
        raise CommandError("enc: give -k or -kfile, not both")
    if "-kfile" in options:
        return read_password_file("enc", "-kfile", options["-kfile"])
    if "-k" in options:
        return os.fsencode(options["-k"])
    return None


def _integer(option, text, accepted, what):
    """text as a number of accepted (a range or a tuple), or a CommandError saying what is."""
    # int() would also take "1_000", " 12" and digits of other scripts, and
    # refuse a string of thousands of digits with a message of its own;
    # openssl takes plain decimal digits.
    if not re.fullmatch(r"[+-]?[0-9]+", text, re.ASCII):
        raise CommandError(f"enc: {option} takes a whole number, not {text!r}")
    if len(text.lstrip("+-").lstrip("0")) > 20 or int(text) not in accepted:
        raise CommandError(f"enc: {option}: {what}")
    return int(text)


def _digest(options):
    """-md's digest as kdf takes it: openssl's spelling (sha3-256, blake2b512) or hashlib's, in any case."""
    given = options.get("-md", DEFAULT_DIGEST)
    name = _digests.options().get("-" + given.lower().replace("_", "-"))
    if name is None:
        raise CommandError(f"enc: -md: unknown digest {given} (python -m ocelot_crypto dgst -help lists them)")
    return name


class _Keying:
    """The key and IV of one run, the salt they were made with, and the header
    a password-made file starts with."""

    def __init__(self, request, spec, source):
        options = request.options
        name = request.cipher
        self.spec = spec
        self.password = _password(options)
        iv = _exact("-iv", _hex("-iv", options["-iv"]), spec.iv_size or BLOCK, "an IV", name) \
            if "-iv" in options else None
        self.given_iv = iv
        self.header = b""
        self.salt = None   # None where no salt went into the key: -K, or -nosalt
        if "-K" in options:
            if self.password is not None:
                raise CommandError("enc: give -K or a password, not both")
            if "-S" in options:
                raise CommandError("enc: -S goes with a password: -K is the key itself")
            self.key = _exact("-K", _hex("-K", options["-K"]), spec.key_size, "a key", name)
            if spec.iv_size and iv is None:
                raise CommandError(f"enc: {name} needs -iv with -K")
            self.iv = iv
            return
        if self.password is None:
            raise CommandError("enc: give -K HEX, -pass SOURCE, -k TEXT or -kfile FILE")
        self.digest = _digest(options)
        self.iterations = None
        if request.pbkdf2:
            self.iterations = _integer("-iter", options.get("-iter", str(PBKDF2_DEFAULT_ITERATIONS)),
                                       range(1, MAX_ITERATIONS + 1),
                                       f"the count must be from 1 to {MAX_ITERATIONS}")
        self.salt = self._salt(request, source)
        self.key, self.iv = self.derive(self.digest, self.iterations)

    def derive(self, digest, iterations):
        """Key and IV from the password and salt: PBKDF2 with that many
        iterations, EVP_BytesToKey for None. An IV given with -iv wins."""
        spec, salt = self.spec, self.salt or b""
        if iterations is not None:
            derived = kdf.pbkdf2_hmac(digest, self.password, salt, iterations, spec.key_size + spec.iv_size)
            key, iv = derived[:spec.key_size], derived[spec.key_size:]
        else:
            key, iv = kdf.evp_bytes_to_key(self.password, salt, spec.key_size, spec.iv_size, hash=digest)
        return key, self.given_iv if self.given_iv is not None else (iv or None)

    def _salt(self, request, source):
        options = request.options
        if request.nosalt:
            if "-S" in options:
                raise CommandError("enc: give -S or -nosalt, not both")
            return None
        if "-S" in options:
            salt = _hex("-S", options["-S"])
            if len(salt) != SALT_SIZE:
                raise CommandError(f"enc: -S takes a salt of exactly {SALT_SIZE} bytes ({2 * SALT_SIZE} hex "
                                   f"digits), not {len(salt)}; openssl enc would pad or cut it")
            # As in OpenSSL 3, a file made with -S has no header and all of it
            # is ciphertext. A header holding this very salt is then no
            # chance: its file decrypted from the top would come out right
            # but for a block or two of garbage, which no error would show.
            if not request.encrypt and source.peek(len(SALT_MAGIC) + SALT_SIZE) == SALT_MAGIC + salt:
                raise CommandError("enc: the input starts with a Salted__ header holding this salt: leave out -S, "
                                   "which is for files without a header")
            return salt
        if request.encrypt:
            salt = os.urandom(SALT_SIZE)
            self.header = SALT_MAGIC + salt
            return salt
        header = source.read(len(SALT_MAGIC) + SALT_SIZE)
        if len(header) < len(SALT_MAGIC) + SALT_SIZE or not header.startswith(SALT_MAGIC):
            raise CommandError(f"enc: bad magic number: {_without_header(header, request)}")
        return header[len(SALT_MAGIC):]

    def lines(self):
        """What -p and -P print, as openssl prints it: the salt (where one
        was used), the key and, for a cipher with one, the IV."""
        lines = [] if self.salt is None else [f"salt={self.salt.hex().upper()}"]
        lines.append(f"key={self.key.hex().upper()}")
        if self.spec.iv_size:
            lines.append(f"iv ={self.iv.hex().upper()}")
        return "".join(line + "\n" for line in lines).encode()


def _looks_like_base64(start):
    return _BASE64_TEXT.fullmatch(start) is not None


def _without_header(header, request):
    """Why the input has no Salted__ header, as far as its first bytes tell."""
    if not header:
        return "the input is empty, and a file made from a password starts with a Salted__ header"
    if len(header) < len(SALT_MAGIC) + SALT_SIZE and (header.startswith(SALT_MAGIC)
                                                      or SALT_MAGIC.startswith(header)):
        return f"the input ends inside its Salted__ header, after {len(header)} bytes: cut short?"
    if not request.base64 and _looks_like_base64(header):
        return "the input has no Salted__ header, but looks like base64 text: add -a"
    return ("the input has no Salted__ header: a file made with -S SALT needs the same -S here, one made with "
            "-nosalt needs -nosalt, and one made with -K needs that key")


def _new_cipher(spec, key, iv, options):
    if spec.module is ARC4:
        return ARC4.new(key)
    extra = {}
    if spec.segment_size is not None:
        extra["segment_size"] = spec.segment_size
    if spec.effective_keylen is not None:
        extra["effective_keylen"] = spec.effective_keylen
    if spec.module is RC5:
        extra["rounds"] = _integer("-rounds", options.get("-rounds", "12"), RC5_ROUNDS, "rounds must be 8, 12 or 16")
    elif "-rounds" in options:
        raise CommandError("enc: -rounds goes with the rc5 ciphers only")
    try:
        return spec.module.new(key, spec.mode, iv if spec.iv_size else None, **extra)
    except ValueError as e:
        raise CommandError(f"enc: {e}") from None


class _Blocks:
    """Feeds a cipher whole blocks, holding back what it cannot take yet: the
    partial block, and when unpadding, the last whole block too."""

    def __init__(self, operation, block, hold_last):
        self.operation, self.block, self.hold_last = operation, block, hold_last
        self.pending = b""
        self.previous = b""   # the last block given to the cipher: CBC's chaining value for the one held back

    def feed(self, data):
        data = self.pending + data
        usable = len(data) - len(data) % self.block
        if self.hold_last and usable == len(data):
            usable -= self.block
        usable = max(usable, 0)
        self.pending = data[usable:]
        if not usable:
            return b""
        self.previous = data[usable - self.block:usable]
        return self.operation(data[:usable])


class _Start:
    """An input that keeps its first bytes (decoded, with -a), for saying what
    the input looks like when it cannot be decrypted, and can give back bytes
    it was asked for to look at."""

    def __init__(self, inner):
        self.inner = inner
        self.start = b""
        self.back = b""

    def read(self, n):
        data, self.back = self.back[:n], self.back[n:]
        if len(data) < n:
            more = self.inner.read(n - len(data))
            if len(self.start) < START_BYTES:
                self.start += more[:START_BYTES - len(self.start)]
            data += more
        return data

    def peek(self, n):
        data = self.read(n)
        self.back = data + self.back
        return data

    def fileno(self):
        return self.inner.fileno()

    def close(self):
        self.inner.close()


def _file_option(request, option):
    """The file an option names; None for "-", standard input or output as openssl reads it."""
    path = request.options.get(option)
    return None if path == "-" else path


def run(args):
    request = _parse(args)
    if request.list:
        Output(None).write(list_text().encode())
        return 0
    spec = CIPHERS[request.cipher]
    source = open_input(_file_option(request, "-in"))
    if request.base64 and not request.encrypt:
        source = Base64Input(source)
    source = _Start(source)
    try:
        keying = _Keying(request, spec, source)
        cipher = _new_cipher(spec, keying.key, keying.iv, request.options)
        if request.print_keys == 2:
            Output(None).write(keying.lines())
            return 0
        out = Output(_file_option(request, "-out"))
        if request.print_keys:
            # Before any output: on standard output the lines come first, as openssl prints them.
            Output(None).write(keying.lines())
        if request.base64 and request.encrypt:
            out = Base64Output(out)
        try:
            _transform(request, spec, keying, cipher, source, out)
            out.commit()
        except BaseException:
            out.abandon()
            raise
    finally:
        source.close()
    return 0


def _transform(request, spec, keying, cipher, source, out):
    padded = spec.padded and not request.nopad
    operation = cipher.encrypt if request.encrypt else cipher.decrypt
    out.write(keying.header)
    if not spec.padded:   # byte-wise modes: no blocks to gather
        for piece in chunks(source, request.cipher):
            out.write(operation(piece))
        return
    blocks = _Blocks(operation, BLOCK, hold_last=padded and not request.encrypt)
    for piece in chunks(source, request.cipher):
        out.write(blocks.feed(piece))
    rest = blocks.pending
    if request.encrypt and padded:
        out.write(operation(pad(rest, BLOCK)))
        return
    diagnosis = None if request.encrypt else _Diagnosis(request, spec, keying, source)
    if len(rest) % BLOCK:
        raise CommandError(f"enc: the input is not a whole number of {BLOCK}-byte blocks ({len(rest) % BLOCK} bytes "
                           f"over){'' if diagnosis is None else ': ' + diagnosis.not_whole()}")
    if not padded:
        out.write(operation(rest))
        return
    if not rest:
        raise CommandError(f"enc: bad decrypt: {diagnosis.no_block()}")
    try:
        out.write(unpad(operation(rest), BLOCK))
    except ValueError:
        raise CommandError(f"enc: bad decrypt: {diagnosis.bad_padding(blocks.previous, rest)}") from None


class _Diagnosis:
    """What a decryption that failed most likely needs: one clause for its error line."""

    def __init__(self, request, spec, keying, source):
        self.request, self.spec, self.keying = request, spec, keying
        self.start = source.start

    def _base64(self):
        if not self.request.base64 and _looks_like_base64(self.start):
            return "the input looks like base64 text: add -a"
        return None

    def _header_kept(self):
        """A Salted__ header decrypted as data: -S, -nosalt or -K given for a file made from a password and a salt."""
        if self.start.startswith(SALT_MAGIC) and (self.keying.salt is None or "-S" in self.request.options):
            if "-K" in self.request.options:
                return "the input starts with a Salted__ header: it was made from a password, not a key"
            given = "-nosalt" if self.keying.salt is None else "-S"
            return f"the input starts with a Salted__ header: leave out {given}, the salt is in the file"
        return None

    def not_whole(self):
        return self._base64() or "cut short, or made with another cipher or mode?"

    def no_block(self):
        if self.keying.header or self.start.startswith(SALT_MAGIC):
            return "the input ends after its Salted__ header: cut short?"
        return "the input holds no block"

    def bad_padding(self, previous, last):
        found = self._base64() or self._header_kept()
        if found:
            return found
        if self.keying.password is not None:
            found = self._other_derivation(previous, last)
            if found:
                return found
            return "wrong password, or the input is not padded (try -nopad)"
        return "wrong key or IV, or the input is not padded (try -nopad)"

    def _padding_fits(self, key, iv, previous, last):
        cipher = _new_cipher(self.spec, key, previous or iv, self.request.options)
        try:
            unpad(cipher.decrypt(last), BLOCK)
        except ValueError:
            return False
        return True

    def _other_derivation(self, previous, last):
        """The key derivation a file from another openssl most likely used, if
        its key and IV give the last block good padding: md5 is the digest
        before OpenSSL 1.1.0 (sha256 after), and -pbkdf2 is easily left out."""
        keying = self.keying
        other = "md5" if keying.digest != "md5" else DEFAULT_DIGEST
        pbkdf2 = keying.iterations is not None
        toggled = None if pbkdf2 else PBKDF2_DEFAULT_ITERATIONS
        for digest, iterations in [(other, keying.iterations), (keying.digest, toggled), (other, toggled)]:
            if self._padding_fits(*keying.derive(digest, iterations), previous, last):
                changes = []
                if digest != keying.digest:
                    changes.append(f"-md {digest}" + (" (the digest before OpenSSL 1.1.0)" if digest == "md5" else ""))
                if iterations != keying.iterations:
                    changes.append("no -pbkdf2 or -iter" if pbkdf2 else "-pbkdf2")
                return f"the padding comes out right with {' and '.join(changes)}: try that"
        return None
