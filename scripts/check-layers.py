#!/usr/bin/env python3
"""The layering every window and logic library keeps, checked from the sources
and the build's own description of its libraries (written by cmake/Layers.cmake).

- A window file of the register (a unit named "f" + name, or one that declares
  a Tfrm window class) holds no SQL text and starts, commits or rolls back no
  transaction: each task it offers is one call into its subsystem's logic. The
  record-window base is the one exception: its Save runs a window's
  WriteRecord inside the transaction object.
- A logic library links no Qt Widgets, not even through another library.
  Window libraries are named "*_ui" or "*_widgets" (the reader manager's shell
  is "rdx_shell"); libraries made only of test sources are left out.

Usage: check-layers.py <source dir> <libraries file>
       check-layers.py --self-test
Prints each breach and exits 1 when there is one.
"""
import os
import re
import sys

WIDGET_LINKS = {"Qt6::Widgets", "Qt::Widgets", "Qt6::PrintSupport", "Qt::PrintSupport"}
# The record-window base: the one window file whose Save begins a transaction.
TRANSACTION_OWNERS = {"fRecordForm.cpp"}

SQL = re.compile(
    r"\b(SELECT\b|INSERT\s+INTO\b|UPDATE\s+[A-Z_][A-Z0-9_$]*(\s+SET\b|\s*$)|DELETE\s+FROM\b|"
    r"EXECUTE\s+(PROCEDURE|BLOCK)\b|(ALTER|CREATE|DROP|RECREATE)\s+(TABLE|INDEX|VIEW|GENERATOR|SEQUENCE|"
    r"PROCEDURE|TRIGGER|DOMAIN)\b|MERGE\s+INTO\b)")
TRANSACTION = re.compile(
    r"\b(TTransaction|RunInTransaction|RunImportTransaction|TransactionGuard|StartTransaction)\b|"
    r"(\.|->)\s*(Commit|Rollback)\s*\(")
WINDOW_NAME = re.compile(r"^f[A-Z]\w*\.(cpp|h)$")
WINDOW_CLASS = re.compile(r"\bclass\s+Tfrm\w+\s*(final\s*)?:")
TOKENS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)


def split_source(text):
    """The code without comments and literals, and the string literals (adjacent
    ones joined, as the compiler joins them)."""
    code, literals = [], []
    last, last_literal_end = 0, -1
    for m in TOKENS.finditer(text):
        between = text[last:m.start()]
        code.append(between)
        token = m.group(0)
        if token.startswith('"'):
            if literals and last_literal_end == last and not between.strip():
                literals[-1] += token[1:-1]
            else:
                literals.append(token[1:-1])
            last_literal_end = m.end()
            code.append('""')
        elif token.startswith("'"):
            code.append("' '")
        else:
            code.append(" ")
        last = m.end()
    code.append(text[last:])
    return "".join(code), literals


def window_breaches(name, text):
    code, literals = split_source(text)
    found = []
    for lit in literals:
        if SQL.search(lit):
            found.append("holds SQL text: \"%s\"" % lit[:60])
    if name not in TRANSACTION_OWNERS:
        for m in TRANSACTION.finditer(code):
            found.append("runs a transaction: %s" % m.group(0).strip())
    return found


def is_window_file(name, text):
    return bool(WINDOW_NAME.match(name)) or bool(WINDOW_CLASS.search(split_source(text)[0]))


def register_window_breaches(source_dir):
    found = []
    root = os.path.join(source_dir, "register")
    for dirpath, dirnames, filenames in os.walk(root):
        dirnames[:] = [d for d in dirnames if d != "tests"]
        for name in sorted(filenames):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(dirpath, name)
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            if not is_window_file(name, text):
                continue
            for breach in window_breaches(name, text):
                found.append("%s: %s" % (os.path.relpath(path, source_dir), breach))
    return found


