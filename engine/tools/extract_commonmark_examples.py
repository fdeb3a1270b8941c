#!/usr/bin/env python3
"""Extracts the CommonMark examples from the package's spec.txt into JSON.

Usage:
  cd /tmp && npm pack commonmark-spec@0.31.2 && tar xzf commonmark-spec-0.31.2.tgz
  python3 engine/tools/extract_commonmark_examples.py /tmp/package/spec.txt \
      engine/tests/data/commonmark/examples.json

Each example block opens with 32 backticks followed by " example" and closes with
32 backticks; a line holding only "." separates the Markdown from the HTML. The
arrow character stands for a tab in both halves.
"""

import json
import sys

FENCE = "`" * 32


def extract(text):
    examples = []
    section = ""
    state = None  # None outside an example, else "markdown" or "html"
    markdown, html = [], []
    for line in text.split("\n"):
        if state is None:
            if line.startswith(FENCE + " example"):
                state = "markdown"
                markdown, html = [], []
            elif line.startswith("#"):
                hashes = len(line) - len(line.lstrip("#"))
                if hashes <= 6 and line[hashes:hashes + 1] == " ":
                    section = line[hashes + 1:].strip()
            continue
        if line == FENCE:
            examples.append({
                "number": len(examples) + 1,
                "section": section,
                "markdown": "".join(l + "\n" for l in markdown).replace("\u2192", "\t"),
                "html": "".join(l + "\n" for l in html).replace("\u2192", "\t"),
            })
            state = None
        elif state == "markdown" and line == ".":
            state = "html"
        elif state == "markdown":
            markdown.append(line)
        else:
            html.append(line)
    if state is not None:
        raise SystemExit("unterminated example block")
    return examples


def main(argv):
    if len(argv) != 3:
        raise SystemExit("usage: extract_commonmark_examples.py SPEC_TXT OUT_JSON")
    with open(argv[1], encoding="utf-8") as f:
        examples = extract(f.read())
    with open(argv[2], "w", encoding="utf-8") as f:
        json.dump(examples, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print(f"{len(examples)} examples")


if __name__ == "__main__":
    main(sys.argv)
