#!/usr/bin/env python3
"""Draws a fixed corpus of diagram sources and records or compares the exact output.

The corpus: every fenced diagram block under examples/, the diagram fuzz seeds, the diagram
sources written as string literals in the C++ tests, and generated flowcharts and pies. Each
source is drawn with the default options and with a second theme and font size; the SVG,
the diagnostics and the exit status of `pagewright diagram` are what is compared.

  same_drawings.py --pagewright BIN --save FILE      record the current drawings' digests
  same_drawings.py --pagewright BIN --compare FILE   exit 1 and list every drawing that differs
"""
import argparse
import concurrent.futures
import hashlib
import json
import random
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HEADERS = re.compile(r"^\s*(---|%%|graph\b|flowchart\b|flowchart-elk\b|pie\b|packet\b|packet-beta\b|kanban\b|mindmap\b|classDiagram|erDiagram\b|stateDiagram)")
VARIANTS = {"default": [], "dark-18": ["--theme", "dark", "--font-size", "18"]}


def fenced_blocks(text):
    for match in re.finditer(r"^```mermaid[^\n]*\n(.*?)^```", text, re.S | re.M):
        yield match.group(1)


def cpp_literals(text):
    """Runs of adjacent C++ string literals (plain and raw), decoded."""
    token = re.compile(r'R"([^(\s]*)\((.*?)\)\1"|"((?:[^"\\\n]|\\.)*)"|(\s+)|(.)', re.S)
    run, pieces = [], []
    for m in token.finditer(text):
        if m.group(2) is not None:
            pieces.append(m.group(2))
        elif m.group(3) is not None:
            pieces.append(decode_escapes(m.group(3)))
        elif m.group(4) is not None:
            continue
        elif pieces:
            run.append("".join(pieces))
            pieces = []
    if pieces:
        run.append("".join(pieces))
    return run


def decode_escapes(s):
    simple = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0"}
    out, i = [], 0
    raw = bytearray()
    while i < len(s):
        c = s[i]
        if c != "\\":
            raw += c.encode()
            i += 1
            continue
        n = s[i + 1] if i + 1 < len(s) else ""
        if n == "x":
            j = i + 2
            while j < len(s) and s[j] in "0123456789abcdefABCDEF":
                j += 1
            raw.append(int(s[i + 2:j], 16) & 0xFF)
            i = j
        elif n in simple:
            raw += simple[n].encode()
            i += 2
        else:
            raw += n.encode()
            i += 2
    return raw.decode("utf-8", "replace")


SHAPES = ["rect", "rounded", "stadium", "fr-rect", "cyl", "circle", "dbl-circ", "diam", "hex",
          "lean-r", "lean-l", "trap-b", "trap-t", "text", "notch-rect", "lin-rect", "sm-circ",
          "f-circ", "fr-circ", "cross-circ", "fork", "hourglass", "brace", "brace-r", "braces",
          "bolt", "doc", "lin-doc", "tag-doc", "docs", "st-rect", "delay", "h-cyl", "lin-cyl",
          "curv-trap", "div-rect", "tri", "flip-tri", "win-pane", "notch-pent", "sl-rect",
          "flag", "bow-rect", "datastore", "tag-rect", "odd", "ellipse"]
WORDS = ["alpha", "beta", "gamma", "a much longer label that wraps over lines", "x", "Überprüfung",
         "**bold** text", "`code`", "δ", "node with <b>html</b>", "12345678901234567890"]
LINKS = ["-->", "---", "-.->", "==>", "--o", "--x", "<-->", "~~~", "-->|label|", "-- text -->",
         "==>|thick label|", "--->", "----->"]


