#!/usr/bin/env python3
"""Differential test of the settings store against Python 3.11.

Generates INI files (seeded, reproducible) with valid and nearly valid content, runs
configini_dump on them in batches, and compares every result with what Python's
configparser.ConfigParser(strict=True, interpolation=None) and ast.literal_eval make of the same
bytes, decoded as code page 1252.

Two comparisons per file:
  raw     configini_dump --raw: sections, options and raw texts (the INI dialect alone);
  values  configini_dump: the typed values, or the failure message.

Where the store deliberately differs from Python, the comparator names the difference, counts
it and checks that the store failed the way its own rules say; anything else is a mismatch:
  header-bracket  a header with a second ']': the name ends at the first one. Python is run
                  with that header rule too, so these files are still compared in full; the
                  count says how many files Python's own rule would have read differently.
  bare-tuple      a comma list without parentheses: the store fails, Python makes a tuple.
  form            bytes, sets, complex numbers or the Ellipsis: the store fails.
  name-escape     a \\N{...} escape: the store fails.
  nesting         brackets nested deeper than 100: the store fails.

Exit status 0 when nothing mismatched, 1 otherwise. A summary line gives the counts.
"""

import argparse
import ast
import configparser
import io
import json
import math
import os
import random
import re
import subprocess
import sys
import tokenize

UNDEFINED_1252 = (0x81, 0x8D, 0x8F, 0x90, 0x9D)
OUR_SECTCRE = re.compile(r"\[(?P<header>.+?)\]")


# ---------------------------------------------------------------------------------------------
# Code page 1252 with Windows' decoding of the five undefined bytes.

def _undefined_as_controls(error):
    if isinstance(error, UnicodeDecodeError):
        byte = error.object[error.start]
        if byte in UNDEFINED_1252:
            return chr(byte), error.start + 1
    if isinstance(error, UnicodeEncodeError):
        char = error.object[error.start]
        if ord(char) in UNDEFINED_1252:
            return bytes([ord(char)]), error.start + 1
    raise error


import codecs  # noqa: E402

codecs.register_error("windows-undefined", _undefined_as_controls)


def decode_1252(data):
    return data.decode("cp1252", errors="windows-undefined")


def encode_1252(text):
    return text.encode("cp1252", errors="windows-undefined")


# ---------------------------------------------------------------------------------------------
# Generator.

BLANKS = [" ", " ", " ", "\t", "\x0b", "\x0c", "\x1c", "\x1f", "\xa0"]
LINE_ENDS = ["\n", "\r\n", "\r"]
ODD_CHARS = "éÉŠšŒœŽžŸÿ€’…×ßÀÞ\x81\x8d\x8f\x90\x9d"
SECTION_NAMES = ["path", "keepalive", "settings", "Path", "KeepAlive", "s", "a b", " x ",
                 "é", "ŠŒŽŸ", "DEFAULT", "DEFAULT", "default", "x;y", "#s", "1", "=", ":"]
OPTION_NAMES = ["gwlauncher", "gwtoolbox", "opentexmod", "umod", "interval", "active",
                "close_all_executables_on_exit", "Interval", "ACTIVE", "a", "b", "c", "x y",
                "É", "Œuvre", "ŸŠ", "é", "k#", "k;", "[k", "k]", "%(a)s", "$x", "×"]


def pick_blank(rng):
    return rng.choice(BLANKS) if rng.random() < 0.25 else " "


def blanks(rng, most=2):
    return "".join(pick_blank(rng) for _ in range(rng.randint(0, most)))


def gen_int(rng):
    choice = rng.randrange(12)
    sign = rng.choice(["", "", "-", "+", "- "]) if rng.random() < 0.3 else ""
    if choice == 0:
        return sign + "0x" + rng.choice(["1F", "ff", "_1f", "DEAD_beef", "0"])
    if choice == 1:
        return sign + "0o" + rng.choice(["17", "7_7", "0"])
    if choice == 2:
        return sign + "0b" + rng.choice(["101", "1_0", "0"])
    if choice == 3:
        return sign + rng.choice(["1_000", "1__0", "1_", "00", "0_0", "007", "0"])
    if choice == 4:
        return sign + rng.choice(["9223372036854775807", "9223372036854775808",
                                  "-9223372036854775808", "18446744073709551616",
                                  "0xFFFFFFFFFFFFFFFF", "1" * rng.randint(18, 40)])
    if choice == 5:
        return sign + spell_int(rng, gen_big_magnitude(rng))
    return sign + str(rng.randint(0, 10 ** rng.randint(1, 12)))


