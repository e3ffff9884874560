#!/usr/bin/env python3
"""Fails when a file under src/ includes a POSIX-only header where a Windows build would see it.

A POSIX header (unistd.h, termios.h, fcntl.h, sys/*.h, poll.h, pwd.h, signal.h, dlfcn.h,
pthread.h, ...) may only be included inside a non-Windows branch (#ifdef Q_OS_UNIX,
#if defined(__linux__), #ifndef Q_OS_WIN, or the #else of a Windows #if), and that branch needs its
Windows side written:
  - its own #if chain has a Windows branch (#else, or #elif defined(Q_OS_WIN)); or
  - for a block of includes alone, the file's other #if chains on the same condition all have a
    Windows side, and there is at least one: that is where the calls live.

usage: check-portable.py [PATH ...]     (default: src/ of this checkout)
       check-portable.py --self-test
The collar simulator and the other tools under tools/ only run on Linux; they are not checked.
"""
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp", ".in"}

POSIX_HEADER = re.compile(
    r"^(unistd|termios|fcntl|poll|pwd|grp|signal|dlfcn|pthread|dirent|netdb|pty|utmp|utmpx|"
    r"syslog|semaphore|spawn|sched|strings|libgen|glob|fnmatch|wordexp|ifaddrs|langinfo|"
    r"sys/[\w/]+|netinet/[\w/]+|arpa/[\w/]+|linux/[\w/]+)\.h$"
)
WINDOWS_MACRO = r"(?:Q_OS_WIN\w*|_WIN32|_WIN64|WIN32|_MSC_VER|__MINGW32__)"
OTHER_MACRO = r"(?:Q_OS_UNIX|Q_OS_LINUX|Q_OS_MACOS|Q_OS_DARWIN|Q_OS_BSD4|__unix__|__unix|__linux__|__APPLE__)"
DIRECTIVE = re.compile(r"^\s*#\s*(\w+)\s*(.*)$")
INCLUDE = re.compile(r"""^\s*#\s*include\s*[<"]([^>"]+)[>"]""")


def normalize(condition: str) -> str:
    """The condition without blanks and with defined(X) written X."""
    return re.sub(r"defined\(?(\w+)\)?", r"\1", re.sub(r"\s+", "", condition))


def classify(condition: str) -> str:
    """'win' for a Windows-only condition, 'other' for a non-Windows one, '' for anything else."""
    c = normalize(condition)
    negated_win = re.search(r"!" + WINDOWS_MACRO + r"\b", c)
    win = re.search(r"(?<!!)\b" + WINDOWS_MACRO + r"\b", c)
    other = re.search(r"\b" + OTHER_MACRO + r"\b", c)
    if win and not (negated_win or other):
        return "win"
    if (negated_win or other) and not win:
        return "other"
    return ""


@dataclass
class Branch:
    kind: str  # 'if', 'elif', 'else'
    condition: str
    platform: str  # 'win', 'other' or ''
    includes_only: bool = True


@dataclass
class Chain:
    branches: list = field(default_factory=list)

    def has_windows_side(self) -> bool:
        return any(b.platform == "win" for b in self.branches)


def logical_lines(text: str):
    """Lines with continuations joined and comments removed, with their first line numbers."""
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    number, pending, start = 0, "", 0
    for line in text.split("\n"):
        number += 1
        line = re.sub(r"//.*$", "", line)
        if not pending:
            start = number
        if line.endswith("\\"):
            pending += line[:-1] + " "
            continue
        yield start, pending + line
        pending = ""


def problems(text: str) -> list[tuple[int, str, str]]:
    """(line, header, reason) for every POSIX include a Windows build could reach."""
    stack: list[tuple[Chain, Branch]] = []
    chains: list[Chain] = []
    includes = []  # (line, header, enclosing branches)
    for number, line in logical_lines(text):
        m = DIRECTIVE.match(line)
        if not m:
            if line.strip() and stack:
                stack[-1][1].includes_only = False
            continue
        word, rest = m.group(1), m.group(2).strip()
        if word in ("if", "ifdef", "ifndef"):
            condition = {"ifdef": f"defined({rest})", "ifndef": f"!defined({rest})"}.get(word, rest)
            if stack:
                stack[-1][1].includes_only = False
            chain = Chain()
            chains.append(chain)
            branch = Branch("if", condition, classify(condition))
            chain.branches.append(branch)
            stack.append((chain, branch))
        elif word in ("elif", "else") and stack:
            chain = stack[-1][0]
            if word == "elif":
                branch = Branch("elif", rest, classify(rest))
            else:
                # An #else is the other side of what came before it.
                before = {b.platform for b in chain.branches}
                platform = ""
                if "other" in before and "win" not in before:
                    platform = "win"
                elif "win" in before and "other" not in before:
                    platform = "other"
                branch = Branch("else", "", platform)
            chain.branches.append(branch)
            stack[-1] = (chain, branch)
        elif word == "endif" and stack:
            stack.pop()
        elif word == "include":
            inc = INCLUDE.match(line)
            if inc and POSIX_HEADER.match(inc.group(1)):
                includes.append((number, inc.group(1), list(stack)))
        elif stack and word not in ("pragma",):
            stack[-1][1].includes_only = False

    found = []
    for number, header, enclosing in includes:
        guards = [(c, b) for c, b in enclosing if b.platform == "other"]
        if not guards:
            found.append((number, header, "outside any non-Windows #if branch"))
            continue
        if any(c.has_windows_side() for c, _ in guards):
            continue
        chain, branch = guards[-1]
        if branch.includes_only:
            # An include block: the code that needs it sits in the file's other chains.
            same = [c for c in chains if c is not chain and any(
                b.platform == "other" and normalize(b.condition) == normalize(branch.condition)
                for b in c.branches)]
            if same and all(c.has_windows_side() for c in same):
                continue
        found.append((number, header, f"the branch '#if {branch.condition}' has no Windows side"))
    return found


