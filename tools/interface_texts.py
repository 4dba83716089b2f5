#!/usr/bin/env python3
"""Lists every Chinese text literal of the program's sources for the
translation tools.

The window shows these texts through uiText() (src/ui/translations.h), which
looks a text up whole and, for texts put together from fixed pieces, numbers
and names, run by run (a run is a stretch of non-ASCII characters). This
script writes translations/interface_texts.cpp: one QT_TRANSLATE_NOOP entry
per literal and per run, which lupdate reads into translations/lasmira_en.ts.
The file is not compiled.

  tools/interface_texts.py           rewrite the list
  tools/interface_texts.py --check   exit 1 when the list is out of date
"""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "translations" / "interface_texts.cpp"
CONTEXT = "lasmira"
# The command-line tool's output and the setup program's console texts are
# not part of the window.
SKIP = ("src/app/cli/", "src/app/install/")

LITERAL = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
WIDE = re.compile(r"[^\x00-\x7f]+")


def strip_comments(text):
    """Blanks // and /* */ comments, keeping string literals."""
    out, i, n = [], 0, len(text)
    while i < n:
        c = text[i]
        if c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif c == "'" :
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            i = n if j < 0 else j + 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def literals(code):
    """String literals, adjacent ones joined as the compiler joins them."""
    result = []
    pos = 0
    for m in LITERAL.finditer(code):
        between = code[pos:m.start()]
        if result and pos and between.strip() == "":
            result[-1] += m.group(1)
        else:
            result.append(m.group(1))
        pos = m.end()
    return result


def texts():
    found = []
    for path in sorted((ROOT / "src").rglob("*")):
        rel = path.relative_to(ROOT).as_posix()
        if path.suffix not in (".cpp", ".h") or rel.startswith(SKIP):
            continue
        for lit in literals(strip_comments(path.read_text(encoding="utf-8"))):
            if not WIDE.search(lit):
                continue
            found.append(lit)
            # The runs of the literal with its escapes resolved: what uiText
            # looks up when the whole text is not in the translation.
            plain = lit.encode("utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
            found.extend(WIDE.findall(plain))
    seen, unique = set(), []
    for t in found:
        if t not in seen:
            seen.add(t)
            unique.append(t)
    return unique


def render(items):
    lines = [
        "// Made by tools/interface_texts.py from the sources; do not edit. Read by",
        "// lupdate (target lasmira_lupdate), not compiled.",
        "",
    ]
    for t in items:
        # Literals keep their escapes as written; runs have none.
        lines.append('QT_TRANSLATE_NOOP("%s", "%s")' % (CONTEXT, t))
    return "\n".join(lines) + "\n"


def main():
    text = render(texts())
    if "--check" in sys.argv[1:]:
        if not OUT.exists() or OUT.read_text(encoding="utf-8") != text:
            print("translations/interface_texts.cpp is out of date: run tools/interface_texts.py "
                  "and the lasmira_lupdate target", file=sys.stderr)
            return 1
        return 0
    OUT.write_text(text, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
