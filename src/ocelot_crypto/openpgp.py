"""Symmetrically encrypted OpenPGP messages (RFC 4880, RFC 2440, RFC 1991).

    from ocelot_crypto import openpgp
    openpgp.decrypt(message, b"passphrase")          # the literal data, as bytes
    openpgp.decrypt_to(message, b"passphrase", write)  # the same, handed to write() in pieces
    openpgp.encrypt(data, b"passphrase", "CAST5")    # a message gpg reads (3DES by default)

message is the file's bytes, binary or ASCII-armored. The session key comes
from the passphrase through the S2K of a v4 SKESK packet (simple, salted or
iterated and salted; MD5, SHA-1, RIPEMD-160 or a SHA-2 digest), decrypting the
SKESK's own session key where it has one; a message without an SKESK is read
as RFC 1991 wrote it, IDEA keyed with the passphrase's MD5. The data is a
SEIPD packet, whose MDC is checked before anything is handed on, or an old SED
packet (no integrity check). Compressed packets (ZIP, ZLIB, BZip2) are
expanded in pieces as they are handed on, so a small message that expands to
a great deal is never held whole. Ciphers: IDEA, TripleDES, CAST5, Blowfish.

Every failure is an OpenPGPError (a ValueError) with a one-line message.
"""

from __future__ import annotations

import base64
import binascii
import bz2
import hashlib
import os
import time
import zlib
from typing import Callable, Iterator, List, Optional, Tuple, Union

from ocelot_crypto import CAST, DES3, IDEA, Blowfish
from ocelot_crypto import new as _ocelot_hash
from ocelot_crypto._modes import MODE_CFB, MODE_OPENPGP

__all__ = ["OpenPGPError", "decrypt", "decrypt_to", "dearmor", "encrypt", "armor", "CIPHER_NAMES"]

# Pieces of this size at most are read, decrypted or expanded at a time.
CHUNK = 1 << 16
# gpg nests one compressed packet; a compressed packet inside a compressed
# packet many times over is how a quine-like bomb would look.
MAX_NESTING = 8


class OpenPGPError(ValueError):
    """The message cannot be decrypted: damaged, altered, a wrong passphrase, or unsupported."""


# ---- algorithms ------------------------------------------------------------

# RFC 4880 9.2: the cipher number, the module and its key length.
_CIPHERS = {1: (IDEA, 16), 2: (DES3, 24), 3: (CAST, 16), 4: (Blowfish, 16)}
# The key lengths of the ciphers RFC 4880 names and this module does not
# have: a session key of such a length after its algorithm byte is most
# likely a real message in a cipher we lack, though a wrong passphrase's
# noise now and then has that shape too.
_OTHER_KEY_SIZES = {7: 16, 8: 24, 9: 32, 10: 32, 11: 16, 12: 24, 13: 32}
# RFC 4880 9.4 and RFC 4880's SHA-224 (11); MD5, SHA-1 and RIPEMD-160 from ocelot_crypto.
_HASHES = {1: "md5", 2: "sha1", 3: "ripemd160", 8: "sha256", 9: "sha384", 10: "sha512", 11: "sha224"}
_OURS = ("md5", "sha1", "ripemd160")


def _cipher(algorithm: int):
    try:
        return _CIPHERS[algorithm]
    except KeyError:
        raise OpenPGPError(f"unsupported cipher algorithm {algorithm}") from None


def _hash(algorithm: int):
    try:
        name = _HASHES[algorithm]
    except KeyError:
        raise OpenPGPError(f"unsupported hash algorithm {algorithm}") from None
    if name in _OURS:
        return _ocelot_hash(name)
    try:
        return hashlib.new(name)
    except ValueError:   # an interpreter built without it
        raise OpenPGPError(f"unsupported hash algorithm {algorithm}") from None


# ---- ASCII armor (RFC 4880 6) ----------------------------------------------

_CRC24_INIT, _CRC24_POLY = 0xB704CE, 0x1864CFB


