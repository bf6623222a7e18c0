"""python -m ocelot_crypto dgst|enc ...: digests and `openssl enc` files from the command line."""

import os
import sys

from ocelot_crypto import _dgst, _enc
from ocelot_crypto._files import CommandError, report

COMMANDS = {"dgst": _dgst, "enc": _enc}
USAGE = "usage: python -m ocelot_crypto dgst|enc [options]   (python -m ocelot_crypto COMMAND -help for more)"


def main(argv=None):
    args = sys.argv[1:] if argv is None else argv
    if not args or args[0] not in COMMANDS:
        print(USAGE, file=sys.stderr)
        return 2
    command = COMMANDS[args[0]]
    if any(a in ("-help", "-h", "--help") for a in args[1:]):
        print(command.__doc__.strip(), file=sys.stdout)
        return 0
    try:
        return command.run(args[1:], sys.stdout)
    except CommandError as e:
        report(e)
        return 1
    except KeyboardInterrupt:
        return 130
    except BrokenPipeError:   # the reader went away (| head): stop quietly, as openssl does
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1


if __name__ == "__main__":
    sys.exit(main())
