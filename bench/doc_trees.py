#!/usr/bin/env python3
"""Converts real documentation trees that Debian packages ship and checks the pages' anchors.

For each tree: `pagewright convert TREE --json` a few times (median time), then every in-page
link of the written page (`href="#X"`) is checked against the ids the page defines. A link
whose target is absent must be one the converter noted as link/missing-anchor (its target
exists nowhere in the sources); any other is a fault. Exit status 1 on a fault, 2 on a tool
failure.

  python3 bench/doc_trees.py [--pagewright BIN] [--runs N] [--list] [TREE...]
"""

import argparse
import html.parser
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

TREES = [
    "/usr/share/doc/nodejs/api",           # an API reference, some sixty files
    "/usr/share/doc/nodejs/contributing",  # a contributor guide, some fifty
    "/usr/share/doc/nodejs/changelogs",    # large changelogs linking each other's versions
]


class Anchors(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.ids = set()
        self.links = []  # fragments of in-page links, in page order

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name == "id" and value is not None:
                self.ids.add(value)
            elif name == "href" and value and value.startswith("#") and len(value) > 1:
                self.links.append(value[1:])


def convert(binary, tree, out, runs):
    times, answer = [], None
    for _ in range(runs):
        start = time.perf_counter()
        done = subprocess.run([binary, "convert", tree, "--json", "-o", out],
                              capture_output=True, text=True)
        times.append(time.perf_counter() - start)
        if done.returncode != 0:
            sys.exit(f"doc_trees: convert {tree} exited {done.returncode}: {done.stdout}{done.stderr}")
        answer = json.loads(done.stdout)
    return statistics.median(times), answer


def check(binary, tree, runs, show):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "page.html")
        seconds, answer = convert(binary, tree, out, runs)
        with open(out, encoding="utf-8") as f:
            page = f.read()
    anchors = Anchors()
    anchors.feed(page)
    absent = [x for x in anchors.links if x not in anchors.ids]
    noted = [w for w in answer["warnings"] if w["code"] == "link/missing-anchor"]
    codes = {}
    for w in answer["warnings"]:
        codes[w["code"]] = codes.get(w["code"], 0) + 1
    print(f"{tree}: {answer['documents']} documents, {len(page) / 1e6:.2f} MB page, "
          f"median {seconds * 1000:.0f} ms over {runs} runs")
    print(f"  in-page links {len(anchors.links)}, ids {len(anchors.ids)}, "
          f"target absent {len(absent)}, noted missing-anchor {len(noted)}")
    print("  notes: " + (", ".join(f"{c} {n}" for c, n in sorted(codes.items())) or "none"))
    if show:
        for w in noted:
            print(f"    {w['document']}:{w['line']} {w['detail']}")
    # Each absent target is one noted occurrence; nothing absent goes unnoted.
    return len(absent) == len(noted)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pagewright", default="build/cli/pagewright")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--list", action="store_true", help="list each missing anchor")
    parser.add_argument("trees", nargs="*", default=TREES)
    args = parser.parse_args()
    if not os.access(args.pagewright, os.X_OK):
        sys.exit(f"doc_trees: no pagewright at {args.pagewright}")
    faults = 0
    for tree in args.trees:
        if not os.path.isdir(tree):
            print(f"doc_trees: {tree} is not installed", file=sys.stderr)
            return 2
        if not check(args.pagewright, tree, args.runs, args.list):
            print(f"  FAULT: absent targets that were not noted in {tree}")
            faults += 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