def _crc24(data: bytes) -> int:
    crc = _CRC24_INIT
    for byte in data:
        crc ^= byte << 16
        for _ in range(8):
            crc <<= 1
            if crc & 0x1000000:
                crc ^= _CRC24_POLY
    return crc & 0xFFFFFF


def _is_armored(data: bytes) -> bool:
    return data.lstrip()[:15] == b"-----BEGIN PGP "


def dearmor(data: bytes) -> bytes:
    """The packets of an armored message, its checksum checked; binary input as it is."""
    if not _is_armored(data):
        return bytes(data)
    lines = data.lstrip().splitlines()
    begin = lines[0].strip()
    if not (begin.endswith(b"-----") and begin[15:-5]):
        raise OpenPGPError("armor: a malformed BEGIN line")
    end = b"-----END " + begin[11:]
    i = 1
    while i < len(lines) and lines[i].strip():   # the armor headers, up to the blank line
        if b": " not in lines[i]:
            raise OpenPGPError("armor: a malformed header line")
        i += 1
    body, checksum = [], None
    for line in lines[i + 1:]:
        line = line.strip()
        if line == end:
            break
        if line.startswith(b"=") and checksum is None and len(line) == 5:
            checksum = line[1:]
        elif checksum is not None:
            raise OpenPGPError("armor: text after the checksum")
        else:
            body.append(line)
    else:
        raise OpenPGPError("armor: no END line")
    try:
        packets = base64.b64decode(b"".join(body), validate=True)
        crc = base64.b64decode(checksum, validate=True) if checksum is not None else None
    except binascii.Error:
        raise OpenPGPError("armor: bad base64") from None
    if crc is not None and int.from_bytes(crc, "big") != _crc24(packets):
        raise OpenPGPError("armor: the checksum does not match: the message is damaged")
    return packets


# ---- packet framing (RFC 4880 4.2) -----------------------------------------


class _Source:
    """Bytes read in order, from memory or from an iterator of pieces.

    take(n) gives exactly n bytes or raises; for a source in memory the length
    is checked against what is left before anything is read."""

    def __init__(self, data: Union[bytes, memoryview] = b"", pieces: Optional[Iterator[bytes]] = None,
                 what: str = "the input"):
        self.buffer = memoryview(data).toreadonly()
        self.pos = 0
        self.pieces = pieces
        self.what = what

    def _fill(self, n: int) -> bool:
        """Pulls pieces until n bytes are buffered; False at the end of the pieces."""
        if self.pieces is None:
            return len(self.buffer) - self.pos >= n
        held = [bytes(self.buffer[self.pos:])]
        have = len(held[0])
        while have < n:
            piece = next(self.pieces, None)
            if piece is None:
                break
            held.append(piece)
            have += len(piece)
        self.buffer, self.pos = memoryview(b"".join(held)), 0
        return have >= n

    def at_end(self) -> bool:
        return not self._fill(1)

    def left(self) -> Optional[int]:
        return len(self.buffer) - self.pos if self.pieces is None else None

    def take(self, n: int, purpose: str) -> bytes:
        if not self._fill(n):
            raise OpenPGPError(f"{purpose}: {n} bytes past the end of {self.what} "
                               f"({len(self.buffer) - self.pos} left)")
        out = bytes(self.buffer[self.pos:self.pos + n])
        self.pos += n
        return out

    def take_rest(self) -> Iterator[bytes]:
        while self._fill(1):
            n = min(CHUNK, len(self.buffer) - self.pos)
            yield self.take(n, "data")


def _new_length(source: _Source) -> Tuple[int, bool]:
    """A new-format length: (length, partial)."""
    first = source.take(1, "a packet length")[0]
    if first < 192:
        return first, False
    if first < 224:
        return ((first - 192) << 8) + source.take(1, "a packet length")[0] + 192, False
    if first == 255:
        return int.from_bytes(source.take(4, "a packet length"), "big"), False
    return 1 << (first & 0x1F), True


