#!/usr/bin/env python3
"""Lists the texts the program passes to its translation functions.

  translation-texts.py [--source DIR] list
      every source text, one a line, sorted
  translation-texts.py [--source DIR] missing LANGUAGE.lng
      the texts the language file does not translate, one "source=source"
      stub a line, ready to paste into its [translated] section and to
      translate there; exits with 1 when any is missing
  translation-texts.py [--source DIR] unresolved
      the translation calls whose text the script cannot follow to a literal

A text counts when it is a string literal given to TranslateText (any
literal in its argument, both sides of a choice included) or as the first
argument of TranslateFormat. When the argument is a name instead, the
script follows it one step: to the literals of an array of that name, to
the array a range-for walks, or to the literals that the calls of a local
lambda or a function hand in at that parameter's place.
"""

import argparse
import os
import re
import sys

SOURCE_FOLDERS = ("platform", "components", "document", "views", "network", "app")
TRANSLATORS = {"TranslateText": None, "TranslateFormat": 0}

TOKEN = re.compile(
    r"""
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8|u|U|L)?"(?:[^"\\\n]|\\.)*")
  | (?P<char>(?:u8|u|U|L)?'(?:[^'\\\n]|\\.)*')
  | (?P<ident>[A-Za-z_][A-Za-z_0-9]*)
  | (?P<number>\d[\w.']*)
  | (?P<space>\s+)
  | (?P<punct>::|->|.)
    """,
    re.S | re.X,
)

ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0", "?": "?"}


