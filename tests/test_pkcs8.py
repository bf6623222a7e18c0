"""ocelot_crypto.pkcs8 and `python -m ocelot_crypto pkcs8` against files the
real openssl encrypts: every PBES1 and PKCS#12 scheme, PBES2 over each of our
CBC ciphers, the old PEM keys with DEK-Info; the key compared with openssl's
own decryption of the same file. Hostile files fail in one line."""

import os

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from keyfiles import LEGACY, PASSWORD, assert_refused, faulty, keys, needs_openssl, openssl, ours  # noqa: F401
from ocelot_crypto import pkcs8

pytestmark = needs_openssl

# (how openssl is asked to encrypt, the key it encrypts)
PKCS8_CASES = [
    *[(["-v1", scheme], "rsa") for scheme in (
        "PBE-MD5-DES", "PBE-SHA1-DES", "PBE-MD5-RC2-64", "PBE-SHA1-RC2-64",
        "PBE-SHA1-RC4-128", "PBE-SHA1-RC4-40", "PBE-SHA1-3DES", "PBE-SHA1-2DES",
        "PBE-SHA1-RC2-128", "PBE-SHA1-RC2-40")],
    *[(["-v2", cipher, "-v2prf", "hmacWithSHA256"], "rsa") for cipher in (
        "des-cbc", "des-ede3-cbc", "rc2-cbc", "rc2-40-cbc", "rc2-64-cbc", "bf-cbc", "cast5-cbc")],
    *[(["-v2", "des-ede3-cbc", "-v2prf", prf], "ec") for prf in (
        "hmacWithSHA1", "hmacWithSHA224", "hmacWithSHA384", "hmacWithSHA512")],
    (["-v1", "PBE-SHA1-3DES"], "dsa"),
]

# (openssl's option for the old PEM encryption, the key)
DEK_CASES = [("-des", "rsa"), ("-des3", "rsa"), ("-des-ede-cbc", "rsa"), ("-bf", "rsa"), ("-cast", "rsa"),
             ("-rc2", "rsa"), ("-rc2-40-cbc", "rsa"), ("-rc2-64-cbc", "rsa"), ("-des-ede3-cfb", "rsa"),
             ("-bf-ofb", "rsa"), ("-des3", "ec"), ("-des3", "dsa")]


def _source(keys, kind):
    path = os.path.join(keys.dir, f"{kind}-traditional.pem")
    if not os.path.exists(path):
        with open(path, "wb") as f:
            f.write(keys.traditional[kind])
    return path


def _decrypted_by_openssl(path, password=PASSWORD, command="pkcs8"):
    # openssl 3's pkcs8 reads PKCS#8 only; pkey reads the old PEM keys and prints PKCS#8 too.
    return openssl(command, *LEGACY, "-in", path, "-passin", f"pass:{password}").stdout


@pytest.mark.parametrize("options, kind", PKCS8_CASES, ids=lambda v: "-".join(v) if isinstance(v, list) else v)
def test_pkcs8_files_of_openssl(keys, tmp_path, options, kind):
    path = str(tmp_path / "key.pem")
    openssl("pkcs8", "-topk8", *LEGACY, *options, "-in", _source(keys, kind), "-passout", f"pass:{PASSWORD}",
            "-out", path)
    ours_pem = pkcs8.to_pem(pkcs8.decrypt(open(path, "rb").read(), PASSWORD))
    assert ours_pem == _decrypted_by_openssl(path) == keys.pkcs8[kind]
    with pytest.raises(ValueError, match="wrong password or corrupt data"):
        pkcs8.decrypt(open(path, "rb").read(), "not " + PASSWORD)


@pytest.mark.parametrize("option, kind", DEK_CASES)
def test_old_pem_files_of_openssl(keys, tmp_path, option, kind):
    path = str(tmp_path / "key.pem")
    # openssl 3.6's dsa command no longer takes -traditional; its pkey writes the same file.
    tool = {"rsa": "rsa", "dsa": "pkey", "ec": "ec"}[kind]
    openssl(tool, *LEGACY, "-in", _source(keys, kind), *(["-traditional"] if kind != "ec" else []), option,
            "-passout", f"pass:{PASSWORD}", "-out", path)
    assert b"DEK-Info: " in open(path, "rb").read()
    ours_pem = pkcs8.to_pem(pkcs8.decrypt(open(path, "rb").read(), PASSWORD.encode()))
    assert ours_pem == _decrypted_by_openssl(path, command="pkey") == keys.pkcs8[kind]
    with pytest.raises(ValueError, match="wrong password or corrupt data"):
        pkcs8.decrypt(open(path, "rb").read(), b"not it")


