#!/usr/bin/env python3
"""Names every `co_await` that is an operand of a conditional expression (`a ? co_await x : y`, or in its
condition): GCC 12 destroys the temporary of such an await twice, so the result must be awaited into a
named local first. Reads the C++ files given on the command line; exits 1 when it finds any."""
import re
import sys

OPEN = "([{"
CLOSE = ")]}"


def blank_literals(text):
    """The text with comments, string and character literals turned to spaces (newlines kept), so that
    no `?`, `:` or `co_await` inside them is read as code."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == '"' or c == "'":
            # A ' inside a number is a digit separator (3'600'000).
            if c == "'":
                k = i - 1
                while k >= 0 and (text[k].isalnum() or text[k] in "_."):
                    k -= 1
                if k + 1 < i and text[k + 1].isdigit():
                    out.append(c)
                    i += 1
                    continue
            raw = c == '"' and i > 0 and text[i - 1] == "R"
            if raw:
                m = re.match(r'"([^(\s]*)\(', text[i:])
                if m:
                    end = text.find(")" + m.group(1) + '"', i)
                    end = n if end < 0 else end + len(m.group(1)) + 2
                    out.append(re.sub(r"[^\n]", " ", text[i:end]))
                    i = end
                    continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(" " * (j - i))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def operand_spans(code, q):
    """The condition and the two branches of the conditional expression whose `?` is at `q`, as one span."""
    # Backwards to the start of the condition: an opening bracket, a statement or list boundary, or a
    # lower-precedence operator (assignment, return).
    depth, start = 0, 0
    i = q - 1
    while i >= 0:
        c = code[i]
        if c in CLOSE:
            depth += 1
        elif c in OPEN:
            if depth == 0:
                start = i + 1
                break
            depth -= 1
        elif depth == 0 and (c in ";,{}" or (c == "=" and code[i - 1] not in "=!<>" and code[i + 1] != "=")):
            start = i + 1
            break
        i -= 1
    head = code[start:q]
    head = re.split(r"\b(?:co_return|return|throw)\b", head)[-1]
    # Forwards past the matching `:` to the end of the false branch.
    depth, nested, end = 0, 0, len(code)
    i = q + 1
    while i < len(code):
        c = code[i]
        if c in OPEN:
            depth += 1
        elif c in CLOSE:
            if depth == 0:
                end = i
                break
            depth -= 1
        elif depth == 0:
            if c == "?":
                nested += 1
            elif c == ":" and code[i + 1 : i + 2] != ":" and code[i - 1] != ":":
                if nested:
                    nested -= 1
            elif c in ";,":
                end = i
                break
        i += 1
    return head + code[q:end]


def findings(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        code = blank_literals(f.read())
    if "co_await" not in code:
        return []
    found = []
    for m in re.finditer(r"\?", code):
        q = m.start()
        if re.search(r"\bco_await\b", operand_spans(code, q)):
            found.append(code.count("\n", 0, q) + 1)
    return sorted(set(found))


def main(paths):
    bad = []
    for path in paths:
        for line in findings(path):
            bad.append(f"{path}:{line}")
    if bad:
        print("check_format: co_await inside a conditional expression (await into a named local first):")
        for b in bad:
            print("  " + b)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
