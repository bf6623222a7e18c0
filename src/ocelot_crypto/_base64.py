"""Base64 as `openssl enc -a` writes and reads it: 64 characters a line, each
line ended by a newline; on reading, line breaks and other white space are
passed over."""

import binascii

from ocelot_crypto._files import CHUNK, CommandError

LINE_BYTES = 48   # 64 characters of base64


class Base64Output:
    """Wraps an output: bytes written are encoded in whole lines as they come."""

    def __init__(self, inner):
        self.inner = inner
        self.pending = b""

    def write(self, data):
        data = self.pending + data
        whole = len(data) - len(data) % LINE_BYTES
        self.pending = data[whole:]
        self.inner.write(b"".join(binascii.b2a_base64(data[at:at + LINE_BYTES])
                                  for at in range(0, whole, LINE_BYTES)))

    def commit(self):
        if self.pending:
            self.inner.write(binascii.b2a_base64(self.pending))
        self.inner.commit()

    def abandon(self):
        self.inner.abandon()


class Base64Input:
    """Wraps an input: read(n) gives up to n decoded bytes."""

    _SPACE = b" \t\r\n\v\f"

    def __init__(self, inner):
        self.inner = inner
        self.text = b""      # characters read but not yet decoded (fewer than 4 at a time, or a whole chunk)
        self.decoded = b""
        self.ended = False

    def _more(self):
        piece = self.inner.read(CHUNK)
        if not piece:
            self.ended = True
        text = self.text + piece.translate(None, self._SPACE)
        usable = len(text) if self.ended else len(text) - len(text) % 4
        self.text = text[usable:]
        try:
            self.decoded += binascii.a2b_base64(text[:usable])
        except binascii.Error:
            raise CommandError("enc: bad base64 input (-a): the input is not base64 text; made without -a?") from None

    def read(self, n=-1):
        while not self.ended and (n < 0 or len(self.decoded) < n):
            self._more()
        if n < 0:
            n = len(self.decoded)
        out, self.decoded = self.decoded[:n], self.decoded[n:]
        return out

    def close(self):
        self.inner.close()