def _pbes1_md2(der_key, password, cipher):
    """An EncryptedPrivateKeyInfo under pbeWithMD2AndDES-CBC or -RC2-CBC, made
    with pycryptodome's MD2 and ciphers: openssl 3 has no MD2 to make one."""
    MD2 = pytest.importorskip("Crypto.Hash.MD2")
    from asn1crypto import algos, keys as asn1_keys
    from Crypto.Cipher import ARC2, DES
    from Crypto.Util.Padding import pad
    salt, count = os.urandom(8), 1000
    block = MD2.new(password + salt).digest()
    for _ in range(count - 1):
        block = MD2.new(block).digest()
    key, iv = block[:8], block[8:16]
    if cipher == "des":
        encrypted = DES.new(key, DES.MODE_CBC, iv).encrypt(pad(der_key, 8))
        oid = "1.2.840.113549.1.5.1"
    else:
        encrypted = ARC2.new(key, ARC2.MODE_CBC, iv, effective_keylen=64).encrypt(pad(der_key, 8))
        oid = "1.2.840.113549.1.5.4"
    algorithm = algos.EncryptionAlgorithm({"algorithm": oid,
                                           "parameters": algos.Pbes1Params({"salt": salt, "iterations": count})})
    return asn1_keys.EncryptedPrivateKeyInfo({"encryption_algorithm": algorithm,
                                              "encrypted_data": encrypted}).dump()


@pytest.mark.parametrize("cipher", ["des", "rc2"])
def test_pbes1_with_md2(keys, cipher):
    from asn1crypto import pem
    _, _, der = pem.unarmor(keys.pkcs8["rsa"])
    made = _pbes1_md2(der, b"secret", cipher)
    assert pkcs8.decrypt(made, b"secret") == der
    with pytest.raises(ValueError, match="wrong password"):
        pkcs8.decrypt(made, b"Secret")


@pytest.mark.parametrize("make", [
    ["pkcs8", "-topk8", "-v2", "aes-128-cbc"],
    ["pkcs8", "-topk8", "-v2", "aes-256-cbc", "-scrypt"],
    ["rsa", "-traditional", "-aes128"],
])
def test_aes_is_refused_by_name(keys, tmp_path, make):
    path = str(tmp_path / "key.pem")
    openssl(*make, "-in", _source(keys, "rsa"), "-passout", "pass:pw", "-out", path)
    with pytest.raises(ValueError, match=r"^unsupported (cipher aes-128-cbc|cipher AES-128-CBC|key derivation scrypt)$"):
        pkcs8.decrypt(open(path, "rb").read(), "pw")


def test_keys_not_encrypted(keys):
    for kind in ("rsa", "ec", "dsa"):
        assert pkcs8.to_pem(pkcs8.decrypt(keys.traditional[kind])) == keys.pkcs8[kind]
        assert pkcs8.to_pem(pkcs8.decrypt(keys.pkcs8[kind])) == keys.pkcs8[kind]


@pytest.fixture(scope="module")
def encrypted(keys, tmp_path_factory):
    """One file of each form: PKCS#8 PEM and DER, and the old PEM, with its DER."""
    from asn1crypto import pem
    directory = tmp_path_factory.mktemp("encrypted")
    made = {}
    for form, command in {
        "pkcs8-pem": ["pkcs8", "-topk8", "-v2", "des-ede3-cbc"],
        "pkcs8-der": ["pkcs8", "-topk8", "-v1", "PBE-SHA1-RC4-128", "-outform", "DER"],
        "dek-pem": ["rsa", "-traditional", "-des3"],
    }.items():
        path = str(directory / form)
        openssl(*command, *LEGACY, "-in", _source(keys, "rsa"), "-passout", "pass:pw", "-out", path)
        data = open(path, "rb").read()
        made[form] = (data, pem.unarmor(data) if form.endswith("pem") else None)
    return made


def _armoured(form, made, der):
    from asn1crypto import pem
    if made[1] is None:
        return der
    kind, headers, _ = made[1]
    return pem.armor(kind, der, headers=headers)


def unarmoured_key(keys):
    from asn1crypto import pem
    return pem.unarmor(keys.traditional["rsa"])[2]


def _dek_pem(der, password):
    """der as an old PEM RSA key under DES-EDE3-CBC, made by openssl enc: the
    key from EVP_BytesToKey with MD5 over the password and the IV as salt."""
    iv = os.urandom(8).hex().upper()
    printed = openssl("enc", "-des-ede3-cbc", "-md", "md5", "-S", iv, "-pass", f"pass:{password}", "-P").stdout
    key = next(line[4:] for line in printed.decode().splitlines() if line.startswith("key="))
    body = openssl("enc", "-des-ede3-cbc", "-K", key, "-iv", iv, input=der).stdout
    from asn1crypto import pem
    return pem.armor("RSA PRIVATE KEY", body, headers={"Proc-Type": "4,ENCRYPTED",
                                                       "DEK-Info": f"DES-EDE3-CBC,{iv}"})


