"""What the documentation relies on: every example in README.md and docs/ does what its page shows
(tools/run_doc_examples.py), ocelot_crypto.__version__, and the cipher constructors' signatures as
inspect.signature and help() see them, which must be the stub's."""
import ast
import importlib.metadata
import inspect
import pathlib
import re
import shutil
import subprocess
import sys

import pytest

import Ocelot
import ocelot_crypto

ROOT = pathlib.Path(__file__).resolve().parent.parent
CIPHER_MODULES = [getattr(ocelot_crypto, name) for name in ocelot_crypto.__all__
                  if hasattr(getattr(ocelot_crypto, name), "new") and name != "kdf"]
MODES = ("MODE_ECB", "MODE_CBC", "MODE_CFB", "MODE_OFB", "MODE_CTR", "MODE_OPENPGP")


def test_version_is_the_flat_modules_and_the_distributions():
    assert ocelot_crypto.__version__ == Ocelot.__version__
    try:
        installed = importlib.metadata.version("ocelot-crypto")
    except importlib.metadata.PackageNotFoundError:   # a bare build directory on PYTHONPATH
        pytest.skip("no installed distribution")
    assert ocelot_crypto.__version__ == installed


def stub_signatures():
    """{class name: [(parameter, kind)]} of _native.pyi's __new__ methods, cls left out."""
    tree = ast.parse((ROOT / "src" / "ocelot_crypto" / "_native.pyi").read_text())
    classes = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            for item in node.body:
                if isinstance(item, ast.FunctionDef) and item.name == "__new__":
                    a = item.args
                    params = [(p.arg, "POSITIONAL_ONLY") for p in a.posonlyargs]
                    params += [(p.arg, "POSITIONAL_OR_KEYWORD") for p in a.args]
                    params += [(p.arg, "KEYWORD_ONLY") for p in a.kwonlyargs]
                    classes[node.name] = params[1:]
        elif isinstance(node, ast.Assign) and isinstance(node.value, ast.Name):   # DES3Cipher = _BlockCipher
            classes[node.targets[0].id] = classes[node.value.id]
    return classes


def test_every_cipher_constructor_has_the_stubs_signature():
    stubs = stub_signatures()
    assert len(CIPHER_MODULES) == 9
    for module in CIPHER_MODULES:
        signature = inspect.signature(module.new)
        got = [(p.name, p.kind.name) for p in signature.parameters.values()]
        assert got == stubs[module.new.__name__], module.__name__
        assert got[0] == ("key", "POSITIONAL_OR_KEYWORD")
        # help() shows the same parameters, and the description stays in __doc__
        assert module.new.__doc__ and not module.new.__doc__.startswith(module.new.__name__ + "(")


def test_every_digest_constructor_has_the_stubs_signature():
    stubs = stub_signatures()
    for name in sorted(ocelot_crypto.algorithms_available):
        constructor = getattr(ocelot_crypto, name)
        signature = inspect.signature(constructor)
        assert [(p.name, p.kind.name) for p in signature.parameters.values()] == stubs[name], name
        # the defaults shown are the ones the constructor uses
        default = signature.parameters["data"].default
        assert constructor(default).hexdigest() == constructor().hexdigest() == ocelot_crypto.new(name).hexdigest()
        assert constructor(b"abc", usedforsecurity=signature.parameters["usedforsecurity"].default).name == name


