"""The mode numbers every cipher module shares (PEP 272's)."""

MODE_ECB = 1
MODE_CBC = 2
MODE_CFB = 3  # 64-bit cipher feedback, byte by byte