def unescape(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\" and i + 1 < len(body):
            out.append(ESCAPES.get(body[i + 1], body[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


class Token:
    __slots__ = ("kind", "text", "line")

    def __init__(self, kind, text, line):
        self.kind, self.text, self.line = kind, text, line


def tokenize(source):
    tokens = []
    line = 1
    for match in TOKEN.finditer(source):
        kind = match.lastgroup
        text = match.group()
        if kind not in ("comment", "space"):
            if kind == "string":
                text = unescape(text[text.index('"') + 1 : -1])
                # Adjacent literals are one text.
                if tokens and tokens[-1].kind == "string":
                    tokens[-1].text += text
                    line += match.group().count("\n")
                    continue
            tokens.append(Token(kind, text, line))
        line += match.group().count("\n")
    return tokens


def matching(tokens, start):
    """Index of the bracket closing the one at `start`."""
    pairs = {"(": ")", "{": "}", "[": "]"}
    stack = []
    for i in range(start, len(tokens)):
        t = tokens[i].text if tokens[i].kind == "punct" else None
        if t in pairs:
            stack.append(pairs[t])
        elif stack and t == stack[-1]:
            stack.pop()
            if not stack:
                return i
    return len(tokens) - 1


def arguments(tokens, open_index):
    """The argument token ranges of the call whose "(" is at open_index."""
    close = matching(tokens, open_index)
    result = []
    depth = 0
    begin = open_index + 1
    for i in range(open_index + 1, close):
        t = tokens[i].text if tokens[i].kind == "punct" else None
        if t in ("(", "{", "["):
            depth += 1
        elif t in (")", "}", "]"):
            depth -= 1
        elif t == "," and depth == 0:
            result.append((begin, i))
            begin = i + 1
    if begin < close:
        result.append((begin, close))
    return result


WRAPPERS = {"QStringLiteral", "QLatin1String", "QString", "fromLatin1", "fromUtf8", "QLatin1StringView", "u", "size_t"}
KEYWORDS = {"for", "if", "while", "switch", "return", "sizeof", "catch", "decltype", "static_cast", "const_cast"}


class SourceTree:
    def __init__(self, root):
        self.files = {}
        for folder in SOURCE_FOLDERS:
            for base, _, names in os.walk(os.path.join(root, folder)):
                for name in sorted(names):
                    if name.endswith((".cpp", ".h")):
                        path = os.path.join(base, name)
                        with open(path, encoding="utf-8") as f:
                            self.files[os.path.relpath(path, root)] = tokenize(f.read())
        self.texts = {}
        self.unresolved = []

    def add(self, text, where):
        self.texts.setdefault(text, where)

    def literals(self, tokens, begin, end):
        return [t.text for t in tokens[begin:end] if t.kind == "string"]

    def run(self):
        for path, tokens in self.files.items():
            for i, t in enumerate(tokens):
                if t.kind != "ident" or t.text not in TRANSLATORS:
                    continue
                if i + 1 >= len(tokens) or tokens[i + 1].text != "(":
                    continue
                # Declarations and definitions are no calls.
                if i > 0 and tokens[i - 1].kind == "ident" and tokens[i - 1].text in ("QString", "void"):
                    continue
                args = arguments(tokens, i + 1)
                if not args:
                    continue
                index = TRANSLATORS[t.text]
                begin, end = args[0] if index == 0 else (args[0][0], args[-1][1])
                where = "%s:%d" % (path, t.line)
                found = self.literals(tokens, begin, end)
                if found:
                    for text in found:
                        self.add(text, where)
                    continue
                name = self.argument_name(tokens, begin, end)
                if not name or not self.follow(path, tokens, i, name, where):
                    self.unresolved.append("%s: %s" % (where, " ".join(x.text for x in tokens[begin:end])))

    @staticmethod
    def argument_name(tokens, begin, end):
        """The variable an argument reads (`caption`, `headers[c]`, `kButtons[k].Caption`), or
        the function it calls (`BusyEndFailure()`), with a flag that tells which."""
        for k in range(begin, end):
            x = tokens[k]
            if x.kind == "ident" and x.text not in WRAPPERS:
                called = k + 1 < end and tokens[k + 1].text == "("
                if called or not any(
                    y.kind == "ident" and y.text not in WRAPPERS and z.text == "("
                    for y, z in zip(tokens[k + 1 : end], tokens[k + 2 : end])
                ):
                    return x.text, called
                return None
        return None

    def follow(self, path, tokens, index, found, where):
        name, called = found
        if called:
            texts = []
            for other_tokens in self.files.values():
                texts = self.returned_literals(other_tokens, name)
                if texts:
                    break
        else:
            texts = self.array_literals(tokens, name) or self.range_literals(tokens, name)
            texts = texts or self.initial_literals(tokens, name, index)
            if not texts:
                texts = self.parameter_literals(path, tokens, name, index)
            if not texts:
                for other, other_tokens in self.files.items():
                    if other != path:
                        texts = self.array_literals(other_tokens, name)
                        if texts:
                            break
        for text in texts:
            self.add(text, where)
        return bool(texts)

    def initial_literals(self, tokens, name, call):
        """The literal a local variable starts with: `const QString caption = QStringLiteral("...");`."""
        for i in range(call - 1, 0, -1):
            if tokens[i].kind == "ident" and tokens[i].text == name and tokens[i + 1].text == "=":
                end = i + 2
                while end < len(tokens) and tokens[end].text != ";":
                    end += 1
                return self.literals(tokens, i + 2, end)
        return []

    def returned_literals(self, tokens, name):
        """The literals a function without parameters returns: `QString F() { return "..."; }`."""
        for i, t in enumerate(tokens):
            if t.kind != "ident" or t.text != name or i + 3 >= len(tokens):
                continue
            if tokens[i + 1].text != "(" or tokens[i + 2].text != ")":
                continue
            j = i + 3
            while j < len(tokens) and tokens[j].text in ("const", "noexcept", "override"):
                j += 1
            if j < len(tokens) and tokens[j].text == "{":
                body = matching(tokens, j)
                for k in range(j, body):
                    if tokens[k].text == "return":
                        found = self.literals(tokens, k, body)
                        if found:
                            return found
        return []

    def array_literals(self, tokens, name):
        for i, t in enumerate(tokens):
            if t.kind != "ident" or t.text != name:
                continue
            j = i + 1
            if j < len(tokens) and tokens[j].text == "[":
                j = matching(tokens, j) + 1
            elif i == 0 or tokens[i - 1].text != ">":
                # Only arrays: `T name[] = {...}` or `std::array<...> name = {...}`.
                continue
            if j < len(tokens) and tokens[j].text == "=":
                j += 1
            if j < len(tokens) and tokens[j].text == "{":
                found = self.literals(tokens, j, matching(tokens, j))
                if found:
                    return found
        return []

    def range_literals(self, tokens, name):
        for i, t in enumerate(tokens):
            if t.kind == "ident" and t.text == name and i + 2 < len(tokens) and tokens[i + 1].text == ":":
                array = tokens[i + 2].text
                for other_tokens in self.files.values():
                    found = self.array_literals(other_tokens, array)
                    if found:
                        return found
        return []

    def parameter_literals(self, path, tokens, name, call):
        """Literals handed in at `name`'s place by the calls of the lambda or function that
        declares it, the nearest one before the translation call."""
        for i in range(call - 1, 0, -1):
            t = tokens[i]
            if t.text != "(" or t.kind != "punct" or tokens[i - 1].text in KEYWORDS:
                continue
            params = arguments(tokens, i)
            position = next(
                (k for k, (b, e) in enumerate(params) if e - 1 >= b and tokens[e - 1].text == name), None
            )
            if position is None:
                continue
            callee = self.callee_name(tokens, i)
            if not callee or not self.encloses(tokens, matching(tokens, i), call):
                continue
            scope = self.files.items() if tokens[i - 1].kind == "ident" else [(path, tokens)]
            found = []
            for _, other_tokens in scope:
                for j, c in enumerate(other_tokens):
                    if c.kind == "ident" and c.text == callee and j + 1 < len(other_tokens):
                        if other_tokens[j + 1].text != "(" or (j + 1 == i and other_tokens is tokens):
                            continue
                        call_args = arguments(other_tokens, j + 1)
                        if position < len(call_args):
                            found += self.literals(other_tokens, *call_args[position])
            if found:
                return found
        return []

    @staticmethod
    def encloses(tokens, close, call):
        """Whether the body after the parameter list closing at `close` holds the token `call`."""
        for j in range(close + 1, min(close + 12, len(tokens))):
            if tokens[j].text == ";":
                return False
            if tokens[j].text == "{":
                return matching(tokens, j) > call
        return False

    @staticmethod
    def callee_name(tokens, paren):
        """`row` for `const auto row = [&](...)`, `AddViewItem` for `TMainForm::AddViewItem(...)`."""
        before = tokens[paren - 1]
        if before.kind == "ident":
            return before.text
        if before.text == "]":
            depth = 0
            k = paren - 1
            while k > 0:
                if tokens[k].text == "]":
                    depth += 1
                elif tokens[k].text == "[":
                    depth -= 1
                    if depth == 0:
                        break
                k -= 1
            if k >= 2 and tokens[k - 1].text == "=" and tokens[k - 2].kind == "ident":
                return tokens[k - 2].text
        return None


def read_language(path):
    """The keys of the section "translated", as the program looks them up: a line that
    starts with "[" and ends with "]" opens a section, ";" starts a comment, the key is
    what stands before the first "=", compared without regard to case."""
    with open(path, "rb") as f:
        data = f.read()
    if data.startswith(b"\xef\xbb\xbf"):
        data = data[3:]
    keys = set()
    section = None
    for line in data.decode("utf-8").splitlines():
        if not line or line.startswith(";"):
            continue
        if len(line) >= 2 and line.startswith("[") and line.endswith("]"):
            section = line[1:-1].lower()
        elif section == "translated" and "=" in line:
            key, value = line.split("=", 1)
            if value:
                keys.add(key.lower())
    return keys


def stub(text):
    # A line that ends in "]" after a "[" at its start would open a section: a
    # blank at its end keeps it a translation.
    line = "%s=%s" % (text, text)
    return line + " " if text.startswith("[") and text.endswith("]") else line


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
    parser.add_argument("command", choices=("list", "missing", "unresolved"))
    parser.add_argument("language", nargs="?")
    options = parser.parse_args()

    tree = SourceTree(os.path.abspath(options.source))
    tree.run()
    # A text with a line break or "=" cannot be a key of the ini text.
    texts = sorted(t for t in tree.texts if any(c.isalpha() for c in t) and "\n" not in t and "=" not in t)
    if options.command == "list":
        for text in texts:
            print(text)
        return 0
    if options.command == "unresolved":
        for line in tree.unresolved:
            print(line)
        return 0
    if not options.language:
        parser.error("missing needs a language file")
    known = read_language(options.language)
    missing = [t for t in texts if t.lower() not in known]
    for text in missing:
        print(stub(text))
    if missing:
        print("%d texts are missing from %s" % (len(missing), options.language), file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