def gen_big_magnitude(rng):
    """An integer near the 64-bit edges or far past them."""
    roll = rng.randrange(5)
    if roll < 2:
        return rng.choice([2 ** 63, 2 ** 64, 2 ** 65, 2 ** 127, 2 ** 128]) + rng.randint(-3, 3)
    if roll == 2:
        return rng.randint(2 ** 64, 2 ** rng.randint(65, 400))
    if roll == 3:
        return 10 ** rng.randint(19, 300) + rng.choice([0, 1, -1])
    return rng.randint(1, 2 ** rng.randint(1000, 12000))  # up to about 3,600 decimal digits


def spell_int(rng, value):
    """Any of Python's spellings of a non-negative integer, underscores sometimes."""
    base = rng.choice([10, 10, 16, 8, 2])
    if base == 10 and len(str(value)) > 4300:
        base = 16
    digits = {10: str, 16: lambda v: format(v, rng.choice(["x", "X"])),
              8: lambda v: format(v, "o"), 2: lambda v: format(v, "b")}[base](value)
    if rng.random() < 0.3:
        step = rng.randint(1, 4)
        digits = "_".join(digits[i:i + step] for i in range(0, len(digits), step))
    prefix = {10: "", 16: rng.choice(["0x", "0X"]), 8: rng.choice(["0o", "0O"]),
              2: rng.choice(["0b", "0B"])}[base]
    if prefix and rng.random() < 0.2:
        prefix += "_"
    return prefix + digits


def gen_big_key_dict(rng):
    """A dict whose keys are one big integer spelt twice, or it and a float: Python keeps the
    first key and the last value when they are equal."""
    value = gen_big_magnitude(rng) if rng.random() < 0.8 else 2 ** rng.randint(63, 300)
    if rng.random() < 0.3:
        value = -value
    sign = "-" if value < 0 else ""
    spellings = [sign + spell_int(rng, abs(value)) for _ in range(2)]
    if abs(value) < 2 ** 1000:
        spellings.append(repr(float(value)))
        spellings.append(repr(float(value + 1)))
    keys = [rng.choice(spellings) for _ in range(rng.randint(2, 3))]
    if rng.random() < 0.3:
        keys = ["(" + key + ",)" for key in keys]
    return "{" + ", ".join(f"{key}: {i}" for i, key in enumerate(keys)) + "}"


def gen_float(rng):
    return rng.choice(["1.5", "2.5", "1.", ".5", "01.5", "2e3", "1e400", "-1e400", "1E-5",
                       "1_0.5", "0.1", "3.141592653589793", "1e", "1.5e+3", "5e-324",
                       "1.7976931348623157e308", "00.0", "1.2.3", "1j", "1+2j", "0x1.5"])


def gen_text_body(rng, quote, raw):
    parts = []
    for _ in range(rng.randint(0, 6)):
        kind = rng.randrange(10)
        if kind < 4:
            parts.append(rng.choice(["abc", "C:", "Games", " ", "GW.exe", "x y", "#", ";",
                                     "=", ":", "[", "]", "%", "$"]))
        elif kind == 4:
            parts.append(rng.choice(ODD_CHARS))
        elif kind == 5 and not raw:
            parts.append(rng.choice(["\\n", "\\t", "\\\\", "\\'", '\\"', "\\a", "\\0",
                                     "\\101", "\\777", "\\x41", "\\x4", "\\u00e9", "\\u00e",
                                     "\\U0001F600", "\\U00110000", "\\ud800", "\\udc00",
                                     "\\ud800\\udc00", "\\N{DASH}", "\\N{EM DASH}", "\\N", "\\q", "\\tools",
                                     "\\Users", "\\8"]))
        elif kind == 5:
            parts.append(rng.choice(["\\t", "\\\\", "\\" + quote, "\\Users", "\\n"]))
        elif kind == 6:
            parts.append(rng.choice(["'", '"']))
        else:
            parts.append(rng.choice(["tools", "Example", "a", "1"]))
    body = "".join(parts)
    # Keep the closing quote a closing quote most of the time.
    if rng.random() < 0.9:
        body = body.replace(quote, "")
        while body.endswith("\\") and (raw or not body.endswith("\\\\")):
            body = body[:-1]
    return body


