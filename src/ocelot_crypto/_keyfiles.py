"""What the key commands (pkcs8, pkcs12) share: their options, the passwords
of -passin and -passout and the input file, read whole."""

from ocelot_crypto._files import CommandError, open_input, read_passwords

# A key file is a few kilobytes; one far past this is not one, and is not read into memory.
MAX_INPUT = 16 << 20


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


def passwords(command, options):
    """-passin's and -passout's passwords as bytes (openssl takes the bytes as
    they are), each None where its option is not given.

    Both are read as openssl reads them, from any of _files' sources; where
    they name the same one, -passout takes the line after -passin's. The key
    is written unencrypted all the same, as openssl pkcs8 without -topk8 and
    openssl pkcs12 -nodes write it: -passout is read for what it would
    refuse, so that a command line openssl refuses is refused here too."""
    return read_passwords(command, ("-passin", options.get("-passin")), ("-passout", options.get("-passout")))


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