def check(paths: list[Path]) -> int:
    bad = 0
    for path in paths:
        files = sorted(p for p in path.rglob("*") if p.suffix in SOURCE_SUFFIXES) if path.is_dir() else [path]
        for f in files:
            for number, header, reason in problems(f.read_text(encoding="utf-8", errors="replace")):
                shown = f.relative_to(ROOT) if f.is_relative_to(ROOT) else f
                print(f"{shown}:{number}: <{header}> {reason}", file=sys.stderr)
                bad += 1
    if bad:
        print(f"check-portable: {bad} POSIX-only include(s) without a Windows side", file=sys.stderr)
        return 1
    print("check-portable: no POSIX-only include without a Windows side")
    return 0


# (name, source, headers expected to be reported)
SELF_TEST_CASES = [
    ("unconditional", "#include <unistd.h>\nint f() { return isatty(0); }\n", ["unistd.h"]),
    ("standard headers", "#include <cstdio>\n#include <csignal>\n#include <QFile>\n", []),
    ("unix branch with else", "#ifdef Q_OS_UNIX\n#include <termios.h>\n#else\n#include <windows.h>\n#endif\n", []),
    ("unix branch with windows elif",
     "#if defined(Q_OS_UNIX)\n#include <poll.h>\n#elif defined(Q_OS_WIN)\n#include <windows.h>\n#endif\n", []),
    ("else of a windows if", "#ifdef Q_OS_WIN\n#include <windows.h>\n#else\n#include <sys/stat.h>\n#endif\n", []),
    ("ifndef windows with else", "#ifndef Q_OS_WIN\n#include <fcntl.h>\n#else\n#include <io.h>\n#endif\n", []),
    ("ifndef windows without else", "#ifndef _WIN32\n#include <fcntl.h>\n#endif\nint g() { return 0; }\n", ["fcntl.h"]),
    ("windows branch", "#ifdef Q_OS_WIN\n#include <unistd.h>\n#endif\n", ["unistd.h"]),
    ("unrelated condition", "#ifdef HESTAL_HAVE_DBUS\n#include <pthread.h>\n#else\n#endif\n", ["pthread.h"]),
    ("unix code without windows side",
     "#ifdef Q_OS_UNIX\n#include <csignal>\n#include <signal.h>\n#endif\n"
     "void f() {\n#ifdef Q_OS_UNIX\n  sigset_t s;\n#endif\n}\n", ["signal.h"]),
    ("include block, code with windows side",
     "#ifdef Q_OS_UNIX\n#include <fcntl.h>\n#include <sys/stat.h>\n#endif\n"
     "bool f() {\n#ifdef Q_OS_UNIX\n  return ::open(\"x\", O_RDONLY) >= 0;\n#else\n  return false;\n#endif\n}\n", []),
    ("include block, one use lacks windows side",
     "#ifdef Q_OS_UNIX\n#include <unistd.h>\n#endif\n"
     "void a() {\n#ifdef Q_OS_UNIX\n  sync();\n#else\n#endif\n}\n"
     "void b() {\n#ifdef Q_OS_UNIX\n  sync();\n#endif\n}\n", ["unistd.h"]),
    ("include block alone", "#ifdef Q_OS_LINUX\n#include <sys/ioctl.h>\n#endif\nint x;\n", ["sys/ioctl.h"]),
    ("nested in a windows-sided chain",
     "#ifdef Q_OS_UNIX\n#ifdef HAVE_X\n#include <dlfcn.h>\n#endif\n#else\n#endif\n", []),
    ("commented out", "// #include <unistd.h>\n/* #include <termios.h> */\n", []),
]


def self_test() -> int:
    failed = 0
    for name, source, expected in SELF_TEST_CASES:
        got = [header for _, header, _ in problems(source)]
        if got != expected:
            print(f"FAIL {name}: expected {expected}, got {got}", file=sys.stderr)
            failed += 1
    print(f"check-portable self-test: {len(SELF_TEST_CASES) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    sys.exit(check([Path(a).resolve() for a in sys.argv[1:]] or [ROOT / "src"]))