@pytest.mark.parametrize("module", CIPHER_MODULES, ids=lambda m: m.__name__.rsplit(".", 1)[-1])
def test_the_signature_is_what_the_constructor_takes(module):
    """Every parameter the signature names is taken by that name, with the default it shows, and a
    name it does not show is refused: the signature describes the call, not just the stub."""
    signature = inspect.signature(module.new)
    key = {"DES": bytes(range(8)), "DES3": bytes(range(16)), "DESX": bytes(range(24))}.get(
        module.__name__.rsplit(".", 1)[-1], bytes(range(16)))
    data = bytes(range(64))
    for mode_name in [m for m in MODES if hasattr(module, m)]:
        mode = getattr(module, mode_name)
        given = {"key": key}
        if "mode" in signature.parameters:
            given["mode"] = mode
        if mode_name in ("MODE_CBC", "MODE_CFB", "MODE_OFB", "MODE_OPENPGP"):
            given["IV"] = bytes(8)
        if mode_name == "MODE_CTR":
            given["nonce"] = bytes(4)
        # each mode refuses the parameters of the others, as pycryptodome's do
        foreign = {"segment_size": "MODE_CFB", "initial_value": "MODE_CTR"}
        defaults = {name: p.default for name, p in signature.parameters.items()
                    if p.default is not inspect.Parameter.empty and p.default is not None and name not in given
                    and foreign.get(name, mode_name) == mode_name}
        plain = module.new(**given).encrypt(data)
        assert module.new(**given, **defaults).encrypt(data) == plain, (mode_name, defaults)
        bound = signature.bind(**given)   # the signature takes what the constructor took
        assert set(bound.arguments) == set(given)
    with pytest.raises(TypeError):
        module.new(key=key, not_a_parameter=1, **({"mode": module.MODE_ECB} if "mode" in signature.parameters
                                                  else {}))


def openssl_3_with_legacy():
    """Whether the openssl command is OpenSSL 3 with its legacy provider (Blowfish, on the pages)."""
    openssl = shutil.which("openssl")
    if not openssl:
        return False
    words = subprocess.run([openssl, "version"], capture_output=True, text=True, timeout=60).stdout.split()
    if not (len(words) > 1 and words[0] == "OpenSSL" and words[1][:1].isdigit() and int(words[1].split(".")[0]) >= 3):
        return False
    probe = subprocess.run([openssl, "enc", "-bf-cbc", "-provider", "legacy", "-provider", "default", "-K", "00" * 16,
                            "-iv", "00" * 8], input=b"x", capture_output=True, timeout=60)
    return probe.returncode == 0


@pytest.mark.timeout(60)
def test_every_example_in_the_readme_and_the_docs_runs():
    # The pages show OpenSSL 3's commands (its legacy provider, its messages); 1.1.1 has neither.
    if not openssl_3_with_legacy():
        pytest.skip("the pages' examples are OpenSSL 3's, with its legacy provider")
    if shutil.which("gpg") is None:
        pytest.skip("the OpenPGP page makes its messages with gpg")
    proc = subprocess.run([sys.executable, str(ROOT / "tools" / "run_doc_examples.py"), "README.md", "docs"],
                          cwd=ROOT, capture_output=True, text=True, timeout=50)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    assert " 0 failures" in proc.stdout and not proc.stdout.startswith("0 pages")


def test_the_runner_reports_each_wrong_example_by_page_and_line(tmp_path):
    page = tmp_path / "page.md"
    page.write_text("\n".join([
        "```pycon",                         # 1
        ">>> x = 6 * 7",
        ">>> x",
        "42",
        ">>> x + 1",                        # 5: wrong
        "42",
        "```",
        "```python",
        "y = x * 2",                        # 9
        "```",
        "```python",
        "raise ValueError('no')",           # 12: raises
        "```",
        "```console",
        "$ python -c 'print(1 + 1)' > two && cat two",   # 15
        "2",
        "$ echo y-is-$(python -c 'print(84)')",          # 17: wrong
        "y-is-85",
        "$ python -c 'import sys; sys.exit(\"gone\")'",  # 19: the error shown, so not a failure
        "gone",
        "$ false",                                       # 21: fails with no error shown
        "$ tr a-z A-Z <<'END'",                          # 22: a command on three lines
        "> one",
        "> END",
        "ONE",
        "```",
        "```sh",
        "$ false",                                       # not run
        "```",
        "- in a list:",                                  # 30
        "",
        "  ```pycon",
        "  >>> x * 2",                                   # 33: wrong, reported at its own line
        "  85",
        "  ```",
    ]) + "\n")
    proc = subprocess.run([sys.executable, str(ROOT / "tools" / "run_doc_examples.py"), str(page)],
                          cwd=tmp_path, capture_output=True, text=True, timeout=30)
    assert proc.returncode == 1
    lines = sorted(int(m) for m in re.findall(rf"^{re.escape(str(page))}:(\d+):", proc.stderr, re.M))
    assert lines == [5, 12, 17, 21, 33], proc.stderr
    assert "-42\n    +43" in proc.stderr and "-y-is-85\n    +y-is-84" in proc.stderr
    assert "1 pages, 5 failures" in proc.stdout
