"""python -m ocelot_crypto dgst|enc|pkcs8|pkcs12|pgp ...: digests, `openssl enc` files, encrypted keys and OpenPGP messages from the command line."""

import importlib
import os
import sys

from ocelot_crypto._files import CommandError, Output, Stopped, catch_signals, end_job, report

# Each command's module, imported only when that command runs (or the list of
# commands is printed): the key and message formats bring their ASN.1 and
# packet code, which a digest or an enc call has no use for.
COMMANDS = {"dgst": "_dgst", "enc": "_enc", "pkcs8": "_pkcs8_cmd", "pkcs12": "_pkcs12_cmd", "pgp": "_pgp_cmd"}


def command_module(name):
    """The module of the command `name` (a key of COMMANDS)."""
    return importlib.import_module(f"ocelot_crypto.{COMMANDS[name]}")
USAGE = "usage: python -m ocelot_crypto dgst|enc|pkcs8|pkcs12|pgp [options]   (python -m ocelot_crypto COMMAND -help for more)"
# openssl prints its help for -help; -h and --help are what everyone else answers to.
HELP = ("-help", "-h", "--help")


def _quiet_stdout(flush=True):
    """Writes out what standard output holds if it can, then points descriptor 1
    at /dev/null, so that the interpreter's last flush cannot fail and print a
    traceback of its own."""
    if flush and sys.stdout is not None:
        try:
            sys.stdout.flush()
        except (OSError, ValueError):
            pass
    try:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.close(devnull)
    except OSError:
        pass


def _flush_stdout():
    if sys.stdout is not None:
        try:
            sys.stdout.flush()
        except BrokenPipeError:
            raise
        except OSError as e:
            raise CommandError(f"stdout: {e.strerror}") from None


def _help(command):
    text = command.help_text() if hasattr(command, "help_text") else command.__doc__.strip() + "\n"
    return text


def _commands():
    # Each command's first line of help, less the "`name`: " it begins with.
    width = max(map(len, COMMANDS)) + 2
    return "".join(f"  {name:{width}}{command_module(name).__doc__.strip().splitlines()[0].split(': ', 1)[-1]}\n"
                   for name in COMMANDS)


def main(argv=None):
    args = sys.argv[1:] if argv is None else argv
    asked = bool(args) and args[0] in HELP
    if not asked and (not args or args[0] not in COMMANDS):
        report(USAGE)
        return 2
    command = None if asked else command_module(args[0])
    catch_signals()
    try:
        try:
            if command is None:
                Output(None).write(f"{USAGE}\n\n{_commands()}".encode())
                status = 0
            elif any(a in HELP for a in args[1:]):
                Output(None).write(_help(command).encode())
                status = 0
            else:
                status = command.run(args[1:])
            _flush_stdout()
            return status
        finally:
            end_job()
    except CommandError as e:
        report(e)
        _quiet_stdout()
        return 1
    except Stopped as e:
        report(e)
        _quiet_stdout(flush=False)
        return 128 + e.signum
    except KeyboardInterrupt:   # SIGINT before its handler was in place
        return 130
    except BrokenPipeError:   # the reader went away (| head): stop quietly, as openssl does
        _quiet_stdout(flush=False)
        return 1
    except Exception as e:   # a last net: what no check above foresaw is still one line, not a traceback
        report(f"unexpected error: {type(e).__name__}: {e}")
        _quiet_stdout()
        return 1


if __name__ == "__main__":
    sys.exit(main())
