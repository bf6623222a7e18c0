"""Checks a distribution file before it is offered to a package index.

An sdist (.tar.gz): the license, the reference and the stubs inside, and
PKG-INFO naming the license as PEP 639 has it; make dist then builds
its wheel from this sdist, which shows that nothing the build needs is left
out. A wheel: a manylinux tag no newer than manylinux_2_28, no library
bundled beside the modules (they need none but the C library and libgcc_s),
the license where PEP 639 puts it and METADATA naming it, the type stubs and
the reference inside, and a RECORD that matches every file.

    python tools/check_dist.py SDIST_OR_WHEEL
"""
import base64
import hashlib
import re
import sys
import tarfile
import zipfile


def check_sdist(path):
    with tarfile.open(path) as sdist:
        names = sdist.getnames()
        top = names[0].split("/")[0]
        pkg_info = sdist.extractfile(f"{top}/PKG-INFO").read().decode().splitlines()
    problems = [f"{name} is missing" for name in ("LICENSE", "docs/reference.md", "stubs/Ocelot-stubs/__init__.pyi")
                if f"{top}/{name}" not in names]
    problems += [f"PKG-INFO lacks {line!r}" for line in ("License-Expression: MIT", "License-File: LICENSE")
                 if line not in pkg_info]
    return problems, f"{path}: {len(names)} entries; LICENSE, the reference and the stubs inside; PKG-INFO " \
                     "names the license"


def check_wheel(path):
    problems = []
    with zipfile.ZipFile(path) as wheel:
        names = set(wheel.namelist())
        dist_info = next(n.split("/")[0] for n in names if n.endswith(".dist-info/METADATA"))
        data_dir = dist_info.replace(".dist-info", ".data")
        metadata = wheel.read(f"{dist_info}/METADATA").decode()
        tags = re.findall(r"^Tag: (.+)$", wheel.read(f"{dist_info}/WHEEL").decode(), re.M)

        # the legacy names stand for glibc versions too (PEP 600)
        legacy = {"manylinux1": (2, 5), "manylinux2010": (2, 12), "manylinux2014": (2, 17)}
        glibcs = [tuple(map(int, m)) for t in tags for m in re.findall(r"-manylinux_(\d+)_(\d+)_", t)]
        glibcs += [legacy[m] for t in tags for m in re.findall(r"-(manylinux1|manylinux2010|manylinux2014)_", t)]
        if not tags or len(glibcs) != len(tags):
            problems.append(f"tags {tags}: not manylinux")
        elif max(glibcs) > (2, 28):
            problems.append(f"tags {tags}: newer than manylinux_2_28")
        if not re.search(r"manylinux_\d+_\d+_\w+\.whl$", path):
            problems.append("file name carries no manylinux tag")
        bundled = sorted(n for n in names if re.search(r"\.libs/[^/]+\.so", n))
        if bundled:
            problems.append(f"libraries bundled: {', '.join(bundled)}")
        licenses = ["LICENSE"]
        for name in licenses:
            if f"{dist_info}/licenses/{name}" not in names:
                problems.append(f"{name} is not in {dist_info}/licenses/")
            if f"License-File: {name}" not in metadata.splitlines():
                problems.append(f"METADATA names no License-File {name}")
        if "License-Expression: MIT" not in metadata.splitlines():
            problems.append("License-Expression is not MIT")
        for needed in ("Ocelot-stubs/__init__.pyi", f"{data_dir}/data/share/doc/ocelot-crypto/reference.md"):
            if needed not in names:
                problems.append(f"{needed} is missing")

        record = wheel.read(f"{dist_info}/RECORD").decode().splitlines()
        listed = {}
        for line in record:
            name, digest, _size = line.rsplit(",", 2)
            listed[name] = digest
        for name in names:
            if name.endswith("/") or name == f"{dist_info}/RECORD":
                continue
            data = wheel.read(name)
            digest = "sha256=" + base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
            if listed.get(name) != digest:
                problems.append(f"RECORD does not match {name}")
    return problems, (f"{path}: tags {', '.join(tags)}; nothing bundled; license {', '.join(licenses)}; "
                      "stubs, reference and RECORD in order")


def main(path):
    problems, summary = (check_sdist if path.endswith(".tar.gz") else check_wheel)(path)
    for p in problems:
        print(f"{path}: {p}")
    if not problems:
        print(summary)
    return not problems


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    sys.exit(0 if main(sys.argv[1]) else 1)
