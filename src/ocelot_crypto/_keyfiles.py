"""What the key commands (pkcs8, pkcs12) share: their options, the password
of -passin and the input file, read whole."""

import os

from ocelot_crypto._files import CommandError, open_input

# A key file is a few kilobytes; one far past this is not one, and is not read into memory.
MAX_INPUT = 16 << 20
# openssl reads a password into a buffer of 1024 bytes, one kept for the NUL.
PASS_BYTES = 1023


def parse(command, args, valued, flags):
    """The options as a dict: each of valued with its value, each of flags with True."""
    options = {}
    it = iter(args)
    for arg in it:
        if arg in valued:
            value = next(it, None)
            if value is None:
                raise CommandError(f"{command}: {arg} needs a value")
            options[arg] = value
        elif arg in flags:
            options[arg] = True
        else:
            raise CommandError(f"{command}: unknown option {arg} (python -m ocelot_crypto {command} -help lists them)")
    return options


def file_option(options, option):
    """The file an option names; None for "-" or none given, standard input or output."""
    path = options.get(option)
    return None if path in (None, "-") else path


def _first_line(source, label):
    data = source.read(PASS_BYTES)
    line = data.split(b"\n", 1)[0].split(b"\0", 1)[0]
    if not data:
        raise CommandError(f"{label}: nothing to read")
    return line.rstrip(b"\r")


def password(command, options, input_path):
    """-passin's password as bytes (openssl takes the bytes as they are), or None without -passin.

    pass:TEXT, env:VAR, file:PATH (its first line), fd:N (the first line read
    from the descriptor), stdin (the first line of standard input, which the
    input file must then not be)."""
    source = options.get("-passin")
    if source is None:
        return None
    label = f"{command}: -passin {source}"
    if source == "stdin":
        if input_path is None:
            raise CommandError(f"{command}: -passin stdin and the input on standard input too: give -in FILE")
        stream = open_input(None)
        # One byte at a time up to the newline, so nothing past the password is taken from a shared stdin.
        line = b""
        while len(line) < PASS_BYTES:
            byte = stream.read(1)
            if not byte or byte == b"\n":
                break
            line += byte
        if not line and not byte:
            raise CommandError(f"{label}: standard input is empty")
        return line.split(b"\0", 1)[0].rstrip(b"\r")
    kind, _, rest = source.partition(":")
    if kind == "pass":
        return os.fsencode(rest)
    if kind == "env":
        value = os.environb.get(os.fsencode(rest)) if rest else None
        if value is None:
            raise CommandError(f"{command}: -passin env:{rest}: no such variable")
        return value
    if kind == "file":
        stream = open_input(rest)
        try:
            return _first_line(stream, f"{command}: -passin file:{rest}")
        finally:
            stream.close()
    if kind == "fd":
        if not rest.isdigit():
            raise CommandError(f"{command}: -passin fd:{rest}: not a descriptor number")
        try:
            data = os.read(int(rest), PASS_BYTES)
        except OSError as e:
            raise CommandError(f"{label}: {e.strerror}") from None
        return data.split(b"\n", 1)[0].split(b"\0", 1)[0].rstrip(b"\r")
    raise CommandError(f"{command}: -passin takes pass:TEXT, env:VAR, file:PATH, fd:N or stdin")


def read_input(command, path):
    """The whole input file (standard input for None), at most MAX_INPUT bytes."""
    source = open_input(path)
    try:
        data = source.read(MAX_INPUT + 1)
    finally:
        source.close()
    name = source.name
    if len(data) > MAX_INPUT:
        raise CommandError(f"{command}: {name}: more than {MAX_INPUT >> 20} MiB: not a key file")
    if not data:
        raise CommandError(f"{command}: {name}: the input is empty")
    return data
