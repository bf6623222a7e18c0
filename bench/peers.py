"""The objects under test: Ocelot's, and the same cipher or digest from each
Python peer that offers it. A peer that is not installed, or that lacks a
cipher or mode, gives None and its column shows '-'."""

import hashlib
import importlib
import warnings

import Ocelot

from cases import IV

# ---- Ocelot ----


def ocelot_cipher(case, mode):
    """A fresh object and the module's encrypt function for it."""
    if case.stream:
        handle = Ocelot.new_RC4Cipher(case.key, 1)
    else:
        new = getattr(Ocelot, "new_" + case.ocelot)
        extra = (case.rounds,) if case.rounds is not None else ()
        handle = new(case.key, getattr(Ocelot, mode), IV, *extra)
    return handle, getattr(Ocelot, case.ocelot + "_encrypt")


def ocelot_delete_cipher(handle):
    Ocelot.delete_StreamCipher(handle)


def ocelot_hash(case):
    """A fresh object and the module's functions for it, by operation name."""
    handle = getattr(Ocelot, "new_" + case.ocelot)(b"")
    ops = {op: getattr(Ocelot, f"{case.ocelot}_{op}") for op in ("update", "digest", "getstate", "setstate")}
    return handle, ops


# ---- optional peers ----


def _first_importable(*names):
    for name in names:
        try:
            return importlib.import_module(name)
        except ImportError:
            pass
    return None


class _Pycryptodome:
    def __init__(self):
        # Installed either as the drop-in package or as the side-by-side one.
        self.package = None
        for name in ("Crypto", "Cryptodome"):
            if _first_importable(name + ".Cipher.DES"):
                self.package = name
                break
        self.available = self.package is not None
        if self.available:
            self.version = importlib.import_module(self.package).__version__
        self.note = None if self.available else "pycryptodome is not installed: its columns are skipped"

    def cipher(self, case, mode, decrypt=False):
        if not self.available or not case.pycryptodome:
            return None
        module = importlib.import_module(f"{self.package}.Cipher.{case.pycryptodome}")
        if case.stream:
            return module.new(case.key).encrypt
        args = dict(case.pycryptodome_args)
        if mode == "CBC":
            args["iv"] = IV
        elif mode == "CFB":
            args.update(iv=IV, segment_size=64)
        obj = module.new(case.key, getattr(module, "MODE_" + mode), **args)
        return obj.decrypt if decrypt else obj.encrypt

    def hash(self, case):
        if not self.available or not case.pycryptodome:
            return None
        return importlib.import_module(f"{self.package}.Hash.{case.pycryptodome}").new()


class _Cryptography:
    def __init__(self):
        self.base = _first_importable("cryptography.hazmat.primitives.ciphers")
        self.available = self.base is not None
        if self.available:
            self.version = importlib.import_module("cryptography").__version__
            # The legacy algorithms and CFB moved to the decrepit package; older releases lack it.
            self.decrepit = _first_importable("cryptography.hazmat.decrepit.ciphers.algorithms")
            self.decrepit_modes = _first_importable("cryptography.hazmat.decrepit.ciphers.modes")
            self.errors = importlib.import_module("cryptography.exceptions")
        self.note = None if self.available else "cryptography is not installed: its columns are skipped"

    def _algorithm(self, name):
        for module in (self.decrepit, self.base.algorithms):
            if module is not None and hasattr(module, name):
                return getattr(module, name)
        return None

    def _mode(self, mode):
        if mode == "stream":
            return None
        if mode == "CFB" and self.decrepit_modes is not None and hasattr(self.decrepit_modes, "CFB"):
            return self.decrepit_modes.CFB(IV)
        return self.base.modes.ECB() if mode == "ECB" else getattr(self.base.modes, mode)(IV)

    def cipher(self, case, mode, decrypt=False):
        if not self.available or not case.cryptography:
            return None
        algorithm = self._algorithm(case.cryptography)
        if algorithm is None:
            return None
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")   # these algorithms are all flagged as legacy
            try:
                cipher = self.base.Cipher(algorithm(case.cryptography_key or case.key), self._mode(mode))
                return (cipher.decryptor() if decrypt else cipher.encryptor()).update
            except (self.errors.UnsupportedAlgorithm, ValueError):
                return None


pycryptodome = _Pycryptodome()
cryptography = _Cryptography()


def hashlib_hash(case):
    if not case.hashlib:
        return None
    try:
        return hashlib.new(case.hashlib)
    except ValueError:   # not every OpenSSL build hashlib runs on still offers it
        return None