def read_libraries(path):
    """{name: {"sources": [...], "links": [...]}} from the build's description."""
    libs, current = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            kind, _, value = line.rstrip("\n").partition(" ")
            if kind == "library":
                current = libs.setdefault(value, {"sources": [], "links": []})
            elif kind == "source" and current is not None:
                current["sources"].append(value)
            elif kind == "link" and current is not None:
                current["links"].extend(re.findall(r"[A-Za-z0-9_:.+-]+", re.sub(r"\$<[A-Z_]+:", " ", value)))
    return libs


def is_window_library(name):
    return name.endswith("_ui") or name.endswith("_widgets") or name == "rdx_shell"


def is_test_support(lib):
    sources = lib["sources"]
    return bool(sources) and all("/tests/" in s.replace("\\", "/") or s.startswith("tests/") for s in sources)


def library_breaches(libs):
    found = []
    for name in sorted(libs):
        if is_window_library(name) or is_test_support(libs[name]):
            continue
        # Breadth first over the libraries it links; the first path to Widgets is reported.
        seen, queue = {name}, [(name, [name])]
        while queue:
            lib, path = queue.pop(0)
            hit = next((l for l in libs[lib]["links"] if l in WIDGET_LINKS), None)
            if hit:
                found.append("logic library %s links %s (%s)" % (name, hit, " -> ".join(path)))
                break
            for l in libs[lib]["links"]:
                if l in libs and l not in seen:
                    seen.add(l)
                    queue.append((l, path + [l]))
    return found


def self_test():
    failures = []

    def expect(what, got, want):
        if got != want:
            failures.append("%s: got %r, want %r" % (what, got, want))

    window = 'void f() {\n    TTransaction t(dm.SQLMain);\n    q.SQL << "SELECT A FROM B";\n}\n'
    expect("a transaction and a statement in a window", len(window_breaches("fX.cpp", window)), 2)
    expect("a statement split over literals", len(window_breaches("fX.cpp", 'q("UPDATE REGISTER " "SET X = 1");')), 1)
    expect("a statement split over lines",
           len(window_breaches("fX.cpp", 'q({QStringLiteral("UPDATE REGISTER "), QStringLiteral("SET X = 1")});')), 1)
    expect("a commit and a rollback", len(window_breaches("fX.cpp", "db.Commit(); t->Rollback(true);")), 2)
    expect("messages and comments", window_breaches(
        "fX.cpp", '// Rollback here? TTransaction t;\nDialogs().Warning("Please select a herd from the list");\n'
        'Dialogs().Warning("Cannot Post! Transaction exist!");\n'), [])
    expect("the record-window base's Save", window_breaches("fRecordForm.cpp", "RunInTransaction(db, w);"), [])
    expect("a lookup window", is_window_file("LookUp.h", "class TfrmLookup : public QDialog {"), True)
    expect("a logic unit", is_window_file("RegisterData.cpp", "int f();"), False)
    libs = {
        "register_a": {"sources": ["/r/a.cpp"], "links": ["register_b", "Qt6::Core"]},
        "register_b": {"sources": ["/r/b.cpp"], "links": ["Qt6::Widgets"]},
        "register_a_ui": {"sources": ["/r/fA.cpp"], "links": ["register_a", "Qt6::Widgets"]},
        "register_fixture": {"sources": ["/r/tests/W.cpp"], "links": ["register_a_ui"]},
    }
    expect("a logic library linking Widgets, also through another",
           [b.split()[2] for b in library_breaches(libs)], ["register_a", "register_b"])
    libs["register_b"]["links"] = ["Qt6::Gui"]
    expect("logic libraries on Qt Core and Gui", library_breaches(libs), [])
    for f in failures:
        print("self-test: " + f)
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) != 3:
        print(__doc__)
        return 2
    breaches = register_window_breaches(argv[1]) + library_breaches(read_libraries(argv[2]))
    for b in breaches:
        print(b)
    return 1 if breaches else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
