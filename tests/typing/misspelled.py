# Checked by `make typecheck`, never run: each line marked "error" must be
# reported by mypy and by pyright, and nothing else may be.
import Ocelot

h = Ocelot.new_MD5Hash(b"abc")
Ocelot.MD5Hash_updat(h, b"more")  # error: no such function
Ocelot.MD5Hash_update(h, 5)  # error: data must be bytes-like or str
key: int = Ocelot.MD5Hash_digest(h)  # error: a digest is bytes
Ocelot.delete_Hash(h)
