"""Ends the run when a test hangs where pytest-timeout cannot stop it.

pytest-timeout fails an overrunning test from a SIGALRM handler, and a Python
signal handler runs only when the interpreter regains control. Native code
that loops while holding the GIL never gives it back, so the test and the
run would hang. faulthandler's watchdog thread needs neither the GIL nor a
signal: a grace period after pytest-timeout's limit it writes every thread's
stack to the terminal and exits the process with status 1.
"""
import faulthandler
import os

import pytest

_terminal = None
_grace = 0.0


def pytest_addoption(parser):
    parser.addini("watchdog_grace", "seconds past a test's timeout before the watchdog ends the run",
                  default="30")


def pytest_configure(config):
    global _terminal, _grace
    _grace = float(config.getini("watchdog_grace"))
    # A copy of the terminal's descriptor, so that the stacks are not written
    # into the capture file of the test that hangs and lost with the process.
    _terminal = os.fdopen(os.dup(2), "w")


def pytest_unconfigure(config):
    faulthandler.cancel_dump_traceback_later()
    if _terminal is not None:
        _terminal.close()


@pytest.hookimpl(optionalhook=True)
def pytest_timeout_set_timer(item, settings):
    faulthandler.dump_traceback_later(settings.timeout + _grace, exit=True, file=_terminal)
    # No result: pytest-timeout sets its own timer as well.


@pytest.hookimpl(optionalhook=True)
def pytest_timeout_cancel_timer(item):
    faulthandler.cancel_dump_traceback_later()
