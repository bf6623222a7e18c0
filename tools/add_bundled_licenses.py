"""Adds the license of each library that auditwheel bundled into a wheel.

A repaired wheel carries a copy of libcrypto (OpenSSL, Apache-2.0). This puts
OpenSSL's license beside the project's own in .dist-info/licenses/, names it
in METADATA (License-File, and Apache-2.0 in License-Expression) and rewrites
RECORD. The text is the one the system's OpenSSL package installed: Debian's
copyright file for libssl3 and the Apache License 2.0 it refers to.

    python tools/add_bundled_licenses.py WHEEL...
"""
import base64
import glob
import hashlib
import re
import sys
import zipfile

LICENSE_NAME = "OpenSSL-LICENSE.txt"
APACHE = "/usr/share/common-licenses/Apache-2.0"


def openssl_license_text():
    copyrights = sorted(glob.glob("/usr/share/doc/libssl3*/copyright"))
    try:
        with open(APACHE, encoding="utf-8") as f:
            apache = f.read()
        with open(copyrights[0], encoding="utf-8") as f:
            notice = f.read()
    except (IndexError, OSError) as e:
        sys.exit(f"cannot find OpenSSL's license on this system ({e}); a wheel that bundles libcrypto "
                 "must carry it")
    return ("The libcrypto bundled in this wheel's .libs directory is part of OpenSSL, under the\n"
            "Apache License 2.0. Its copyright notice, as the system's OpenSSL package gives it,\n"
            "and the license text follow.\n\n" + notice + "\n\n" + apache)


def record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def with_license(metadata):
    """METADATA with Apache-2.0 in the license expression and the added file after the last License-File."""
    lines = metadata.split("\n")
    for i, line in enumerate(lines):
        if line.startswith("License-Expression:"):
            expression = line.split(":", 1)[1].strip()
            lines[i] = f"License-Expression: {expression} AND Apache-2.0"
    last = max(i for i, line in enumerate(lines) if line.startswith("License-File:"))
    lines.insert(last + 1, f"License-File: {LICENSE_NAME}")
    return "\n".join(lines)


def add_licenses(path):
    with zipfile.ZipFile(path) as wheel:
        entries = [(info, wheel.read(info)) for info in wheel.infolist()]
    names = [info.filename for info, _ in entries]
    if not any(re.search(r"\.libs/libcrypto[^/]*\.so", n) for n in names):
        print(f"{path}: bundles no libcrypto, nothing to add")
        return
    dist_info = next(n.split("/")[0] for n in names if n.endswith(".dist-info/METADATA"))
    license_path = f"{dist_info}/licenses/{LICENSE_NAME}"
    if license_path in names:
        print(f"{path}: already carries {license_path}")
        return

    kept = []
    for info, data in entries:
        if info.filename == f"{dist_info}/RECORD":
            continue
        if info.filename == f"{dist_info}/METADATA":
            data = with_license(data.decode("utf-8")).encode("utf-8")
        kept.append((info, data))
    license_info = zipfile.ZipInfo(license_path, date_time=kept[0][0].date_time)
    license_info.external_attr = 0o644 << 16
    kept.append((license_info, openssl_license_text().encode("utf-8")))

    record = [record_line(info.filename, data) for info, data in kept if not info.filename.endswith("/")]
    record.append(f"{dist_info}/RECORD,,")
    record_info = zipfile.ZipInfo(f"{dist_info}/RECORD", date_time=kept[0][0].date_time)
    record_info.external_attr = 0o644 << 16
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as wheel:
        for info, data in kept:
            wheel.writestr(info, data, zipfile.ZIP_DEFLATED)
        wheel.writestr(record_info, "\n".join(record) + "\n", zipfile.ZIP_DEFLATED)
    print(f"{path}: added {license_path}")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    for wheel_path in sys.argv[1:]:
        add_licenses(wheel_path)