def generated_flowchart(seed):
    rnd = random.Random(seed)
    n = rnd.randint(2, 40)
    direction = rnd.choice(["TB", "TD", "BT", "LR", "RL"])
    lines = [f"flowchart {direction}"]
    for i in range(n):
        shape = rnd.choice(SHAPES)
        label = rnd.choice(WORDS)
        lines.append(f'  n{i}@{{ shape: {shape}, label: "{label}" }}')
    open_groups = 0
    for i in range(rnd.randint(1, 2 * n)):
        if rnd.random() < 0.1:
            lines.append(f"  subgraph s{i}[{rnd.choice(WORDS)}]")
            if rnd.random() < 0.3:
                lines.append(f"    direction {rnd.choice(['LR', 'TB', 'RL', 'BT'])}")
            open_groups += 1
        a, b = rnd.randrange(n), rnd.randrange(n)
        lines.append(f"  n{a} {rnd.choice(LINKS)} n{b}")
        if open_groups and rnd.random() < 0.2:
            lines.append("  end")
            open_groups -= 1
    lines += ["  end"] * open_groups
    if rnd.random() < 0.3:
        lines.append("  classDef hot fill:#f96,stroke:#333,font-size:20px")
        lines.append(f"  class n0,n1 hot")
    if rnd.random() < 0.3:
        lines.append("  linkStyle 0 stroke:#f00,stroke-width:4px")
    return "\n".join(lines) + "\n"


def generated_pie(seed):
    rnd = random.Random(seed)
    lines = ["pie" + (" showData" if rnd.random() < 0.5 else "")]
    if rnd.random() < 0.5:
        lines.append(f"  title {rnd.choice(WORDS)}")
    for i in range(rnd.randint(1, 25)):
        value = rnd.choice([rnd.uniform(0.001, 1000), rnd.randint(1, 100), 0.5])
        lines.append(f'  "{rnd.choice(WORDS)} {i}" : {value:.4g}')
    return "\n".join(lines) + "\n"


def corpus():
    sources = {}
    for path in sorted(ROOT.glob("examples/**/*.md")):
        for k, block in enumerate(fenced_blocks(path.read_text(errors="replace"))):
            sources[f"{path.relative_to(ROOT)}#{k}"] = block
    for path in sorted((ROOT / "fuzz/seeds/diagram").glob("*")):
        sources[str(path.relative_to(ROOT))] = path.read_text(errors="replace")
    tests = [p for p in ROOT.glob("diagram/**/*_test.cpp")]
    tests += list(ROOT.glob("app/tests/*.cpp")) + list(ROOT.glob("cli/tests/*.cpp"))
    for path in sorted(tests):
        for k, literal in enumerate(cpp_literals(path.read_text(errors="replace"))):
            if HEADERS.match(literal):
                sources[f"{path.relative_to(ROOT)}:{k}"] = literal
    for seed in range(150):
        sources[f"generated/flowchart-{seed}"] = generated_flowchart(seed)
    for seed in range(50):
        sources[f"generated/pie-{seed}"] = generated_pie(seed)
    return sources


def draw(binary, source, args):
    run = subprocess.run([binary, "diagram", *args, "-"], input=source.encode(),
                         capture_output=True, timeout=60)
    return hashlib.sha256(run.stdout + b"\0" + run.stderr + bytes([run.returncode])).hexdigest()


def digests(binary):
    """Keyed by the source's own digest, so that moving a test file changes nothing."""
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        for name, source in corpus().items():
            key = hashlib.sha256(source.encode()).hexdigest()[:16]
            for variant, args in VARIANTS.items():
                jobs[f"{key} [{variant}] {name}"] = pool.submit(draw, binary, source, args)
        return {name.split(" ", 2)[0] + " " + name.split(" ", 2)[1]: (name, job.result())
                for name, job in sorted(jobs.items())}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--pagewright", required=True)
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--save")
    group.add_argument("--compare")
    args = parser.parse_args()
    drawn = digests(args.pagewright)
    current = {key: digest for key, (_, digest) in drawn.items()}
    if args.save:
        Path(args.save).write_text(json.dumps(current, indent=0, sort_keys=True) + "\n")
        print(f"{len(current)} drawings recorded in {args.save}")
        return 0
    saved = json.loads(Path(args.compare).read_text())
    changed = sorted(k for k in saved.keys() & current.keys() if saved[k] != current[k])
    missing = sorted(saved.keys() - current.keys())
    for key in changed:
        print(f"differs: {drawn[key][0]}")
    for key in missing:
        print(f"no longer in the corpus: {key}")
    same = len(saved.keys() & current.keys()) - len(changed)
    print(f"{same} same, {len(changed)} differ, {len(missing)} missing, "
          f"{len(current.keys() - saved.keys())} new")
    return 1 if changed or missing else 0


if __name__ == "__main__":
    sys.exit(main())
