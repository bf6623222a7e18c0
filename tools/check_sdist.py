"""Checks an sdist: the license and the reference inside, and PKG-INFO naming
the license as PEP 639 has it. make wheel-check then builds its wheel from
this sdist, which shows that nothing the build needs is left out.

    python tools/check_sdist.py SDIST
"""
import sys
import tarfile


def check(path):
    with tarfile.open(path) as sdist:
        names = sdist.getnames()
        top = names[0].split("/")[0]
        pkg_info = sdist.extractfile(f"{top}/PKG-INFO").read().decode().splitlines()
    problems = [f"{name} is missing" for name in ("LICENSE", "docs/reference.md", "stubs/Ocelot-stubs/__init__.pyi")
                if f"{top}/{name}" not in names]
    problems += [f"PKG-INFO lacks {line!r}" for line in ("License-Expression: MIT", "License-File: LICENSE")
                 if line not in pkg_info]
    for p in problems:
        print(f"{path}: {p}")
    if not problems:
        print(f"{path}: {len(names)} entries; LICENSE, the reference and the stubs inside; PKG-INFO names the license")
    return not problems


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(0 if check(sys.argv[1]) else 1)