def gen_text(rng):
    quote = rng.choice(["'", '"'])
    prefix = rng.choice(["", "", "", "r", "R", "u", "U", "b", "rb", "f"])
    raw = "r" in prefix.lower()
    if rng.random() < 0.15:
        triple = quote * 3
        lines = [gen_text_body(rng, quote, raw) for _ in range(rng.randint(1, 3))]
        return prefix + triple + "\n".join(lines) + triple
    text = prefix + quote + gen_text_body(rng, quote, raw) + quote
    if rng.random() < 0.1:
        text += blanks(rng) + gen_text(rng)
    return text


def gen_scalar(rng):
    kind = rng.randrange(10)
    if kind < 3:
        return gen_text(rng)
    if kind < 5:
        return gen_int(rng)
    if kind == 5:
        return gen_float(rng)
    if kind == 6:
        return rng.choice(["True", "False", "None", "true", "none", "TRUE"])
    if kind == 7:
        return rng.choice(["C:\\tools\\x.exe", "60*5", "name", "...", "Ellipsis", "set()",
                           "-(5)", "+ 7", "not True", "b'x'", "{1, 2}", "x.y", "1 if 1 else 2"])
    return rng.choice(["''", '""', "0", "1", "-1", "60", "2.5"])


def gen_nested(rng, depth):
    if depth > 3 or rng.random() < 0.4:
        return gen_scalar(rng)
    kind = rng.randrange(4)
    items = [gen_nested(rng, depth + 1) for _ in range(rng.randint(0, 3))]
    sep = "," + rng.choice([" ", "", "\n  ", " \\\n"]) if rng.random() < 0.2 else ", "
    trailing = "," if items and rng.random() < 0.2 else ""
    if kind == 0:
        return "[" + sep.join(items) + trailing + "]"
    if kind == 1:
        if len(items) == 1 and rng.random() < 0.7:
            trailing = ","
        return "(" + sep.join(items) + trailing + ")"
    if kind == 2:
        pairs = [gen_scalar(rng) + rng.choice([": ", ":", " : "]) + v for v in items]
        return "{" + sep.join(pairs) + trailing + "}"
    return " , ".join(items) if items else "()"  # a bare comma list


def gen_deep(rng):
    depth = rng.choice([99, 100, 101, 150])
    opener, closer = rng.choice([("[", "]"), ("(", ")"), ("{'k': ", "}")])
    return opener * depth + "1" + closer * depth


def gen_value(rng):
    kind = rng.randrange(20)
    if kind == 0:
        return ""
    if kind == 1:
        return gen_deep(rng)
    if kind == 2:
        return gen_big_key_dict(rng)
    if kind == 3:
        return rng.choice(["1" * 4300, "-" + "9" * 4300, "1" * 4301, "1_" + "0" * 4300,
                           "0" * 4400, "0x" + "f" * 5000])
    value = gen_nested(rng, 0)
    if rng.random() < 0.15:
        value += blanks(rng, 3) + rng.choice(["# comment", "#", "; not a comment", "# 'x"])
    return value


def gen_clean_value(rng):
    """A value that Python reads and the store should too; half the files use only these, so
    that many files load in full and their values get compared."""
    for _ in range(8):
        value = gen_value(rng)
        ok, parsed = literal(value)
        if ok and not known_literal_difference(value, parsed):
            return value
    return "1"


def gen_option_line(rng, names_used, clean):
    name = rng.choice(OPTION_NAMES)
    if clean:
        while name.lower() in names_used:
            name += rng.choice(["1", "_", "é"])
    elif names_used and rng.random() < 0.03:
        name = rng.choice(sorted(names_used)).upper()  # a duplicate after lower-casing
    names_used.add(name.lower())
    roll = 1 if clean else rng.random()
    if roll < 0.02:
        return blanks(rng) + name  # no delimiter
    if roll < 0.03:
        return blanks(rng) + rng.choice(["=", ":"]) + " 1"  # no name
    delimiter = rng.choice(["=", "=", ":"])
    value = gen_clean_value(rng) if clean else gen_value(rng)
    lines = value.split("\n")
    head = name + blanks(rng) + delimiter + blanks(rng) + lines[0] + blanks(rng)
    out = [head]
    for line in lines[1:]:
        out.append(rng.choice(["  ", "\t", " ", "\xa0", "    "]) + line.lstrip(" "))
    if rng.random() < 0.1:
        # A value continued over lines, with empty and comment lines among them.
        for _ in range(rng.randint(1, 3)):
            out.append(rng.choice(["", "  ", "  # c", "; c", "   2", "  x", "\x0c"]))
    indent = blanks(rng, 1) if rng.random() < 0.1 else ""
    return "\n".join(indent + line if i == 0 else line for i, line in enumerate(out))


