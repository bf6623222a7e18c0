"""`dgst`: digests of files or standard input, one line each as `openssl dgst` prints them.

    dgst -md2|-md5|-sha1|-ripemd160 [--save-state F] [--resume F] [FILE ...]

--resume F starts from the state string in F; --save-state F writes the state
string reached after the input to F. With them the input may be hashed in
parts: the first part with --save-state, the next with --resume.
"""

import ocelot_crypto
from ocelot_crypto._files import CommandError, Output, chunks, open_input, report

# The option, and the label openssl dgst prints (MD2, which OpenSSL 3 no longer has, in the same style).
DIGESTS = {"-md2": ("md2", "MD2"), "-md5": ("md5", "MD5"), "-sha1": ("sha1", "SHA1"), "-ripemd160": ("ripemd160", "RIPEMD-160")}

USAGE = "usage: python -m ocelot_crypto dgst -md2|-md5|-sha1|-ripemd160 [--save-state F] [--resume F] [FILE ...]"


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
            raise CommandError(f"dgst: unknown option {arg}\n{USAGE}")
        else:
            files.append(arg)
    if digest is None:
        raise CommandError(f"dgst: choose a digest\n{USAGE}")
    if (save or resume) and len(files) > 1:
        raise CommandError("dgst: --save-state and --resume go with one input")
    return digest, save, resume, files


def _start(name, resume):
    if resume is None:
        return ocelot_crypto.new(name)
    try:
        with open(resume, "rb") as f:
            state = f.read()
    except OSError as e:
        raise CommandError(f"{resume}: {e.strerror}") from None
    try:
        return ocelot_crypto.from_state(name, state)
    except ValueError:
        raise CommandError(f"{resume}: not a saved {name} state") from None


def _digest(name, label, path, save, resume, out):
    h = _start(name, resume)
    stream = open_input(None if path == "-" else path)
    try:
        for piece in chunks(stream, path or "stdin"):
            h.update(piece)
    except OSError as e:
        raise CommandError(f"{path}: {e.strerror}") from None
    finally:
        if path not in (None, "-"):
            stream.close()
    if save is not None:
        saved = Output(save)
        saved.write(h.getstate())
        saved.commit()
    shown = "stdin" if path in (None, "-") else path
    out.write(f"{label}({shown})= {h.hexdigest()}\n")


def run(args, out):
    (name, label), save, resume, files = _parse(args)
    status = 0
    # As openssl dgst does, an input that cannot be read is reported and the others still done.
    for path in files or [None]:
        try:
            _digest(name, label, path, save, resume, out)
        except CommandError as e:
            out.flush()
            report(e)
            status = 1
    return status
