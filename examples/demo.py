"""A tour of Ocelot: hex text, the life of a handle, every cipher, and a
digest that is stored on disk halfway and resumed in a fresh process; then
the same through ocelot_crypto's objects, and a state string handed from one
module to the other."""
import os
import subprocess
import sys
import tempfile

import Ocelot
import ocelot_crypto
from ocelot_crypto import DES3, RC2, padding


def show_hex():
    print("== hex conversion")
    data = b"\x00\x7fOcelot\x80\xff"
    text = Ocelot.str2hex(data)
    print(f"  str2hex({data!r}) = {text.decode()}")
    print(f"  hex2str back     = {Ocelot.hex2str(text.upper())!r}")


def show_handle_life():
    print("== the life of a handle")
    h = Ocelot.new_BlockCipher(b"any key", Ocelot.CBC, b"8 bytes!")
    print(f"  new_BlockCipher gives {h.decode()}")
    print(f"  its mode: {Ocelot.BlockCipher_getmode(h)} (CBC is {Ocelot.CBC})")
    try:
        Ocelot.BlockCipher_encrypt(h, b"12345678")
    except SystemError as e:
        print(f"  a bare BlockCipher cannot encrypt: SystemError {e}")
    Ocelot.delete_StreamCipher(h)
    try:
        Ocelot.BlockCipher_getmode(h)
    except TypeError as e:
        print(f"  after delete the handle is refused: {e}")


IV = bytes.fromhex("fedcba9876543210")
CIPHERS = [
    # name, constructor arguments, mode
    ("RC2Cipher", (b"a variable-length key", Ocelot.CBC, IV)),
    ("RC5Cipher", (b"a variable-length key", Ocelot.CFB, IV, 12)),
    ("BlowfishCipher", (b"a variable-length key", Ocelot.CBC, IV)),
    ("IDEACipher", (b"sixteen byte key", Ocelot.CFB, IV)),
    ("DESCipher", (bytes.fromhex("0123456789abcdef"), Ocelot.CBC, IV)),
    ("DES3Cipher", (bytes.fromhex("0123456789abcdeffedcba9876543210"), Ocelot.CFB, IV)),
    ("CASTCipher", (b"at least eleven bytes", Ocelot.ECB, IV)),
    ("RC4Cipher", (b"a stream key", Ocelot.ECB)),
]