def gen_header(rng, clean, sections_used):
    name = rng.choice(SECTION_NAMES)
    if clean:
        while name in sections_used and name != "DEFAULT":
            name += rng.choice(["1", " ", "Œ"])
        sections_used.add(name)
    roll = rng.random()
    if clean and 0.05 <= roll < 0.08:
        roll = 1
    if roll < 0.05:
        return "[" + name + "]" + rng.choice(["b]", " ]", "]]", "x]y"])  # second bracket
    if roll < 0.08:
        return rng.choice(["[]", "[", "[" + name, "]" + name + "["])  # not headers
    if roll < 0.1:
        return "[" + name + "] trailing " + rng.choice(["text", "# c", "= 1"])
    if roll < 0.12:
        return "[]]"
    return blanks(rng, 1) + "[" + name + "]" + blanks(rng, 1)


def gen_file(rng):
    clean = rng.random() < 0.5
    lines = []
    roll = 1 if clean else rng.random()
    if roll < 0.02:
        lines.append("\ufeff" if rng.random() < 0.5 else "ï»¿")  # a byte-order mark, as text
    if rng.random() < 0.2:
        lines.append(rng.choice(["# comment", "; comment", "", "  ", "\t# x"]))
    if not clean and rng.random() < 0.02:
        lines.append("a = 1")  # before any header
    sections_used = set()
    for _ in range(rng.randint(0, 4)):
        lines.append(gen_header(rng, clean, sections_used))
        names_used = set()
        for _ in range(rng.randint(0, 5)):
            if rng.random() < 0.1:
                lines.append(rng.choice(["", "# c", "; c", "  ", "\x1c"]))
            lines.append(gen_option_line(rng, names_used, clean))
    if rng.random() < 0.3:
        lines.append("")
    text = "\n".join(lines)
    text = text.replace("\ufeff", "ï»¿")  # what a UTF-8 byte-order mark decodes to in 1252
    ending = rng.choice(LINE_ENDS + ["mixed"])
    if ending != "mixed":
        return text.replace("\n", ending)
    parts = text.split("\n")
    return "".join(part + rng.choice(LINE_ENDS) for part in parts[:-1]) + parts[-1]


# ---------------------------------------------------------------------------------------------
# Oracle.

class ParserWithOurHeaders(configparser.ConfigParser):
    SECTCRE = OUR_SECTCRE


def read_python(text, parser_class):
    """Sections as [(name, [(option, raw)])], or None when configparser fails."""
    parser = parser_class(strict=True, interpolation=None)
    try:
        parser.read_file(io.StringIO(text, newline=None))
    except configparser.Error:
        return None
    defaults = list(parser._defaults.items())
    sections = []
    for name, options in parser._sections.items():
        merged = list(options.items())
        merged += [(k, v) for k, v in defaults if k not in options]
        sections.append((name, merged))
    return sections


def top_level_comma_and_depth(text):
    """Whether a comma stands outside all brackets, and the deepest bracket nesting."""
    depth = deepest = 0
    comma = False
    try:
        for token in tokenize.generate_tokens(io.StringIO(text).readline):
            if token.type != tokenize.OP:
                continue
            if token.string in "([{":
                depth += 1
                deepest = max(deepest, depth)
            elif token.string in ")]}":
                depth -= 1
            elif token.string == "," and depth == 0:
                comma = True
    except (tokenize.TokenError, IndentationError, SyntaxError):
        pass
    return comma, deepest


def has_other_form(value):
    if isinstance(value, (bytes, set, frozenset, complex)) or value is Ellipsis:
        return "form"
    if isinstance(value, (list, tuple)):
        for item in value:
            found = has_other_form(item)
            if found:
                return found
    if isinstance(value, dict):
        for key, item in value.items():
            found = has_other_form(key) or has_other_form(item)
            if found:
                return found
    return None


