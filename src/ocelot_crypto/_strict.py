"""The one argument rule of ocelot_crypto's Python code: bytes-like or TypeError."""


def bytes_like(value, function, argument):
    """A memoryview over value's bytes; TypeError naming the argument for
    anything that is not bytes-like (str, int, float, None, ...)."""
    try:
        view = memoryview(value)
    except TypeError:
        raise TypeError(f"{function}() argument '{argument}' must be bytes-like, not {type(value).__name__}") from None
    return view.cast("B") if view.format != "B" or view.ndim != 1 else view