def test_dek_pem_made_by_openssl_enc(keys):
    """The derivation the long-length case relies on, checked on a whole key."""
    made = _dek_pem(unarmoured_key(keys), "pw")
    assert pkcs8.to_pem(pkcs8.decrypt(made, "pw")) == keys.pkcs8["rsa"]


@pytest.mark.parametrize("form", ["pkcs8-pem", "pkcs8-der", "dek-pem"])
@pytest.mark.parametrize("fault", ["truncated", "flipped", "long", "password"])
def test_hostile_files_fail_in_one_line(keys, encrypted, tmp_path, form, fault):
    data, unarmoured = encrypted[form]
    der = unarmoured[2] if unarmoured else data
    # PKCS#8 has no MAC: a flipped byte of the key itself can give another
    # key that is whole, so a byte of the salt is flipped, which changes every
    # byte decrypted. The whole old PEM key is ciphertext, with padding to check.
    flip_at = {"pkcs8-pem": 40, "pkcs8-der": 25, "dek-pem": -5}[form]
    if fault == "password":
        bad = data
    elif form == "dek-pem" and fault == "long":   # the length to edit is inside the ciphertext
        bad = _dek_pem(faulty(unarmoured_key(keys), "long"), "pw")
    else:
        bad = _armoured(form, encrypted[form], faulty(der, fault, flip_at))
    path, out = tmp_path / "in", tmp_path / "out.pem"
    path.write_bytes(bad)
    args = ["pkcs8", "-in", str(path), "-passin", "pass:" + ("wrong" if fault == "password" else "pw"),
            "-out", str(out), *(["-inform", "DER"] if form == "pkcs8-der" else [])]
    line = assert_refused(ours(*args), str(out), str(path), bad)
    if fault in ("password", "flipped"):
        assert line.endswith("wrong password or corrupt data")


def test_command_line(keys, encrypted, tmp_path, monkeypatch):
    pem_file, der_file = tmp_path / "k.pem", tmp_path / "k.der"
    pem_file.write_bytes(encrypted["pkcs8-pem"][0])
    der_file.write_bytes(encrypted["pkcs8-der"][0])
    (tmp_path / "pass").write_bytes(b"pw\nnot this line\n")
    expected = keys.pkcs8["rsa"]
    runs = [
        (["-in", str(pem_file), "-passin", "pass:pw"], b""),
        (["-in", str(pem_file), "-passin", "env:OCELOT_TEST_PASS"], b""),
        (["-in", str(pem_file), "-passin", f"file:{tmp_path / 'pass'}"], b""),
        (["-in", str(pem_file), "-passin", "stdin"], b"pw\n"),
        (["-passin", "pass:pw"], encrypted["dek-pem"][0]),
        (["-in", str(der_file), "-inform", "DER", "-passin", "pass:pw"], b""),
    ]
    env = dict(os.environ, OCELOT_TEST_PASS="pw")
    for args, stdin in runs:
        proc = ours("pkcs8", *args, input=stdin, env=env)
        assert (proc.returncode, proc.stderr, proc.stdout) == (0, b"", expected), args
    refusals = [
        (["-in", str(pem_file)], "the key is encrypted: give its password with -passin"),
        (["-in", str(der_file), "-passin", "pass:pw"], "the input is not PEM (for DER give -inform DER)"),
        (["-in", str(pem_file), "-inform", "DER", "-passin", "pass:pw"], "the input is PEM, not DER"),
        (["-in", str(pem_file), "-passin", "env:OCELOT_NO_SUCH_VARIABLE"], "no such variable"),
    ]
    for args, message in refusals:
        proc = ours("pkcs8", *args)
        assert proc.returncode == 1 and message in proc.stderr.decode() and proc.stdout == b"", args


@settings(max_examples=40, deadline=None)
@given(data=st.data())
def test_damaged_der_raises_value_error_only(encrypted, data):
    """Whatever a damaged file holds, the reader raises ValueError, never another exception."""
    der = encrypted["pkcs8-pem"][1][2]
    position = data.draw(st.integers(0, len(der) - 1))
    kind = data.draw(st.sampled_from(["flip", "cut", "insert"]))
    if kind == "flip":
        damaged = der[:position] + bytes((der[position] ^ data.draw(st.integers(1, 255)),)) + der[position + 1:]
    elif kind == "cut":
        damaged = der[:position]
    else:
        damaged = der[:position] + data.draw(st.binary(min_size=1, max_size=4)) + der[position:]
    try:
        result = pkcs8.decrypt(damaged, "pw")
    except ValueError:
        return
    # PKCS#8 has no MAC: damage within the key's own bytes can leave a key
    # that is well formed, and that is what comes back.
    assert pkcs8.check_private_key_info(result, decrypted=False) == result