def other_form_in_source(raw):
    """Looks at the syntax, not the value: a set can vanish from the value
    when a later dict key equal to an earlier one replaces its entry ({False: {1}, 0: 2})."""
    try:
        tree = ast.parse(raw.lstrip(" \t"), mode="eval")
    except (SyntaxError, ValueError, MemoryError, RecursionError):
        return None
    for node in ast.walk(tree):
        if isinstance(node, ast.Set) or isinstance(node, ast.Call):
            return "form"
        if isinstance(node, ast.Constant):
            if isinstance(node.value, (bytes, complex)) or node.value is Ellipsis:
                return "form"
    return None


def known_literal_difference(raw, value):
    """The name of a deliberate difference that makes the store fail where Python did not."""
    comma, deepest = top_level_comma_and_depth(raw)
    if deepest > 100:
        return "nesting"
    if "\\N{" in raw:
        return "name-escape"
    found = has_other_form(value) or other_form_in_source(raw)
    if found:
        return found
    if comma:
        return "bare-tuple"
    return None


def join_surrogates(text):
    """A Python str with the store's WTF-8 view: a high surrogate right before a low one is one
    code point."""
    out = []
    i = 0
    while i < len(text):
        c = ord(text[i])
        if 0xD800 <= c <= 0xDBFF and i + 1 < len(text) and 0xDC00 <= ord(text[i + 1]) <= 0xDFFF:
            out.append(chr(0x10000 + ((c - 0xD800) << 10) + (ord(text[i + 1]) - 0xDC00)))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def same_value(ours, theirs):
    kind = ours.get("t")
    if theirs is None:
        return kind == "none"
    if isinstance(theirs, bool):
        return kind == "bool" and ours["v"] is theirs
    if isinstance(theirs, int):
        return kind == "int" and exact_int(ours["v"]) == theirs
    if isinstance(theirs, float):
        if kind != "float":
            return False
        mine = float(ours["v"])
        if math.isnan(theirs):
            return math.isnan(mine)
        return mine == theirs and math.copysign(1, mine) == math.copysign(1, theirs)
    if isinstance(theirs, str):
        return kind == "str" and ours["v"] == join_surrogates(theirs)
    if isinstance(theirs, (list, tuple)):
        wanted = "list" if isinstance(theirs, list) else "tuple"
        return (kind == wanted and len(ours["v"]) == len(theirs)
                and all(same_value(a, b) for a, b in zip(ours["v"], theirs)))
    if isinstance(theirs, dict):
        pairs = list(theirs.items())
        return (kind == "dict" and len(ours["v"]) == len(pairs)
                and all(same_value(a[0], b[0]) and same_value(a[1], b[1])
                        for a, b in zip(ours["v"], pairs)))
    return False


def exact_int(digits):
    """The store prints every digit; Python's own limit on reading decimal digits is lifted for
    reading them back, and only for that."""
    previous = sys.get_int_max_str_digits()
    sys.set_int_max_str_digits(0)
    try:
        return int(digits)
    finally:
        sys.set_int_max_str_digits(previous)


def literal(raw):
    try:
        return True, ast.literal_eval(raw)
    except (ValueError, SyntaxError, TypeError, MemoryError, RecursionError) as error:
        return False, error


# ---------------------------------------------------------------------------------------------
# Comparison.

class Tally:
    def __init__(self):
        self.files = 0
        self.loaded = 0
        self.failed = 0
        self.known = {}
        self.mismatches = []

    def know(self, name):
        self.known[name] = self.known.get(name, 0) + 1

    def mismatch(self, path, mode, why):
        self.mismatches.append(f"{path} [{mode}]: {why}")


def compare_raw(path, text, ours, tally):
    expected = read_python(text, ParserWithOurHeaders)
    if expected is None:
        if ours["ok"]:
            tally.mismatch(path, "raw", "Python fails the INI dialect, the store reads it")
        return expected
    if not ours["ok"]:
        tally.mismatch(path, "raw", "the store fails: " + ours["message"])
        return expected
    got = [(name, [(k, v["v"] if isinstance(v, dict) else v) for k, v in options])
           for name, options in ours["sections"]]
    if got != expected:
        tally.mismatch(path, "raw", f"sections differ:\n  ours   {got!r}\n  Python {expected!r}")
    return expected