def _body(source: _Source, length: Optional[int], partial: bool, tag: int) -> Iterator[bytes]:
    """A packet's body in pieces; length None reads to the end (old format, type 3)."""
    if length is None:
        yield from source.take_rest()
        return
    while True:
        left = source.left()
        if left is not None and length > left:
            raise OpenPGPError(f"packet {tag}: a length of {length} bytes, past the end of {source.what} "
                               f"({left} left)")
        while length:
            n = min(CHUNK, length)
            yield source.take(n, f"packet {tag}")
            length -= n
        if not partial:
            return
        length, partial = _new_length(source)


def _packets(source: _Source) -> Iterator[Tuple[int, Iterator[bytes]]]:
    """(tag, body pieces) for each packet; a body the caller left unread is skipped."""
    while not source.at_end():
        first = source.take(1, "a packet header")[0]
        if not first & 0x80:
            raise OpenPGPError(f"not an OpenPGP packet (header byte 0x{first:02x})")
        length: Optional[int]
        if first & 0x40:
            tag = first & 0x3F
            length, partial = _new_length(source)
        else:
            tag, kind = (first >> 2) & 0x0F, first & 3
            partial = False
            length = None if kind == 3 else int.from_bytes(source.take(1 << kind, "a packet length"), "big")
        body = _body(source, length, partial, tag)
        yield tag, body
        for _ in body:
            pass


def _whole(body: Iterator[bytes], limit: Optional[int] = None, what: str = "a packet") -> bytes:
    pieces, size = [], 0
    for piece in body:
        size += len(piece)
        if limit is not None and size > limit:
            raise OpenPGPError(f"{what} is longer than {limit} bytes")
        pieces.append(piece)
    return b"".join(pieces)


# ---- keys ------------------------------------------------------------------

# An SKESK is a few dozen bytes; a larger one is not what it says it is.
_MAX_SKESK = 1024
# RFC 4880 3.7.1.3: the largest count its one byte can say.
_MAX_COUNT = (16 + 15) << (15 + 6)


