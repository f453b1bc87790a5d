#!/usr/bin/env python3
"""Compiler launcher that gives narrow string literals CP949 bytes under compilers without an
execution character set option (clang has no -fexec-charset for CP949).

Called as: Cp949Launcher.py COMPILER ARGS... It preprocesses the source with the same arguments
(dependency output included), rewrites every non-ASCII character inside plain and raw narrow
literals ("...", '...', R"(...)") as octal escapes of its CP949 bytes, and compiles the result.
Literals with an encoding prefix (u8, u, U, L) keep their meaning. Anything that is not a
compile of one source file runs unchanged.
"""
import os
import subprocess
import sys
import tempfile

SOURCE_SUFFIXES = {".cpp": ".ii", ".cc": ".ii", ".cxx": ".ii", ".c": ".i"}
RAW_PREFIXES = {"R"}
KEEP_PREFIXES = {"u8", "u", "U", "L", "u8R", "uR", "UR", "LR"}


def cp949_escapes(ch):
    if 0xDC80 <= ord(ch) <= 0xDCFF:  # a byte that was not UTF-8: kept as it was
        return "\\%03o" % (ord(ch) - 0xDC00)
    try:
        data = ch.encode("cp949")
    except UnicodeEncodeError:
        data = b"?"  # outside CP949 (a symbol of a system header): as the GNU build transliterates
    return "".join("\\%03o" % b for b in data)


def convert_quoted(text, i, quote, out):
    """Copies the literal starting at text[i] (the opening quote); returns the index after it."""
    out.append(quote)
    i += 1
    n = len(text)
    while i < n:
        c = text[i]
        if c == "\\" and i + 1 < n:
            out.append(text[i : i + 2])
            i += 2
            continue
        if c == quote:
            out.append(c)
            return i + 1
        if c == "\n":  # unterminated: leave the rest to the compiler's diagnostics
            return i
        out.append(cp949_escapes(c) if ord(c) > 127 else c)
        i += 1
    return i


def raw_end(text, i):
    """text[i] is the quote of R"delim( ... )delim"; returns (body start, body end, after)."""
    open_paren = text.find("(", i)
    if open_paren < 0:
        return None
    delim = text[i + 1 : open_paren]
    close = text.find(")" + delim + '"', open_paren + 1)
    if close < 0:
        return None
    return open_paren + 1, close, close + len(delim) + 2


def escape_plain(body):
    parts = []
    for c in body:
        if ord(c) > 127:
            parts.append(cp949_escapes(c))
        elif c in '"\\':
            parts.append("\\" + c)
        elif c == "\n":
            parts.append("\\n")
        elif c == "\t":
            parts.append("\\t")
        elif ord(c) < 32:
            parts.append("\\%03o" % ord(c))
        else:
            parts.append(c)
    return '"' + "".join(parts) + '"'


def convert(text):
    out = []
    i = 0
    n = len(text)
    line_start = True
    while i < n:
        c = text[i]
        if line_start and c == "#":  # line markers and pragmas stay as they are
            end = text.find("\n", i)
            end = n if end < 0 else end + 1
            out.append(text[i:end])
            i = end
            continue
        line_start = c == "\n" or (line_start and c in " \t")
        if c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            word = text[i:j]
            if j < n and text[j] in "\"'" and (word in RAW_PREFIXES or word in KEEP_PREFIXES):
                if "R" in word and text[j] == '"':
                    span = raw_end(text, j)
                    if span is None:
                        out.append(text[i:])
                        break
                    body_start, body_end, after = span
                    if word == "R":
                        out.append(escape_plain(text[body_start:body_end]))
                    else:
                        out.append(text[i:after])
                    i = after
                    continue
                out.append(word)
                if word in KEEP_PREFIXES:
                    end = convert_quoted(text, j, text[j], [])
                    out.append(text[j:end])
                    i = end
                else:
                    i = convert_quoted(text, j, text[j], out)
                continue
            out.append(word)
            i = j
            continue
        if c.isdigit() or (c == "." and i + 1 < n and text[i + 1].isdigit()):
            # A number: its digit separators (1'000) are not character literals.
            j = i + 1
            while j < n:
                d = text[j]
                if d.isalnum() or d in "._":
                    j += 1
                elif d == "'" and j + 1 < n and text[j + 1].isalnum():
                    j += 1
                elif d in "+-" and text[j - 1] in "eEpP":
                    j += 1
                else:
                    break
            out.append(text[i:j])
            i = j
            continue
        if c in "\"'":
            i = convert_quoted(text, i, c, out)
            continue
        out.append(c)
        i += 1
    return "".join(out)


def main():
    args = sys.argv[1:]
    if not args:
        return 2
    compiler, rest = args[0], args[1:]
    sources = [k for k, a in enumerate(rest)
               if os.path.splitext(a)[1] in SOURCE_SUFFIXES and os.path.isfile(a)]
    if "-c" not in rest or len(sources) != 1 or "-E" in rest:
        return subprocess.call(args)
    src_index = sources[0]
    source = rest[src_index]

    # Preprocess: everything but the object output; the dependency file is written here.
    pre = []
    skip = False
    for k, a in enumerate(rest):
        if skip:
            skip = False
            continue
        if a == "-o":
            skip = True
            continue
        if a == "-c":
            continue
        pre.append(a)
    suffix = SOURCE_SUFFIXES[os.path.splitext(source)[1]]
    fd, tmp = tempfile.mkstemp(suffix=suffix, prefix="cp949-")
    os.close(fd)
    try:
        status = subprocess.call([compiler, "-E"] + pre + ["-o", tmp])
        if status != 0:
            return status
        with open(tmp, encoding="utf-8", errors="surrogateescape") as f:
            text = f.read()
        with open(tmp, "w", encoding="utf-8", errors="surrogateescape") as f:
            f.write(convert(text))
        # Compile the converted text: no dependency output (done above), same flags otherwise.
        comp = []
        skip = False
        for k, a in enumerate(rest):
            if skip:
                skip = False
                continue
            if a in ("-MF", "-MT", "-MQ"):
                skip = True
                continue
            if a in ("-MD", "-MMD", "-M", "-MM", "-MP"):
                continue
            comp.append(tmp if k == src_index else a)
        # Include and define options have done their work in the preprocessing step.
        return subprocess.call([compiler] + comp + ["-Wno-unused-command-line-argument"])
    finally:
        os.unlink(tmp)


if __name__ == "__main__":
    sys.exit(main())