def compare_values(path, expected_sections, ours, tally):
    read_prefix = f"Unable to read config '{path}' at '{path}': "
    if expected_sections is None:
        if ours["ok"] or not ours["message"].startswith(read_prefix):
            tally.mismatch(path, "values", "expected an 'Unable to read config' failure, got "
                           + json.dumps(ours))
        return
    for section, options in expected_sections:
        for option, raw in options:
            ok, value = literal(raw)
            reason = known_literal_difference(raw, value) if ok else None
            if ok and not reason:
                continue
            wanted = (f"Unable to get option '{option}' at section '{section}' in config "
                      f"'{path}' at '{path}': ")
            if ours["ok"] or not ours["message"].startswith(wanted):
                what = f"known difference {reason}" if reason else f"Python: {value!r}"
                tally.mismatch(path, "values", f"expected a failure at [{section}] {option} "
                               f"({what}) for {raw!r}, got {json.dumps(ours)[:300]}")
            elif reason:
                tally.know(reason)
            return
    if not ours["ok"]:
        tally.mismatch(path, "values", "the store fails: " + ours["message"])
        return
    if [s for s, _ in ours["sections"]] != [s for s, _ in expected_sections]:
        tally.mismatch(path, "values", "section names differ")
        return
    for (section, our_options), (_, options) in zip(ours["sections"], expected_sections):
        if [k for k, _ in our_options] != [k for k, _ in options]:
            tally.mismatch(path, "values", f"option names differ in [{section}]")
            return
        for (option, our_value), (_, raw) in zip(our_options, options):
            _, value = literal(raw)
            if not same_value(our_value, value):
                tally.mismatch(path, "values", f"[{section}] {option} = {raw!r}: ours "
                               f"{json.dumps(our_value)[:300]}, Python {value!r}"[:600])
                return


def run_dump(dump, paths, raw, via):
    command = via + [dump] + (["--raw"] if raw else []) + paths
    done = subprocess.run(command, capture_output=True, timeout=600)
    lines = done.stdout.decode("utf-8", errors="surrogateescape").splitlines()
    if done.returncode not in (0, 1) or len(lines) != len(paths):
        sys.exit(f"configini_dump failed (status {done.returncode}, {len(lines)} lines for "
                 f"{len(paths)} files): {done.stderr.decode(errors='replace')[-2000:]}")
    results = [json.loads(line) for line in lines]
    expected_status = 0 if all(r["ok"] for r in results) else 1
    if done.returncode != expected_status:
        sys.exit(f"configini_dump exited with {done.returncode}, expected {expected_status}")
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dump", required=True, help="path of configini_dump")
    parser.add_argument("--files", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--work", default="configini_differential",
                        help="folder for the generated files")
    parser.add_argument("--batch", type=int, default=500)
    parser.add_argument("--raw-only", action="store_true",
                        help="compare only the INI dialect, not the values")
    parser.add_argument("--show", type=int, default=20, help="mismatches to print")
    parser.add_argument("--via", default="",
                        help="command that runs configini_dump, e.g. the Wine loader for the "
                             "Windows build")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    os.makedirs(args.work, exist_ok=True)
    texts = {}
    header_bracket_files = 0
    for index in range(args.files):
        text = gen_file(rng)
        data = encode_1252(text)
        path = os.path.join(args.work, f"f{index:05d}.ini")
        with open(path, "wb") as file:
            file.write(data)
        decoded = decode_1252(data)
        texts[path] = decoded
        if (read_python(decoded, ParserWithOurHeaders)
                != read_python(decoded, configparser.ConfigParser)):
            header_bracket_files += 1

    tally = Tally()
    paths = list(texts)
    for start in range(0, len(paths), args.batch):
        batch = paths[start:start + args.batch]
        raw_results = run_dump(args.dump, batch, True, args.via.split())
        value_results = [] if args.raw_only else run_dump(args.dump, batch, False,
                                                          args.via.split())
        for i, path in enumerate(batch):
            tally.files += 1
            expected = compare_raw(path, texts[path], raw_results[i], tally)
            if args.raw_only:
                continue
            ours = value_results[i]
            if ours["ok"]:
                tally.loaded += 1
            else:
                tally.failed += 1
            compare_values(path, expected, ours, tally)

    for line in tally.mismatches[:args.show]:
        print("MISMATCH " + line)
    known = ", ".join(f"{k} {v}" for k, v in sorted(tally.known.items())) or "none"
    print(f"configini differential: {tally.files} files, {tally.loaded} loaded, "
          f"{tally.failed} failed, {len(tally.mismatches)} mismatches; known differences: "
          f"{known}; header-bracket {header_bracket_files}")
    return 1 if tally.mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
