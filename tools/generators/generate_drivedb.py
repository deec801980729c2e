#!/usr/bin/env python3
"""Turns the drive database header of the installed smartmontools package into a C++ table.

The header is a C initialiser list of five-string records; this reads it without a C compiler:
comments are dropped, adjacent string literals are joined, and each braced group of five becomes a row.
Usage: generate_drivedb.py <drivedb.h> <output.cpp>
"""
import sys

from generated_files import write_if_changed


def tokens(text):
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j + 1
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            if j < 0:
                raise SystemExit("unterminated comment")
            i = j + 2
        elif c == '"':
            j = i + 1
            out = bytearray()
            while True:
                if j >= n:
                    raise SystemExit("unterminated string")
                d = text[j]
                if d == '"':
                    break
                if d == "\\":
                    e = text[j + 1]
                    simple = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "r": "\r", "a": "\a", "?": "?"}
                    if e in simple:
                        out += simple[e].encode()
                        j += 2
                    elif e in "01234567":
                        k = j + 1
                        while k < j + 4 and k < n and text[k] in "01234567":
                            k += 1
                        out.append(int(text[j + 1:k], 8) & 0xFF)
                        j = k
                    elif e == "x":
                        k = j + 2
                        while k < n and text[k] in "0123456789abcdefABCDEF":
                            k += 1
                        out.append(int(text[j + 2:k], 16) & 0xFF)
                        j = k
                    else:
                        raise SystemExit("unknown escape \\" + e)
                else:
                    out += d.encode("utf-8")
                    j += 1
            yield ("str", bytes(out))
            i = j + 1
        elif c in "{},":
            yield (c, None)
            i += 1
        elif c.isspace():
            i += 1
        else:
            raise SystemExit("unexpected character %r at offset %d" % (c, i))


def records(text):
    rows = []
    current = None
    pending = None
    for kind, value in tokens(text):
        if kind == "{":
            if current is not None:
                raise SystemExit("nested braces")
            current, pending = [], None
        elif kind == "str":
            if current is None:
                raise SystemExit("string outside a record")
            pending = (pending or b"") + value
        elif kind == ",":
            if current is not None:
                if pending is None:
                    raise SystemExit("empty field")
                current.append(pending)
                pending = None
        elif kind == "}":
            if pending is not None:
                current.append(pending)
            if current is None or len(current) != 5:
                raise SystemExit("record with %s fields" % (None if current is None else len(current)))
            rows.append(current)
            current, pending = None, None
    if current is not None:
        raise SystemExit("unterminated record")
    return rows


def literal(b):
    out = ['"']
    for byte in b:
        ch = chr(byte)
        if ch == '"' or ch == "\\":
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F and ch != "?":
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8", errors="strict") as f:
        rows = records(f.read())
    if not any(r[0] == b"DEFAULT" for r in rows):
        raise SystemExit("the drive database has no DEFAULT record")
    lines = [
        "// Generated at build time from the installed drive database. Do not edit.",
        '#include "DriveDatabaseTable.h"',
        "namespace mavrel::smart::detail {",
        "const drive_settings kDriveDatabaseEntries[] = {",
    ]
    for r in rows:
        lines.append("    {" + ", ".join(literal(x) for x in r) + "},")
    lines += [
        "};",
        "const std::size_t kDriveDatabaseEntryCount = sizeof(kDriveDatabaseEntries) / sizeof(kDriveDatabaseEntries[0]);",
        "} // namespace mavrel::smart::detail",
        "",
    ]
    write_if_changed(sys.argv[2], "\n".join(lines), encoding="ascii")


if __name__ == "__main__":
    main()
