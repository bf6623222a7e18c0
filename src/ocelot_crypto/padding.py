"""PKCS#7 padding (RFC 5652, section 6.3) for the block ciphers.

pad() always adds 1 to block_size bytes, each holding the count; unpad()
checks and removes them. Every kind of bad padding raises the same ValueError
with the same message, so that a caller who passes the message on does not
tell an attacker which check failed.
"""

from __future__ import annotations

import hmac
from typing import TYPE_CHECKING

from ocelot_crypto._strict import bytes_like

if TYPE_CHECKING:
    from typing_extensions import Buffer

BAD_PADDING = "bad padding"


def _check_block_size(block_size):
    if isinstance(block_size, bool) or not isinstance(block_size, int):
        raise TypeError(f"block_size must be an int, not {type(block_size).__name__}")
    if not 1 <= block_size <= 255:
        raise ValueError("block_size must be from 1 to 255")


def pad(data: Buffer, block_size: int) -> bytes:
    """data followed by n bytes of value n, 1 <= n <= block_size, making a whole number of blocks."""
    view = bytes_like(data, "pad", "data")
    _check_block_size(block_size)
    n = block_size - len(view) % block_size
    return view.tobytes() + bytes((n,)) * n


def unpad(data: Buffer, block_size: int) -> bytes:
    """data without its PKCS#7 padding; ValueError("bad padding") if it has none."""
    view = bytes_like(data, "unpad", "data")
    _check_block_size(block_size)
    length = len(view)
    if length == 0 or length % block_size:
        raise ValueError(BAD_PADDING)
    n = view[-1]
    # The tail is compared whatever n is, in time that does not depend on where it differs.
    in_range = 1 <= n <= block_size
    tail = view[length - block_size:].tobytes()
    expected = tail[: block_size - n] + bytes((n,)) * n if in_range else bytes(block_size)
    if not (hmac.compare_digest(tail, expected) and in_range):
        raise ValueError(BAD_PADDING)
    return view[: length - n].tobytes()