def show_ciphers():
    print("== ciphers: encrypt in pieces, decrypt with a second object")
    message = b"Attack at dawn; bring the 64-bit blocks. " * 2
    message = message[: len(message) // 8 * 8]   # ECB and CBC need whole blocks
    for name, args in CIPHERS:
        new = getattr(Ocelot, f"new_{name}")
        encrypt, decrypt = getattr(Ocelot, f"{name}_encrypt"), getattr(Ocelot, f"{name}_decrypt")
        sender, receiver = new(*args), new(*args)
        cut = 24 if args[1] != Ocelot.CFB and name != "RC4Cipher" else 13
        ciphertext = encrypt(sender, message[:cut]) + encrypt(sender, message[cut:])
        plaintext = decrypt(receiver, ciphertext[:40]) + decrypt(receiver, ciphertext[40:])
        mode = {1: "ECB", 2: "CBC", 3: "CFB"}[Ocelot.StreamCipher_getmode(sender)]
        print(f"  {name:15} {mode}  {Ocelot.str2hex(ciphertext[:16]).decode()}...  "
              f"round trip {'ok' if plaintext == message else 'FAILED'}")
        Ocelot.delete_StreamCipher(sender)
        Ocelot.delete_StreamCipher(receiver)
    des = Ocelot.new_DESCipher(bytes.fromhex("0101010101010101"), Ocelot.ECB, b"")
    print(f"  DESCipher_isWeak(0101010101010101) = {Ocelot.DESCipher_isWeak(des)}")
    Ocelot.delete_DESCipher(des)


RESUME = """
import sys, Ocelot
state_file, data_file, offset = sys.argv[1], sys.argv[2], int(sys.argv[3])
h = Ocelot.new_SHAHash(b"")
with open(state_file, "rb") as f:
    Ocelot.SHAHash_setstate(h, f.read())
with open(data_file, "rb") as f:
    f.seek(offset)
    for piece in iter(lambda: f.read(65536), b""):
        Ocelot.SHAHash_update(h, piece)
print(Ocelot.SHAHash_hexdigest(h).decode())
"""


def show_resumed_digest():
    print("== a digest stored halfway and resumed in a fresh process")
    with tempfile.TemporaryDirectory() as tmp:
        data_file, state_file = os.path.join(tmp, "data.bin"), os.path.join(tmp, "sha1.state")
        with open(data_file, "wb") as f:
            f.write(os.urandom(1_000_003))
        half = 500_001
        h = Ocelot.new_SHAHash(b"")
        with open(data_file, "rb") as f:
            while f.tell() < half:
                Ocelot.SHAHash_update(h, f.read(min(65536, half - f.tell())))
        state = Ocelot.SHAHash_getstate(h)
        with open(state_file, "wb") as f:
            f.write(state)
        Ocelot.delete_Hash(h)
        print(f"  stored a {len(state)}-byte state after {half} bytes")
        resumed = subprocess.run([sys.executable, "-c", RESUME, state_file, data_file, str(half)],
                                 capture_output=True, text=True, check=True).stdout.strip()
        with open(data_file, "rb") as f:
            one_pass = Ocelot.new_SHAHash(f.read())
        direct = Ocelot.SHAHash_hexdigest(one_pass).decode()
        Ocelot.delete_Hash(one_pass)
        print(f"  resumed in a new process: {resumed}")
        print(f"  one pass:                 {direct}")
        print(f"  equal: {resumed == direct}")
    for name in ("MD2Hash", "MD5Hash", "SHAHash", "RIPEMDHash"):
        h = getattr(Ocelot, f"new_{name}")(b"abc")
        print(f"  {name:10} of 'abc' = {Ocelot.Hash_hexdigest(h).decode()}")
        Ocelot.delete_Hash(h)


def show_objects():
    print("== ocelot_crypto: objects, padding and the modes the flat module lacks")
    message = b"Attack at dawn; any length will do."
    key = bytes.fromhex("0123456789abcdeffedcba987654321089abcdef01234567")   # three keys
    makers = (("CBC", lambda: DES3.new(key, DES3.MODE_CBC, iv=IV)),
              ("CTR", lambda: DES3.new(key, DES3.MODE_CTR, nonce=IV[:4])),
              ("OFB", lambda: DES3.new(key, DES3.MODE_OFB, iv=IV)))
    for name, make in makers:
        data = padding.pad(message, DES3.block_size) if name == "CBC" else message
        with make() as sender, make() as receiver:   # one object each way: both chain from the same IV
            ciphertext = sender.encrypt(data)
            plaintext = receiver.decrypt(ciphertext)
        if name == "CBC":
            plaintext = padding.unpad(plaintext, DES3.block_size)
        print(f"  DES3 {name}  {ciphertext[:16].hex()}...  round trip {'ok' if plaintext == message else 'FAILED'}")
    with RC2.new(b"forty bits", RC2.MODE_ECB, effective_keylen=40) as rc2:
        print(f"  RC2 with 40 effective bits: {rc2.encrypt(bytes(8)).hex()}")
    print(f"  md4 of 'abc' = {ocelot_crypto.md4(b'abc').hexdigest()}")


def show_state_between_modules():
    print("== a state string from the flat module resumed by ocelot_crypto")
    flat = Ocelot.new_RIPEMDHash(b"begun in the flat module, ")
    state = Ocelot.RIPEMDHash_getstate(flat)
    Ocelot.delete_Hash(flat)
    h = ocelot_crypto.from_state("ripemd160", state)
    h.update(b"finished as an object")
    whole = ocelot_crypto.ripemd160(b"begun in the flat module, finished as an object")
    print(f"  resumed: {h.hexdigest()}")
    print(f"  equal to one pass: {h.hexdigest() == whole.hexdigest()}")


if __name__ == "__main__":
    show_hex()
    show_handle_life()
    show_ciphers()
    show_resumed_digest()
    show_objects()
    show_state_between_modules()