def s2k(spec: bytes, passphrase: bytes, key_size: int) -> Tuple[bytes, int]:
    """The key of key_size bytes an S2K specifier makes of the passphrase, and the specifier's length."""
    if not spec:
        raise OpenPGPError("SKESK: no S2K specifier")
    mode = spec[0]
    need = {0: 2, 1: 10, 3: 11}.get(mode)
    if need is None:
        raise OpenPGPError(f"unsupported S2K mode {mode}")
    if len(spec) < need:
        raise OpenPGPError("SKESK: the S2K specifier is cut short")
    salt = spec[2:10] if mode else b""
    unit = salt + bytes(passphrase)
    count = len(unit)
    if mode == 3:
        c = spec[10]
        count = max(count, (16 + (c & 15)) << ((c >> 4) + 6))
    key = b""
    preload = 0
    while len(key) < key_size:
        h = _hash(spec[1])
        h.update(b"\0" * preload)   # each further context starts one more zero byte in
        if count == len(unit):
            h.update(unit)
        else:
            # The salt and passphrase over and over until count bytes were hashed,
            # a block of whole repeats at a time.
            block = unit * max(1, CHUNK // len(unit))
            whole, rest = divmod(count, len(block))
            for _ in range(whole):
                h.update(block)
            h.update(block[:rest])
        key += h.digest()
        preload += 1
    return key[:key_size], need


def _skesk_keys(body: bytes, passphrase: bytes) -> Tuple[int, bytes]:
    """(cipher number, session key) from a v4 SKESK."""
    if len(body) < 2:
        raise OpenPGPError("SKESK: cut short")
    if body[0] != 4:
        raise OpenPGPError(f"unsupported SKESK version {body[0]}")
    module, size = _cipher(body[1])
    key, used = s2k(body[2:], passphrase, size)
    encrypted = body[2 + used:]
    if not encrypted:
        return body[1], key
    # RFC 4880 5.3: the session key, after its algorithm's number, in CFB from a zero IV.
    session = module.new(key, MODE_CFB, b"\0" * 8, segment_size=64).decrypt(encrypted)
    algorithm = session[0]
    wanted = _CIPHERS.get(algorithm, (None, _OTHER_KEY_SIZES.get(algorithm)))[1]
    if wanted is None or len(session) != 1 + wanted:
        raise OpenPGPError("bad passphrase: the session key does not decrypt")
    if algorithm not in _CIPHERS:
        # The number came out of the passphrase's key: a wrong passphrase gives
        # one of another cipher now and then, and nothing here can tell the two apart.
        raise OpenPGPError(f"unsupported cipher algorithm {algorithm} (or a bad passphrase)")
    return algorithm, session[1:]


# ---- the encrypted data ----------------------------------------------------


def _quick_check(module, key: bytes, data: bytes) -> bool:
    """RFC 4880 5.7: the random prefix's last two bytes are repeated; a wrong key shows here."""
    if len(data) < 10:
        raise OpenPGPError("the encrypted data is cut short")
    prefix = module.new(key, MODE_CFB, b"\0" * 8, segment_size=64).decrypt(data[:10])
    return prefix[6:8] == prefix[8:10]


# Views, not slices, of the message and its plaintext: a slice of either
# would be a copy of all of it.


def _decrypt_seipd(module, key: bytes, body: bytes) -> memoryview:
    if not body or body[0] != 1:
        raise OpenPGPError(f"unsupported SEIPD version {body[0] if body else 'none'}")
    plain = memoryview(module.new(key, MODE_CFB, b"\0" * 8, segment_size=64).decrypt(memoryview(body)[1:]))
    mdc = bytes(plain[-22:])
    if len(plain) < 32 or mdc[:2] != b"\xd3\x14":
        raise OpenPGPError("MDC check failed: the message was altered or damaged")
    h = _ocelot_hash("sha1")
    h.update(plain[:-20])
    if h.digest() != mdc[2:]:
        raise OpenPGPError("MDC check failed: the message was altered or damaged")
    return plain[10:-22]


def _decrypt_sed(module, key: bytes, body: bytes) -> memoryview:
    return memoryview(module.new(key, MODE_OPENPGP, body[:10]).decrypt(memoryview(body)[10:]))


# ---- the decrypted packets -------------------------------------------------


def _expand(algorithm: int, body: Iterator[bytes]) -> Iterator[bytes]:
    """A compressed packet's data (RFC 4880 5.6), in pieces of at most CHUNK bytes."""
    if algorithm == 0:
        yield from body
        return
    if algorithm == 3:
        bz = bz2.BZ2Decompressor()
        for piece in body:
            while not bz.eof:
                try:
                    out = bz.decompress(piece, CHUNK)
                except (OSError, EOFError, ValueError) as e:
                    raise OpenPGPError(f"bzip2 data: {e}") from None
                piece = b""
                if out:
                    yield out
                if bz.needs_input:
                    break
        if not bz.eof:
            raise OpenPGPError("bzip2 data: cut short")
        return
    if algorithm not in (1, 2):
        raise OpenPGPError(f"unsupported compression algorithm {algorithm}")
    z = zlib.decompressobj(-15 if algorithm == 1 else 15)
    try:
        for piece in body:
            while not z.eof:
                out = z.decompress(piece, CHUNK)
                piece = z.unconsumed_tail
                if out:
                    yield out
                if not piece and len(out) < CHUNK:
                    break
            if z.eof:
                break
    except zlib.error as e:
        raise OpenPGPError(f"{'zip' if algorithm == 1 else 'zlib'} data: {e}") from None
    if not z.eof:
        raise OpenPGPError(f"{'zip' if algorithm == 1 else 'zlib'} data: cut short")


def _contents(source: _Source, write: Callable[[bytes], object], depth: int) -> int:
    """Hands the literal data of the packets in source to write; the number of literal packets."""
    literals = 0
    for tag, body in _packets(source):
        if tag == 11:   # literal data: format, name, date, then the data
            head = _Source(pieces=body, what="a literal data packet")
            head.take(1, "literal data")
            head.take(head.take(1, "literal data")[0] + 4, "literal data")
            for piece in head.take_rest():
                write(piece)
            literals += 1
        elif tag == 8:
            if depth >= MAX_NESTING:
                raise OpenPGPError("compressed packets nested too deep")
            first = next(body, b"")
            if not first:
                raise OpenPGPError("a compressed packet without its algorithm")
            rest = _chain(first[1:], body)
            inner = _Source(pieces=_expand(first[0], rest), what="the compressed data")
            literals += _contents(inner, write, depth + 1)
        elif tag in (2, 4, 10):   # signatures and one-pass signatures (not checked here), marker
            continue
        else:
            raise OpenPGPError(f"unexpected packet {tag} in the decrypted data")
    return literals


def _chain(first: bytes, rest: Iterator[bytes]) -> Iterator[bytes]:
    if first:
        yield first
    yield from rest


# ---- the message -----------------------------------------------------------


def decrypt_to(message: bytes, passphrase: bytes, write: Callable[[bytes], object]) -> None:
    """Decrypts message (binary or armored) with passphrase, handing the literal data to write.

    Nothing is handed on before the key is found and, for a SEIPD packet, the
    MDC over the whole message checked."""
    source = _Source(dearmor(message), what="the message")
    skesks: List[bytes] = []
    public_keys = 0
    found = None
    for tag, body in _packets(source):
        if tag == 3:
            skesks.append(_whole(body, _MAX_SKESK, "an SKESK packet"))
        elif tag == 1:
            public_keys += 1
        elif tag == 10:
            continue
        elif tag in (9, 18):
            found = (tag, _whole(body))
            break
        elif tag in (8, 11, 2, 4):
            raise OpenPGPError("the message is not encrypted")
        else:
            raise OpenPGPError(f"unexpected packet {tag} before the encrypted data")
    if found is None:
        raise OpenPGPError("no encrypted data in the message")
    if not source.at_end():
        raise OpenPGPError("data after the encrypted packet")
    tag, data = found
    if not skesks and public_keys:
        raise OpenPGPError("the message is encrypted to a public key only, not with a passphrase")
    candidates = [_skesk_keys(s, passphrase) for s in skesks] if skesks else [(1, _md5(passphrase))]
    start = data[1:11] if tag == 18 else data[:10]
    for algorithm, key in candidates:
        module, _ = _cipher(algorithm)
        if _quick_check(module, key, start):
            break
    else:
        raise OpenPGPError("bad passphrase (or the message is damaged)")
    plain = _decrypt_seipd(module, key, data) if tag == 18 else _decrypt_sed(module, key, data)
    if not _contents(_Source(plain, what="the decrypted data"), write, 0):
        raise OpenPGPError("no literal data in the message")


def _md5(passphrase: bytes) -> bytes:
    h = _ocelot_hash("md5")
    h.update(bytes(passphrase))
    return h.digest()


def decrypt(message: bytes, passphrase: bytes) -> bytes:
    """The literal data of message (binary or armored), decrypted with passphrase."""
    pieces: List[bytes] = []
    decrypt_to(message, passphrase, pieces.append)
    return b"".join(pieces)


# ---- encryption ------------------------------------------------------------

#: gpg's names of the ciphers encrypt() takes, and their numbers.
CIPHER_NAMES = {"IDEA": 1, "3DES": 2, "CAST5": 3, "BLOWFISH": 4}
#: gpg's S2K count when it is given none to calibrate: the largest one byte can say.
DEFAULT_S2K_COUNT = _MAX_COUNT
_MIN_COUNT = 16 << 6
# SHA-256 is what a reader of RFC 4880 has for sure beside SHA-1, and gpg reads every SHA-2.
_S2K_HASH = 8


def _count_byte(count: int) -> int:
    """The one-byte form of the smallest S2K count that is at least count."""
    if not _MIN_COUNT <= count <= _MAX_COUNT:
        raise ValueError(f"the S2K count must be from {_MIN_COUNT} to {_MAX_COUNT}")
    return next(c for c in range(256) if (16 + (c & 15)) << ((c >> 4) + 6) >= count)


def _header(tag: int, length: int) -> bytes:
    """A new-format packet header; lengths past four bytes' reach are not written here."""
    if length < 192:
        return bytes([0xC0 | tag, length])
    if length < 8384:
        n = length - 192
        return bytes([0xC0 | tag, (n >> 8) + 192, n & 0xFF])
    return bytes([0xC0 | tag, 255]) + length.to_bytes(4, "big")


# A body this long or longer has no four-byte length: it goes in partial
# lengths of 2**_PARTIAL_POWER bytes (RFC 4880 4.2.2.4), then a last definite one.
_DEFINITE_LIMIT = 1 << 32
_PARTIAL_POWER = 30


def _packet(tag: int, body: bytes) -> bytes:
    if len(body) < _DEFINITE_LIMIT:
        return _header(tag, len(body)) + body
    size = 1 << _PARTIAL_POWER
    view = memoryview(body)
    out: List[Union[bytes, memoryview]] = [bytes([0xC0 | tag])]
    while len(view) >= size:
        out += [bytes([224 + _PARTIAL_POWER]), view[:size]]
        view = view[size:]
    out += [_header(0, len(view))[1:], view]
    return b"".join(out)


def armor(packets: bytes) -> bytes:
    """The packets as an armored message (RFC 4880 6), with its CRC-24."""
    text = base64.b64encode(packets)
    lines = [text[i:i + 64] for i in range(0, len(text), 64)]
    crc = base64.b64encode(_crc24(packets).to_bytes(3, "big"))
    return b"\n".join([b"-----BEGIN PGP MESSAGE-----", b"", *lines, b"=" + crc, b"-----END PGP MESSAGE-----", b""])


def encrypt(data: bytes, passphrase: bytes, cipher: str = "3DES", *, armored: bool = False,
            s2k_count: int = DEFAULT_S2K_COUNT, filename: bytes = b"", date: Optional[int] = None) -> bytes:
    """data as a message that gpg --decrypt reads: a v4 SKESK with an iterated
    and salted SHA-256 S2K, and a SEIPD packet with its MDC around one literal
    data packet (binary, filename and date as given; the date defaults to now).

    cipher is one of CIPHER_NAMES (any case); 3DES, the one RFC 4880 requires
    of every reader, unless told. s2k_count is rounded up to the
    next count the S2K's one byte can say."""
    try:
        algorithm = CIPHER_NAMES[cipher.upper()]
    except (KeyError, AttributeError):
        raise ValueError(f"cipher must be one of {', '.join(CIPHER_NAMES)}, not {cipher!r}") from None
    filename = bytes(filename)
    if len(filename) > 255:
        raise ValueError("the file name of a literal data packet is at most 255 bytes")
    module, size = _CIPHERS[algorithm]
    spec = bytes([3, _S2K_HASH]) + os.urandom(8) + bytes([_count_byte(s2k_count)])
    key, _ = s2k(spec, passphrase, size)
    skesk = _packet(3, bytes([4, algorithm]) + spec)
    stamp = int(time.time()) if date is None else date
    head = b"b" + bytes([len(filename)]) + filename + (stamp & 0xFFFFFFFF).to_bytes(4, "big")
    prefix = os.urandom(8)
    # The plaintext is made in one buffer and the data copied into it once:
    # each concatenation would copy all of it again.
    plain = bytearray(prefix + prefix[-2:])
    if len(head) + len(data) < _DEFINITE_LIMIT:
        plain += _header(11, len(head) + len(data)) + head
        plain += data
    else:
        plain += _packet(11, head + bytes(data))
    plain += b"\xd3\x14"
    h = _ocelot_hash("sha1")
    h.update(plain)
    plain += h.digest()
    encrypted = module.new(key, MODE_CFB, b"\0" * 8, segment_size=64).encrypt(plain)
    if len(encrypted) + 1 < _DEFINITE_LIMIT:
        packets = b"".join([skesk, _header(18, len(encrypted) + 1), b"\x01", encrypted])
    else:
        packets = skesk + _packet(18, b"\x01" + encrypted)
    return armor(packets) if armored else packets
