"""Runs the examples of Markdown pages and reports each one that does not do what its page shows.

    python tools/run_doc_examples.py README.md docs        # files, or folders searched for *.md

What runs, page by page (each page has one Python namespace and one fresh temporary directory,
the current directory of everything the page runs, in the order the page gives it):

- a ```pycon block, or a ```python block whose first line starts with ">>> ", is a doctest:
  the lines after a ">>> " or "... " line, up to the next prompt or blank line, are what it prints;
- any other ```python block is run as it stands and must not raise;
- in a ```console block each line starting "$ " is a command for bash; the lines after it, up to
  the next "$ ", are its standard output and standard error together, compared exactly (lines
  right after the command that start "> " go on with it, as the shell's second prompt). A command
  that exits with a non-zero status fails unless its expected output is not empty (it shows the
  error) and matches. `python` on PATH is the interpreter running this script, and GNUPGHOME is a
  fresh directory of the page's own.

Other blocks (```sh, ```text, indented ones) are shown, not run. Each failure names the page, the
line and the difference; the exit status is 1 if there was any.
"""

from __future__ import annotations

import argparse
import contextlib
import difflib
import doctest
import io
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import traceback

# A fence may be indented, as it is inside a list item; the block's lines lose that indentation.
FENCE = re.compile(r"^(?P<indent> *)(?P<fence>`{3,}|~{3,})\s*(?P<info>[^`\s]*)[^`]*$")
COMMAND_TIMEOUT = 60


class Block:
    def __init__(self, lang, line, text):
        self.lang, self.line, self.text = lang, line, text   # line: the page line of the block's first line


def blocks(text):
    """The fenced blocks of a Markdown text, with the language their info string starts with."""
    lines = text.splitlines()
    found, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        fence, indent = m["fence"], len(m["indent"])
        lang = m["info"].strip("{}").lower()
        body, j = [], i + 1
        while j < len(lines) and not re.match(rf"^ *{re.escape(fence[0])}{{{len(fence)},}}\s*$", lines[j]):
            body.append(lines[j][indent:] if lines[j][:indent].strip() == "" else lines[j])
            j += 1
        found.append(Block(lang, i + 2, "\n".join(body) + "\n"))
        i = j + 1
    return found


def describe(expected, got):
    diff = difflib.unified_diff(expected.splitlines(), got.splitlines(), "expected", "got", lineterm="")
    return "\n".join("    " + line for line in diff)


class Page:
    def __init__(self, path, shown_as):
        self.path, self.shown_as = path, shown_as
        self.failures = []
        self.namespace = {"__name__": "__main__"}

    def fail(self, line, what):
        self.failures.append(f"{self.shown_as}:{line}: {what}")

    def run(self):
        text = self.path.read_text(encoding="utf-8")
        with tempfile.TemporaryDirectory(prefix="ocelot-docs-") as work:
            work = pathlib.Path(work)
            (work / "gnupg").mkdir(mode=0o700)
            run_dir = work / "run"
            run_dir.mkdir()
            self.env = dict(os.environ, GNUPGHOME=str(work / "gnupg"),
                            PATH=os.path.dirname(sys.executable) + os.pathsep + os.environ.get("PATH", ""))
            self.env.pop("PYTHONSTARTUP", None)
            before = os.getcwd()
            os.chdir(run_dir)
            try:
                for block in blocks(text):
                    if block.lang == "pycon" or (block.lang == "python" and block.text.lstrip().startswith(">>> ")):
                        self.doctest(block)
                    elif block.lang == "python":
                        self.python(block)
                    elif block.lang == "console":
                        self.console(block, run_dir)
            finally:
                os.chdir(before)
        return self.failures

    def doctest(self, block):
        test = doctest.DocTestParser().get_doctest(block.text, self.namespace, str(self.path), str(self.path),
                                                   block.line - 1)
        page = self

        class Runner(doctest.DocTestRunner):
            def report_failure(self, out, test, example, got):
                page.fail(test.lineno + example.lineno + 1,
                          f">>> {example.source.strip()}\n{describe(example.want, got)}")

            def report_unexpected_exception(self, out, test, example, exc_info):
                page.fail(test.lineno + example.lineno + 1, f">>> {example.source.strip()}\n    raised "
                          + "".join(traceback.format_exception_only(*exc_info[:2])).strip())

        runner = Runner(optionflags=doctest.ELLIPSIS, verbose=False)
        runner.run(test, out=lambda s: None, clear_globs=False)
        self.namespace = test.globs   # the test ran in a copy: what it defined goes on to the next block

    def python(self, block):
        try:
            with contextlib.redirect_stdout(io.StringIO()):   # what it prints is shown in comments, not compared
                exec(compile(block.text, f"{self.shown_as}:{block.line}", "exec"), self.namespace)
        except BaseException as e:   # a SystemExit too: the page's code must run to its end
            shown = traceback.format_exception(type(e), e, e.__traceback__.tb_next)   # from the page's frame on
            self.fail(block.line, "the block raised\n" + "".join("    " + line for line in
                                                                  "".join(shown).splitlines(True)))

    def console(self, block, run_dir):
        lines = block.text.splitlines()
        i = 0
        while i < len(lines):
            if not lines[i].startswith("$ "):
                if lines[i].strip():
                    self.fail(block.line + i, f"output with no command before it: {lines[i]!r}")
                i += 1
                continue
            start, command = i, lines[i][2:]
            i += 1
            while i < len(lines) and lines[i].startswith("> "):   # the shell's continuation prompt
                command += "\n" + lines[i][2:]
                i += 1
            expected = []
            while i < len(lines) and not lines[i].startswith("$ "):
                expected.append(lines[i])
                i += 1
            while expected and not expected[-1].strip():
                expected.pop()
            want = "".join(line + "\n" for line in expected)
            try:
                proc = subprocess.run(["bash", "-c", command], cwd=run_dir, env=self.env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=COMMAND_TIMEOUT)
            except subprocess.TimeoutExpired:
                self.fail(block.line + start, f"$ {command}\n    still running after {COMMAND_TIMEOUT} s")
                continue
            got = proc.stdout.decode("utf-8", "backslashreplace")
            if got != want:
                self.fail(block.line + start, f"$ {command}\n{describe(want, got)}")
            elif proc.returncode != 0 and not want:
                self.fail(block.line + start, f"$ {command}\n    exit status {proc.returncode}, and the page "
                          "shows no error")


def pages(paths):
    for path in paths:
        path = pathlib.Path(path)
        if path.is_dir():
            yield from sorted(p for p in path.rglob("*.md") if not any(part.startswith(("_", "."))
                                                                         for part in p.relative_to(path).parts))
        else:
            yield path


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="+", help="Markdown files, or folders searched for *.md")
    args = parser.parse_args(argv)
    failures, count = [], 0
    for path in pages(args.paths):
        count += 1
        failures += Page(path.resolve(), str(path)).run()
    for failure in failures:
        print(failure, file=sys.stderr)
    print(f"{count} pages, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
