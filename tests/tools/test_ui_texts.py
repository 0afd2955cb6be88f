#!/usr/bin/env python3
"""Every text the window shows comes from the message catalogue (resources/):
no string or character literal of ui/ or widgets/ holds a character outside
ASCII. Comments may speak of the texts; literals may not hold them."""

import os
import re
import sys
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
FOLDERS = ["ui", "widgets"]


def literals(source):
    """The string and character literals of C++ source with the line each
    begins on; comments skipped."""
    out = []
    i, n = 0, len(source)
    while i < n:
        if source.startswith("//", i):
            j = source.find("\n", i)
            i = n if j < 0 else j
        elif source.startswith("/*", i):
            j = source.find("*/", i + 2)
            i = n if j < 0 else j + 2
        elif source.startswith('R"', i) and (i == 0 or not (source[i - 1].isalnum() or source[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', source[i:])
            end = source.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append((source.count("\n", 0, i) + 1, source[i:j]))
            i = j
        elif source[i] in "\"'":
            quote, j = source[i], i + 1
            while j < n and source[j] != quote and source[j] != "\n":
                j += 2 if source[j] == "\\" else 1
            out.append((source.count("\n", 0, i) + 1, source[i:j + 1]))
            i = j + 1
        else:
            i += 1
    return out


def foreign(source):
    return [(line, text) for line, text in literals(source) if any(ord(c) > 127 for c in text)]


class Scanner(unittest.TestCase):
    def test_finds_literals_not_comments(self):
        cases = [
            ('// 鸟瞰窗 > "中"\nint a;', []),
            ('/* "中" */ int a;', []),
            ('f("就绪");', [(1, '"就绪"')]),
            ('f("a\\"就绪");', [(1, '"a\\"就绪"')]),
            ("char c = '\\''; f(\"中\");", [(1, '"中"')]),
            ('x;\nf(R"(就绪)");', [(2, 'R"(就绪)"')]),
            ('f(u8"ok"); g("Agjpqy");', []),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(foreign(source), expected)


class Tree(unittest.TestCase):
    def test_interface_sources_hold_no_texts_of_their_own(self):
        found = []
        for folder in FOLDERS:
            for base, _, files in os.walk(os.path.join(ROOT, folder)):
                for name in sorted(files):
                    if not name.endswith((".cpp", ".h")):
                        continue
                    path = os.path.join(base, name)
                    with open(path, encoding="utf-8") as f:
                        for line, text in foreign(f.read()):
                            found.append("%s:%d: %s" % (os.path.relpath(path, ROOT), line, text))
        self.assertEqual(found, [], "texts outside the catalogue (resources/messages_*.h):\n" + "\n".join(found))


if __name__ == "__main__":
    sys.exit(unittest.main())
