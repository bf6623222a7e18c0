"""`dgst`: digests of files or standard input, one line each as `openssl dgst` prints them.

    dgst -md2|-md5|-sha1|-ripemd160 [--save-state F] [--resume F] [FILE ...]

--resume F starts from the state string in F; --save-state F writes the state
string reached after the input to F. With them the input may be hashed in
parts: the first part with --save-state, the next with --resume.
"""

import os

import ocelot_crypto
from ocelot_crypto._files import CommandError, Output, OutputError, chunks, open_input, report

# The option, and the label openssl dgst prints (MD2, which OpenSSL 3 no longer has, in the same style).
DIGESTS = {"-md2": ("md2", "MD2"), "-md5": ("md5", "MD5"), "-sha1": ("sha1", "SHA1"), "-ripemd160": ("ripemd160", "RIPEMD-160")}
DIGEST_OPTIONS = ", ".join(DIGESTS)
HELP_HINT = "python -m ocelot_crypto dgst -help lists them"
# A saved state is a few hundred bytes; reading more than this of a --resume
# file would only fill memory (it may be endless, as /dev/zero is).
MAX_STATE_BYTES = 4096


def _parse(args):
    digest, save, resume, files = None, None, None, []
    it = iter(args)
    for arg in it:
        if arg in DIGESTS:
            if digest is not None:
                raise CommandError("dgst: give one digest option")
            digest = DIGESTS[arg]
        elif arg in ("--save-state", "--resume"):
            value = next(it, None)
            if value is None:
                raise CommandError(f"dgst: {arg} needs a file name")
            if arg == "--save-state":
                save = value
            else:
                resume = value
        elif arg.startswith("-") and arg != "-":
            raise CommandError(f"dgst: unknown option {arg} ({HELP_HINT})")
        else:
            files.append(arg)
    if digest is None:
        raise CommandError(f"dgst: choose a digest: {DIGEST_OPTIONS}")
    if (save or resume) and len(files) > 1:
        raise CommandError("dgst: --save-state and --resume go with one input")
    return digest, save, resume, files


def _start(name, resume):
    if resume is None:
        return ocelot_crypto.new(name)
    source = open_input(resume)
    try:
        state = source.read(MAX_STATE_BYTES + 1)
    finally:
        source.close()
    try:
        if len(state) > MAX_STATE_BYTES:
            raise ValueError("longer than any state")
        return ocelot_crypto.from_state(name, state)
    except ValueError:
        raise CommandError(f"{resume}: not a saved {name} state") from None


def _digest(name, label, path, save, resume, stdout):
    h = _start(name, resume)
    stream = open_input(None if path == "-" else path)
    try:
        # Made before the input is read, so that a state file that cannot be
        # written fails at once; it appears only once the whole input was hashed.
        saved = None if save is None else Output(save)
        try:
            for piece in chunks(stream, path or "stdin"):
                h.update(piece)
            if saved is not None:
                saved.write(h.getstate())
                saved.commit()
        except BaseException:
            if saved is not None:
                saved.abandon()
            raise
    finally:
        stream.close()
    shown = "stdin" if path in (None, "-") else path
    # The name as the argument's bytes, as openssl prints it, whatever the encoding.
    stdout.write(f"{label}(".encode() + os.fsencode(shown) + f")= {h.hexdigest()}\n".encode())


def run(args):
    (name, label), save, resume, files = _parse(args)
    stdout = Output(None)
    status = 0
    # As openssl dgst does, an input that cannot be read is reported and the others still done.
    for path in files or [None]:
        try:
            _digest(name, label, path, save, resume, stdout)
        except OutputError:
            raise
        except CommandError as e:
            stdout.flush()   # the lines before it first, where both go to one terminal
            report(e)
            status = 1
    stdout.flush()
    return status
