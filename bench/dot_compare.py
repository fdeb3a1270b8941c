#!/usr/bin/env python3
"""Compares our flowchart, class and entity-relationship drawings with Graphviz dot's on fixed
sets of graphs (--family flowchart|class|er).

Each graph is written both as flowchart source and as DOT (dot gets our node sizes, spacings and
font size); both SVGs are read back by the same geometry code and measured: edge crossings, edges
drawn through other nodes, drawing area (in mean node areas) and total edge length (in mean node
sizes). Dot is used as a black box only. Exit status 1 when our crossings are clearly worse than
dot's or a drawing of ours is missing, 2 on a usage or tool failure.

  python3 bench/dot_compare.py [--family F] [--pagewright BIN] [--out DIR] [--sheet] [--only NAME,...]
  python3 bench/dot_compare.py --self-test

--sheet writes OUT/index.html with each pair side by side at one scale, for a screenshot:
  chromium --headless --no-sandbox --disable-gpu --window-size=1400,4000 \
    --screenshot=/tmp/x.png file:///OUT/index.html
"""

import argparse
import html
import math
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FONT_SIZE = 14
NODE_SEP = 50  # our defaults, so that dot spaces its drawing the same way
RANK_SEP = 50
CURVE_SAMPLES = 16
# An intersection this close to a node that both edges touch is where they meet, not a crossing.
ENDPOINT_SLACK = 12.0
NUDGE = (1.3e-6, 0.7e-6)
ARROW_PULLBACK = 4.0
# A route that only grazes a node's outline (by less than this) does not count as through it.
HIT_INSET = 1.5

# ---------------------------------------------------------------------------------------------
# Graph model and the fixed set


class Graph:
    def __init__(self, name, direction="TB"):
        self.name = name
        self.direction = direction
        self.nodes = {}  # id -> (label, shape)
        self.order = []
        self.edges = []  # (from, to, label or None, minlen)
        self.clusters = []  # (id, title, parent id or None)
        self.member = {}  # node id -> cluster id
        self.lines = {}  # node id -> member or attribute lines (class and ER boxes)

    def node(self, nid, label=None, shape="rect", cluster=None):
        if nid not in self.nodes:
            self.order.append(nid)
        self.nodes[nid] = (label if label is not None else nid, shape)
        if cluster is not None:
            self.member[nid] = cluster
        return nid

    def edge(self, a, b, label=None, minlen=1):
        for n in (a, b):
            if n not in self.nodes:
                self.node(n)
        self.edges.append((a, b, label, minlen))

    def cluster(self, cid, title, parent=None):
        self.clusters.append((cid, title, parent))
        return cid


WORDS = ["load", "parse", "check", "merge", "store", "render", "fetch", "split", "index", "send",
         "queue", "retry", "build", "test", "sign", "pack", "ship", "scan", "sort", "join"]
LONG_WORDS = ["validate the incoming request", "write the audit record", "notify every subscriber",
              "compute the final totals", "look up the customer account", "wait for approval"]


def word(rng):
    return rng.choice(WORDS).capitalize()


def g_tree_binary(rng):
    g = Graph("tree-binary")
    for i in range(1, 16):
        g.node(f"n{i}", f"N{i}")
    for i in range(2, 16):
        g.edge(f"n{i // 2}", f"n{i}")
    return g


def g_tree_wide(rng):
    g = Graph("tree-wide")
    g.node("r", "Root")
    k = 0
    for i in range(8):
        c = g.node(f"c{i}", word(rng))
        g.edge("r", c)
        for _ in range(rng.randint(0, 3)):
            leaf = g.node(f"l{k}", word(rng))
            k += 1
            g.edge(c, leaf)
    return g


def random_dag(g, rng, n, m, max_span=3):
    ids = [g.node(f"n{i}", f"{word(rng)} {i}") for i in range(n)]
    seen = set()
    for i in range(1, n):  # keep it connected: every node has a parent
        j = rng.randint(max(0, i - max_span), i - 1)
        seen.add((j, i))
        g.edge(ids[j], ids[i])
    while len(seen) < m:
        a = rng.randrange(n - 1)
        b = rng.randint(a + 1, min(n - 1, a + max_span + 3))
        if (a, b) not in seen:
            seen.add((a, b))
            g.edge(ids[a], ids[b])
    return ids


def g_dag_long(rng):
    g = Graph("dag-long-edges")
    ids = [g.node(f"n{i}", f"S{i}") for i in range(10)]
    for i in range(9):
        g.edge(ids[i], ids[i + 1])
    for a, b in [(0, 5), (1, 8), (2, 6), (0, 9), (3, 9), (4, 7)]:
        g.edge(ids[a], ids[b])
    g.edge("x", ids[6], minlen=3)
    g.edge(ids[2], "y", minlen=2)
    return g


def g_dag_random(rng):
    g = Graph("dag-random-lr", "LR")
    random_dag(g, rng, 18, 28)
    return g


def g_cycle_ring(rng):
    g = Graph("cycle-ring")
    ids = [g.node(f"n{i}", f"R{i}") for i in range(7)]
    for i in range(7):
        g.edge(ids[i], ids[(i + 1) % 7])
    g.edge(ids[0], ids[3])
    g.edge(ids[5], ids[2])
    return g


def g_cycles_random(rng):
    g = Graph("cycles-random")
    ids = random_dag(g, rng, 12, 15)
    for _ in range(5):
        a = rng.randrange(3, 12)
        b = rng.randrange(0, a - 1)
        g.edge(ids[a], ids[b])
    return g


def g_dense(rng):
    g = Graph("dense")
    ids = [g.node(f"n{i}", f"D{i}") for i in range(8)]
    for a in range(8):
        for b in range(a + 1, 8):
            if rng.random() < 0.5:
                g.edge(ids[a], ids[b])
    return g


def g_bipartite(rng):
    g = Graph("k33-k44")
    for i in range(3):
        for j in range(3):
            g.edge(f"a{i}", f"b{j}")
    for i in range(4):
        for j in range(4):
            g.edge(f"c{i}", f"d{j}")
    return g


def g_fan(rng):
    g = Graph("fan-out-in")
    g.node("s", "Start")
    g.node("t", "Done")
    for i in range(12):
        m = g.node(f"m{i}", word(rng))
        g.edge("s", m)
        g.edge(m, "t")
    return g


def g_fan_lr(rng):
    g = Graph("fan-in-lr", "LR")
    g.node("hub", "Hub")
    for i in range(10):
        g.edge(g.node(f"s{i}", f"Source {i}"), "hub")
    for i in range(3):
        g.edge("hub", g.node(f"t{i}", f"Sink {i}"))
    g.edge("s0", "t2")
    g.edge("s9", "t0")
    return g


def g_grid(rng):
    g = Graph("grid")
    for r in range(4):
        for c in range(4):
            g.node(f"g{r}{c}", f"{r},{c}")
    for r in range(4):
        for c in range(4):
            if c < 3:
                g.edge(f"g{r}{c}", f"g{r}{c + 1}")
            if r < 3:
                g.edge(f"g{r}{c}", f"g{r + 1}{c}")
    return g


def g_clusters_nested(rng):
    g = Graph("clusters-nested")
    g.cluster("outer", "Outer")
    g.cluster("inner", "Inner", "outer")
    g.cluster("side", "Side")
    g.node("a", "Client")
    g.node("b", "Gateway", cluster="outer")
    g.node("c", "Auth", cluster="inner")
    g.node("d", "Users", cluster="inner")
    g.node("e", "Cache", cluster="outer")
    g.node("f", "Queue", cluster="side")
    g.node("h", "Worker", cluster="side")
    g.node("z", "Log")
    for a, b in [("a", "b"), ("b", "c"), ("c", "d"), ("b", "e"), ("e", "f"), ("f", "h"),
                 ("d", "h"), ("h", "z"), ("a", "z"), ("c", "e")]:
        g.edge(a, b)
    return g


def g_clusters_mixed(rng):
    g = Graph("clusters-closed-open")
    g.cluster("closed", "Self-contained")
    g.cluster("open", "Crossed")
    for n in "pqr":
        g.node(n, n.upper() * 3, cluster="closed")
    g.edge("p", "q")
    g.edge("p", "r")
    for n in "uvw":
        g.node(n, word(rng), cluster="open")
    g.edge("u", "v")
    g.edge("v", "w")
    g.edge("in", "u")
    g.edge("in", "v")
    g.edge("w", "out")
    g.edge("in", "out")
    g.edge("out", "done")
    return g


def g_self_loops(rng):
    g = Graph("self-loops")
    for a, b in [("a", "b"), ("b", "c"), ("a", "c"), ("c", "d")]:
        g.edge(a, b)
    g.edge("a", "a")
    g.edge("b", "b", "again")
    g.edge("c", "c")
    g.edge("c", "c")
    return g


def g_multi(rng):
    g = Graph("multi-edges")
    for _ in range(3):
        g.edge("a", "b")
    g.edge("b", "a")
    g.edge("b", "c")
    g.edge("b", "c", "two")
    g.edge("a", "c")
    g.edge("c", "d")
    g.edge("d", "c")
    return g


def g_disconnected(rng):
    g = Graph("disconnected")
    for i in range(1, 7):
        g.edge(f"t{(i - 1) // 2}", f"t{i}")
    g.edge("x0", "x1")
    g.edge("x1", "x2")
    g.edge("x2", "x0")
    g.node("lone", "Alone")
    g.edge("p", "q")
    g.edge("p", "r")
    g.edge("q", "s")
    g.edge("r", "s")
    return g


def g_labels_short(rng):
    g = Graph("edge-labels")
    g.node("a", "Start", "stadium")
    g.node("b", "Valid?", "diam")
    g.edge("a", "b")
    g.edge("b", "c", "yes")
    g.edge("b", "d", "no")
    g.edge("c", "e", "ok")
    g.edge("d", "b", "retry")
    g.edge("d", "e", "give up")
    g.edge("e", "f")
    return g


def g_labels_long(rng):
    g = Graph("long-labels")
    ids = [g.node(f"n{i}", LONG_WORDS[i] if i % 2 == 0 else f"X{i}") for i in range(6)]
    g.edge(ids[0], ids[1], "when the request is complete")
    g.edge(ids[0], ids[2])
    g.edge(ids[1], ids[3], "otherwise")
    g.edge(ids[2], ids[3])
    g.edge(ids[3], ids[4], "after all the checks have passed")
    g.edge(ids[2], ids[5])
    g.edge(ids[4], ids[5])
    return g


def g_bt(rng):
    g = Graph("dag-bt", "BT")
    random_dag(g, rng, 12, 17)
    return g


def g_rl_clusters(rng):
    g = Graph("clusters-rl", "RL")
    g.cluster("one", "Stage one")
    g.cluster("two", "Stage two")
    for i in range(4):
        g.node(f"a{i}", f"A{i}", cluster="one")
        g.node(f"b{i}", f"B{i}", cluster="two")
    for i in range(3):
        g.edge(f"a{i}", f"a{i + 1}")
        g.edge(f"b{i}", f"b{i + 1}")
    g.edge("a1", "b2")
    g.edge("a3", "b0")
    g.edge("src", "a0")
    g.edge("b3", "dst")
    g.edge("src", "dst")
    return g


def g_lr_nested(rng):
    g = Graph("clusters-lr-nested", "LR")
    g.cluster("sys", "System")
    g.cluster("db", "Storage", "sys")
    g.cluster("api", "API", "sys")
    g.node("u", "User")
    g.node("w", "Web", cluster="api")
    g.node("s", "Service", cluster="api")
    g.node("p", "Primary", "cyl", cluster="db")
    g.node("r", "Replica", "cyl", cluster="db")
    g.node("m", "Mailer", cluster="sys")
    for a, b in [("u", "w"), ("w", "s"), ("s", "p"), ("p", "r"), ("s", "m"), ("m", "u"),
                 ("s", "r")]:
        g.edge(a, b)
    return g


def g_shapes(rng):
    g = Graph("shapes-flow")
    g.node("a", "Begin", "stadium")
    g.node("b", "Read input", "rect")
    g.node("c", "Empty?", "diam")
    g.node("d", "Process", "rounded")
    g.node("e", "Store", "cyl")
    g.node("f", "Done", "circle")
    g.node("h", "Prepare", "hex")
    for a, b, lbl in [("a", "b", None), ("b", "c", None), ("c", "f", "yes"), ("c", "h", "no"),
                      ("h", "d", None), ("d", "e", None), ("e", "b", "next"), ("d", "f", None)]:
        g.edge(a, b, lbl)
    return g


def g_long_chain_wide(rng):
    g = Graph("wide-layers")
    layers = [[g.node(f"l{r}_{i}", f"{word(rng)}") for i in range(rng.randint(3, 6))]
              for r in range(4)]
    for r in range(3):
        for b in layers[r + 1]:
            for a in rng.sample(layers[r], rng.randint(1, 2)):
                g.edge(a, b)
    return g


# Dense and adversarial families: ids and edge order shuffled, so that no order given by the
# source helps either program.


def shuffled_layers(g, rng, n, ranks, extra, span=(1, 1)):
    names = [f"v{i}" for i in rng.sample(range(10 * n), n)]
    rank = sorted(rng.randrange(ranks) for _ in range(n))
    by_rank = {}
    for name, r in zip(names, rank):
        by_rank.setdefault(r, []).append(name)
    edges = set()
    for name, r in zip(names, rank):  # every node below the top fed from some rank above
        if r > 0:
            up = max(0, r - rng.randint(*span))
            while up not in by_rank:
                up -= 1
            if up >= 0:
                edges.add((rng.choice(by_rank[up]), name))
    filled = [r for r in sorted(by_rank)]
    while len(edges) < n - len(by_rank.get(0, [])) + extra:
        r = rng.choice(filled[:-1])
        r2 = min(filled[-1], r + rng.randint(*span))
        if r2 in by_rank and r2 != r:
            edges.add((rng.choice(by_rank[r]), rng.choice(by_rank[r2])))
    order = names[:]
    rng.shuffle(order)
    for name in order:
        g.node(name, name)
    edge_list = sorted(edges)
    rng.shuffle(edge_list)
    for a, b in edge_list:
        g.edge(a, b)
    return g


def g_layered_200(rng):
    return shuffled_layers(Graph("layered-200"), rng, 200, 12, 120)


def g_layered_200_lr(rng):
    return shuffled_layers(Graph("layered-200-lr", "LR"), rng, 200, 12, 120)


def g_layered_1000(rng):
    return shuffled_layers(Graph("layered-1000"), rng, 1000, 30, 500)


def g_long_spans(rng):
    return shuffled_layers(Graph("long-spans-40"), rng, 40, 14, 25, span=(2, 6))


def g_long_spans_lr(rng):
    return shuffled_layers(Graph("long-spans-40-lr", "LR"), rng, 40, 14, 25, span=(2, 6))


def g_scc_cycles(rng):
    g = Graph("five-cycles")
    for c in range(5):
        ids = [g.node(f"c{c}n{i}", f"C{c}.{i}") for i in range(5)]
        for i in range(5):
            g.edge(ids[i], ids[(i + 1) % 5])
        g.edge(ids[0], ids[2])
        if c > 0:
            g.edge(f"c{c - 1}n3", ids[0])
    return g


def g_zigzag(rng):
    """Two ranks joined as a zigzag path: a drawing without crossings exists."""
    g = Graph("zigzag-two-ranks")
    top = [f"t{i}" for i in range(10)]
    bottom = [f"b{i}" for i in range(10)]
    pairs = []
    for i in range(10):
        pairs.append((top[i], bottom[i]))
        if i + 1 < 10:
            pairs.append((top[i + 1], bottom[i]))
    names = top + bottom
    rng.shuffle(names)
    for n in names:
        g.node(n, n)
    rng.shuffle(pairs)
    for a, b in pairs:
        g.edge(a, b)
    return g


GRAPHS = [g_tree_binary, g_tree_wide, g_dag_long, g_dag_random, g_cycle_ring, g_cycles_random,
          g_dense, g_bipartite, g_fan, g_fan_lr, g_grid, g_clusters_nested, g_clusters_mixed,
          g_self_loops, g_multi, g_disconnected, g_labels_short, g_labels_long, g_bt,
          g_rl_clusters, g_lr_nested, g_shapes, g_long_chain_wide, g_layered_200,
          g_layered_200_lr, g_long_spans, g_long_spans_lr, g_scc_cycles, g_zigzag, g_layered_1000]


def make_graphs(seed=7, family="flowchart"):
    makers = {"flowchart": GRAPHS, "class": CLASS_GRAPHS, "er": ER_GRAPHS}[family]
    out = []
    for i, f in enumerate(makers):
        out.append(f(random.Random(seed * 1000 + i)))
    return out

# Class and entity-relationship families: boxes with member or attribute lines, linked as a
# spanning tree plus extra links, some boxes grouped.

TYPES = ["int", "string", "bool", "Date", "List~int~", "Money", "Id"]
CLASS_LINKS = ["<|--", "*--", "o--", "-->", "..>", "..|>", "--"]
ER_LINKS = ["||--o{", "|o--|{", "}|..||", "||--||", "}o..o{", "|o--o|"]


def boxes_graph(rng, name, n, groups, direction, lines, extra_ratio=0.3, label_ratio=0.25):
    g = Graph(name, direction)
    for k in range(groups):
        g.cluster(f"G{k}", f"Area {k}")
    ids = []
    for i in range(n):
        # Groups hold runs of neighbours, as namespaces and schemas hold related boxes.
        nid = g.node(f"B{i}", f"{word(rng)}{i}", cluster=f"G{i * groups // n}"
                     if groups and rng.random() < 0.85 else None)
        g.lines[nid] = [lines(rng) for _ in range(rng.randint(1, 5))]
        ids.append(nid)
    seen = set()
    for i in range(1, n):
        j = rng.randrange(max(0, i - 8), i)
        seen.add((j, i))
        g.edge(ids[j], ids[i], rng.choice(WORDS) if rng.random() < label_ratio else None)
    while len(seen) < (n - 1) * (1 + extra_ratio):
        a, b = rng.randrange(n), rng.randrange(n)
        if a != b and (a, b) not in seen and (b, a) not in seen:
            seen.add((a, b))
            g.edge(ids[a], ids[b], rng.choice(WORDS) if rng.random() < label_ratio else None)
    return g


def member_line(rng):
    t = rng.choice(TYPES)
    return f"+{rng.choice(WORDS).lower()}({t.lower()[:1]} {t}) bool" if rng.random() < 0.4 \
        else f"-{rng.choice(WORDS).lower()}: {t}"


def attribute_line(rng):
    key = rng.choice(["", "", " PK", " FK", " UK"])
    return f"{rng.choice(['int', 'string', 'date', 'decimal'])} {rng.choice(WORDS).lower()}{key}"


CLASS_GRAPHS = [
    lambda rng: boxes_graph(rng, "class-10", 10, 0, "TB", member_line),
    lambda rng: boxes_graph(rng, "class-25-namespaces", 25, 3, "TB", member_line),
    lambda rng: boxes_graph(rng, "class-40-lr", 40, 0, "LR", member_line),
    lambda rng: boxes_graph(rng, "class-60", 60, 4, "TB", member_line),
    lambda rng: boxes_graph(rng, "class-100", 100, 0, "TB", member_line),
    lambda rng: boxes_graph(rng, "class-150", 150, 5, "TB", member_line),
]

ER_GRAPHS = [
    lambda rng: boxes_graph(rng, "er-10", 10, 0, "TB", attribute_line),
    lambda rng: boxes_graph(rng, "er-20-groups", 20, 2, "TB", attribute_line),
    lambda rng: boxes_graph(rng, "er-40-lr", 40, 0, "LR", attribute_line),
    lambda rng: boxes_graph(rng, "er-80", 80, 3, "TB", attribute_line),
    lambda rng: boxes_graph(rng, "er-150", 150, 0, "TB", attribute_line),
]


def class_source(g):
    lines = ["classDiagram", f"direction {g.direction}"]

    def box(nid, pad):
        lines.append(f"{pad}class {nid}[\"{g.nodes[nid][0]}\"] {{")
        lines.extend(f"{pad}  {m}" for m in g.lines.get(nid, []))
        lines.append(pad + "}")

    for nid in g.order:
        if nid not in g.member:
            box(nid, "")
    for cid, _, parent in g.clusters:
        lines.append(f"namespace {cid} {{")
        for nid in g.order:
            if g.member.get(nid) == cid:
                box(nid, "  ")
        lines.append("}")
    for i, (a, b, label, _) in enumerate(g.edges):
        lines.append(f"{a} {CLASS_LINKS[i % len(CLASS_LINKS)]} {b}" + (f" : {label}" if label else ""))
    return "\n".join(lines) + "\n"


def er_source(g):
    lines = ["erDiagram", f"direction {g.direction}"]

    def box(nid, pad):
        lines.append(f"{pad}{nid}[\"{g.nodes[nid][0]}\"] {{")
        lines.extend(f"{pad}  {a}" for a in g.lines.get(nid, []))
        lines.append(pad + "}")

    for nid in g.order:
        if nid not in g.member:
            box(nid, "")
    for cid, title, _ in g.clusters:
        lines.append(f"subgraph {cid} [\"{title}\"]")
        for nid in g.order:
            if g.member.get(nid) == cid:
                box(nid, "  ")
        lines.append("end")
    for i, (a, b, label, _) in enumerate(g.edges):
        lines.append(f"{a} {ER_LINKS[i % len(ER_LINKS)]} {b} : \"{label or ''}\"")
    return "\n".join(lines) + "\n"


SOURCES = {"class": class_source, "er": er_source}

# ---------------------------------------------------------------------------------------------
# Writing the two sources


BRACKETS = {"rect": ("[", "]"), "rounded": ("(", ")"), "stadium": ("([", "])"),
            "diam": ("{", "}"), "circle": ("((", "))"), "hex": ("{{", "}}"), "cyl": ("[(", ")]")}
DOT_SHAPES = {"rect": 'shape=box', "rounded": 'shape=box, style=rounded',
              "stadium": 'shape=box, style=rounded', "diam": 'shape=diamond',
              "circle": 'shape=circle', "hex": 'shape=hexagon', "cyl": 'shape=cylinder'}


def flowchart_source(g):
    lines = [f"flowchart {g.direction}"]

    def node_decl(nid):
        label, shape = g.nodes[nid]
        o, c = BRACKETS[shape]
        return f'{nid}{o}"{label}"{c}'

    for nid in g.order:
        if nid not in g.member:
            lines.append("  " + node_decl(nid))

    def emit(cid, title, depth):
        pad = "  " * depth
        lines.append(f"{pad}subgraph {cid} [{title}]")
        for nid in g.order:
            if g.member.get(nid) == cid:
                lines.append(pad + "  " + node_decl(nid))
        for child, ctitle, parent in g.clusters:
            if parent == cid:
                emit(child, ctitle, depth + 1)
        lines.append(f"{pad}end")

    for cid, title, parent in g.clusters:
        if parent is None:
            emit(cid, title, 1)
    for i, (a, b, label, minlen) in enumerate(g.edges):
        link = "-" * (minlen + 1) + ">"
        text = f'|"{label}"|' if label else ""
        lines.append(f"  {a} e{i}@{link}{text} {b}")
    return "\n".join(lines) + "\n"


def dot_quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def dot_source(g, sizes, rank_sep=RANK_SEP):
    """sizes: node id -> (w, h) in drawing units; dot then draws boxes of exactly our sizes."""
    out = ["digraph G {",
           f"  rankdir={g.direction}; nodesep={NODE_SEP / 72:.4f}; ranksep={rank_sep / 72:.4f};",
           f'  fontname="Arial"; fontsize={FONT_SIZE};',
           f'  node [fontname="Arial", fontsize={FONT_SIZE}, fixedsize=true];',
           f'  edge [fontname="Arial", fontsize={FONT_SIZE}];']

    def node_decl(nid, pad):
        label, shape = g.nodes[nid]
        w, h = sizes.get(nid) or estimate_size(label, shape)
        out.append(f"{pad}{dot_quote(nid)} [label={dot_quote(label)}, {DOT_SHAPES[shape]}, "
                   f"width={w / 72:.4f}, height={h / 72:.4f}];")

    for nid in g.order:
        if nid not in g.member:
            node_decl(nid, "  ")

    def emit(cid, title, depth):
        pad = "  " * depth
        out.append(f"{pad}subgraph {dot_quote('cluster_' + cid)} {{")
        out.append(f"{pad}  label={dot_quote(title)};")
        for nid in g.order:
            if g.member.get(nid) == cid:
                node_decl(nid, pad + "  ")
        for child, ctitle, parent in g.clusters:
            if parent == cid:
                emit(child, ctitle, depth + 1)
        out.append(pad + "}")

    for cid, title, parent in g.clusters:
        if parent is None:
            emit(cid, title, 1)
    for i, (a, b, label, minlen) in enumerate(g.edges):
        attrs = [f'id="e{i}"']
        if label:
            attrs.append(f"label={dot_quote(label)}")
        if minlen != 1:
            attrs.append(f"minlen={minlen}")
        out.append(f"  {dot_quote(a)} -> {dot_quote(b)} [{', '.join(attrs)}];")
    out.append("}")
    return "\n".join(out) + "\n"


def estimate_size(label, shape):
    # Used only when our drawing is missing: roughly our text width plus our paddings.
    w = 0.55 * FONT_SIZE * len(label) + 30
    h = round(FONT_SIZE * 1.3) + 16
    if shape in ("circle",):
        w = h = max(w, h)
    elif shape == "diam":
        w, h = w + h, w + h
    return (math.ceil(w), math.ceil(h))

# ---------------------------------------------------------------------------------------------
# Reading an SVG back: node boxes, edge polylines, cluster boxes, label boxes


def mat_mul(a, b):
    return (a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1],
            a[0] * b[2] + a[2] * b[3], a[1] * b[2] + a[3] * b[3],
            a[0] * b[4] + a[2] * b[5] + a[4], a[1] * b[4] + a[3] * b[5] + a[5])


IDENTITY = (1.0, 0.0, 0.0, 1.0, 0.0, 0.0)
NUM = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"


def parse_transform(text):
    m = IDENTITY
    for name, args in re.findall(r"(\w+)\s*\(([^)]*)\)", text or ""):
        v = [float(x) for x in re.findall(NUM, args)]
        if name == "translate":
            t = (1, 0, 0, 1, v[0], v[1] if len(v) > 1 else 0)
        elif name == "scale":
            t = (v[0], 0, 0, v[1] if len(v) > 1 else v[0], 0, 0)
        elif name == "rotate":
            r = math.radians(v[0])
            t = (math.cos(r), math.sin(r), -math.sin(r), math.cos(r), 0, 0)
            if len(v) == 3:
                t = mat_mul(mat_mul((1, 0, 0, 1, v[1], v[2]), t), (1, 0, 0, 1, -v[1], -v[2]))
        elif name == "matrix":
            t = tuple(v[:6])
        else:
            continue
        m = mat_mul(m, t)
    return m


def apply(m, p):
    return (m[0] * p[0] + m[2] * p[1] + m[4], m[1] * p[0] + m[3] * p[1] + m[5])


def cubic(p0, p1, p2, p3, n=CURVE_SAMPLES):
    pts = []
    for i in range(1, n + 1):
        t = i / n
        u = 1 - t
        a, b, c, d = u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t
        pts.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return pts


def quad(p0, p1, p2, n=CURVE_SAMPLES):
    return cubic(p0, (p0[0] + 2 * (p1[0] - p0[0]) / 3, p0[1] + 2 * (p1[1] - p0[1]) / 3),
                 (p2[0] + 2 * (p1[0] - p2[0]) / 3, p2[1] + 2 * (p1[1] - p2[1]) / 3), p2, n)


def arc(p0, rx, ry, phi, large, sweep, p1, n=CURVE_SAMPLES):
    """Samples an elliptical arc given in the endpoint form of path data."""
    if rx == 0 or ry == 0 or p0 == p1:
        return [p1]
    rx, ry = abs(rx), abs(ry)
    c, s = math.cos(math.radians(phi)), math.sin(math.radians(phi))
    dx, dy = (p0[0] - p1[0]) / 2, (p0[1] - p1[1]) / 2
    x1, y1 = c * dx + s * dy, -s * dx + c * dy
    lam = (x1 / rx) ** 2 + (y1 / ry) ** 2
    if lam > 1:
        rx, ry = rx * math.sqrt(lam), ry * math.sqrt(lam)
    num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1
    den = rx * rx * y1 * y1 + ry * ry * x1 * x1
    k = math.sqrt(max(0.0, num / den)) if den else 0.0
    if large == sweep:
        k = -k
    cx1, cy1 = k * rx * y1 / ry, -k * ry * x1 / rx
    cx = c * cx1 - s * cy1 + (p0[0] + p1[0]) / 2
    cy = s * cx1 + c * cy1 + (p0[1] + p1[1]) / 2
    a0 = math.atan2((y1 - cy1) / ry, (x1 - cx1) / rx)
    a1 = math.atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx)
    da = a1 - a0
    if sweep and da < 0:
        da += 2 * math.pi
    elif not sweep and da > 0:
        da -= 2 * math.pi
    pts = []
    for i in range(1, n + 1):
        a = a0 + da * i / n
        ex, ey = rx * math.cos(a), ry * math.sin(a)
        pts.append((c * ex - s * ey + cx, s * ex + c * ey + cy))
    return pts


def path_polylines(d):
    """Path data to a list of polylines (one per subpath), curves sampled."""
    tokens = re.findall(r"[MmLlHhVvCcSsQqTtAaZz]|" + NUM, d or "")
    out, cur = [], None
    x = y = sx = sy = 0.0
    last_ctrl = None
    cmd = None
    i = 0

    def nums(k):
        nonlocal i
        v = [float(t) for t in tokens[i:i + k]]
        i += k
        return v

    while i < len(tokens):
        t = tokens[i]
        if re.fullmatch(r"[A-Za-z]", t):
            cmd = t
            i += 1
            if cmd in "Zz":
                if cur is not None:
                    cur.append((sx, sy))
                x, y = sx, sy
                last_ctrl = None
                continue
        elif cmd is None:
            break
        rel = cmd.islower()
        ox, oy = (x, y) if rel else (0.0, 0.0)
        c = cmd.upper()
        if c == "M":
            px, py = nums(2)
            x, y = ox + px, oy + py
            sx, sy = x, y
            cur = [(x, y)]
            out.append(cur)
            cmd = "l" if rel else "L"
            last_ctrl = None
            continue
        if cur is None:
            cur = [(x, y)]
            out.append(cur)
        if c == "L":
            px, py = nums(2)
            x, y = ox + px, oy + py
            cur.append((x, y))
            last_ctrl = None
        elif c == "H":
            (px,) = nums(1)
            x = ox + px
            cur.append((x, y))
            last_ctrl = None
        elif c == "V":
            (py,) = nums(1)
            y = oy + py
            cur.append((x, y))
            last_ctrl = None
        elif c in "CS":
            if c == "C":
                a = nums(6)
                c1 = (ox + a[0], oy + a[1])
                c2, end = (ox + a[2], oy + a[3]), (ox + a[4], oy + a[5])
            else:
                a = nums(4)
                c1 = (2 * x - last_ctrl[0], 2 * y - last_ctrl[1]) if last_ctrl else (x, y)
                c2, end = (ox + a[0], oy + a[1]), (ox + a[2], oy + a[3])
            cur.extend(cubic((x, y), c1, c2, end))
            last_ctrl = c2
            x, y = end
        elif c in "QT":
            if c == "Q":
                a = nums(4)
                c1, end = (ox + a[0], oy + a[1]), (ox + a[2], oy + a[3])
            else:
                a = nums(2)
                c1 = (2 * x - last_ctrl[0], 2 * y - last_ctrl[1]) if last_ctrl else (x, y)
                end = (ox + a[0], oy + a[1])
            cur.extend(quad((x, y), c1, end))
            last_ctrl = c1
            x, y = end
        elif c == "A":
            a = nums(7)
            end = (ox + a[5], oy + a[6])
            cur.extend(arc((x, y), a[0], a[1], a[2], int(a[3]), int(a[4]), end))
            x, y = end
            last_ctrl = None
        else:
            i += 1
    return [p for p in out if len(p) >= 1]


def shape_points(el, m):
    """Outline points of one drawing element, in drawing coordinates."""
    tag = el.tag.split("}")[-1]
    f = lambda k, dflt=0.0: float(el.get(k, dflt) or dflt)  # noqa: E731
    pts = []
    if tag == "rect":
        x, y, w, h = f("x"), f("y"), f("width"), f("height")
        pts = [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]
    elif tag in ("circle", "ellipse"):
        cx, cy = f("cx"), f("cy")
        rx = f("r") if tag == "circle" else f("rx")
        ry = f("r") if tag == "circle" else f("ry")
        pts = [(cx + rx * math.cos(a * math.pi / 16), cy + ry * math.sin(a * math.pi / 16))
               for a in range(32)]
    elif tag in ("polygon", "polyline"):
        v = [float(t) for t in re.findall(NUM, el.get("points", ""))]
        pts = list(zip(v[0::2], v[1::2]))
    elif tag == "path":
        for pl in path_polylines(el.get("d")):
            pts.extend(pl)
    elif tag == "line":
        pts = [(f("x1"), f("y1")), (f("x2"), f("y2"))]
    return [apply(m, p) for p in pts]


def bbox(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


class Drawing:
    def __init__(self):
        self.nodes = {}  # id -> box (x0, y0, x1, y1)
        self.edges = {}  # key -> polyline
        self.clusters = []  # boxes
        self.labels = []  # boxes

    def mean_node_area(self):
        areas = [(b[2] - b[0]) * (b[3] - b[1]) for b in self.nodes.values()]
        return sum(areas) / len(areas) if areas else 1.0

    def extent(self):
        pts = []
        for b in list(self.nodes.values()) + self.clusters + self.labels:
            pts += [(b[0], b[1]), (b[2], b[3])]
        for pl in self.edges.values():
            pts += pl
        return bbox(pts) if pts else (0, 0, 0, 0)


def classes(el):
    return (el.get("class") or "").split()


def text_of(el):
    return "".join(el.itertext()).strip()


def read_svg(text):
    """Reads our drawing or dot's: nodes are groups of class node (id from data-id or <title>),
    edges are paths of class edge or paths in a group of class edge (key from data-id or the
    group's id), clusters groups of class cluster, labels groups of class edge-label or the
    text of an edge group."""
    root = ET.fromstring(text)
    d = Drawing()
    counter = [0]

    def local(el):
        return el.tag.split("}")[-1]

    def drawn(el, m, skip_text=True):
        pts = []
        for child in el:
            tag = local(child)
            cm = mat_mul(m, parse_transform(child.get("transform")))
            if tag in ("title", "desc", "text", "defs", "marker"):
                continue
            if tag == "g":
                pts += drawn(child, cm)
            else:
                pts += shape_points(child, cm)
        return pts

    def walk(el, m):
        for child in el:
            tag = local(child)
            if tag in ("defs", "marker", "title", "desc", "style"):
                continue
            cm = mat_mul(m, parse_transform(child.get("transform")))
            cl = classes(child)
            if tag == "g" and "node" in cl:
                title = child.find("{*}title")
                nid = child.get("data-id") or (text_of(title) if title is not None else None)
                pts = drawn(child, cm)
                if nid is not None and pts:
                    d.nodes[nid] = bbox(pts)
            elif tag == "g" and "cluster" in cl:
                shapes = [c for c in child if local(c) in ("rect", "polygon", "path")]
                if shapes:
                    d.clusters.append(bbox(shape_points(shapes[0], mat_mul(
                        cm, parse_transform(shapes[0].get("transform"))))))
                walk(child, cm)
            elif tag == "g" and ("edge-label" in cl or "cardinality" in cl):
                pts = [p for c in child if local(c) == "rect" for p in shape_points(c, cm)]
                if pts:
                    d.labels.append(bbox(pts))
            elif tag == "g" and "edge" in cl:  # dot: path + arrowhead polygons + label text
                paths = [c for c in child if local(c) == "path"]
                line = []
                for p in paths:
                    for pl in path_polylines(p.get("d")):
                        line += [apply(cm, q) for q in pl]
                heads = [c for c in child if local(c) == "polygon"]
                if line and heads:
                    line = add_arrow_tips(line, [shape_points(h, cm) for h in heads])
                key = child.get("id") or f"#{counter[0]}"
                counter[0] += 1
                if line:
                    d.edges[key] = line
                for t in child:
                    if local(t) == "text":
                        d.labels.append(text_box(t, cm))
            elif tag == "path" and ("edge" in cl or "relation" in cl or "relationship" in cl):
                line = []
                for pl in path_polylines(child.get("d")):
                    line += [apply(cm, q) for q in pl]
                if len(line) >= 2:
                    # Our ends are pulled back by their markers' overhang; put it back.
                    if child.get("marker-end"):
                        line[-1] = extend(line[-2], line[-1], pullback(child.get("marker-end")))
                    if child.get("marker-start"):
                        line[0] = extend(line[1], line[0], pullback(child.get("marker-start")))
                key = child.get("data-id") or f"#{counter[0]}"
                counter[0] += 1
                if line:
                    d.edges[key] = line
            elif tag == "g":
                walk(child, cm)

    walk(root, IDENTITY)
    return d


# How far each relation marker pulls its end back (the flowchart's arrow: ARROW_PULLBACK).
MARKER_PULLBACK = {"inheritance": 16, "composition": 18, "aggregation": 18, "lollipop": 12,
                   "open": 0, "one": 0, "only-one": 0, "zero-or-one": 0, "one-or-more": 0,
                   "zero-or-more": 0}


def pullback(url):
    kind = re.sub(r"-\d+\)$", "", url or "")
    named = [n for n in MARKER_PULLBACK if kind.endswith("-" + n)]
    return MARKER_PULLBACK[max(named, key=len)] if named else ARROW_PULLBACK


def extend(p, q, by):
    n = math.dist(p, q)
    if n == 0:
        return q
    return (q[0] + (q[0] - p[0]) * by / n, q[1] + (q[1] - p[1]) * by / n)


def add_arrow_tips(line, heads):
    """Dot ends an edge's path at the base of its arrowhead; the tip is the head's point farthest
    from that end. Extending the line to it keeps lengths comparable with ours."""
    for pts in heads:
        for end in (-1, 0):
            e = line[end]
            near = min(math.dist(e, p) for p in pts)
            if near < 4.5:
                tip = max(pts, key=lambda p: math.dist(e, p))
                if end == -1:
                    line = line + [tip]
                else:
                    line = [tip] + line
                break
    return line


def text_box(t, m):
    x, y = float(t.get("x", 0)), float(t.get("y", 0))
    size = float(t.get("font-size", FONT_SIZE))
    w = 0.55 * size * len(text_of(t))
    p = apply(m, (x, y))
    return (p[0] - w / 2, p[1] - size, p[0] + w / 2, p[1] + 0.3 * size)

# ---------------------------------------------------------------------------------------------
# Measures


def orient(a, b, c):
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])


def seg_cross(p1, p2, p3, p4):
    """The point where two segments cross properly (each strictly crosses the other's line)."""
    d1, d2 = orient(p3, p4, p1), orient(p3, p4, p2)
    d3, d4 = orient(p1, p2, p3), orient(p1, p2, p4)
    if ((d1 > 0 > d2) or (d1 < 0 < d2)) and ((d3 > 0 > d4) or (d3 < 0 < d4)):
        t = d1 / (d1 - d2)
        return (p1[0] + t * (p2[0] - p1[0]), p1[1] + t * (p2[1] - p1[1]))
    return None


def near_box(p, b, slack):
    return b[0] - slack <= p[0] <= b[2] + slack and b[1] - slack <= p[1] <= b[3] + slack


def crossings(drawing, ends):
    """ends: edge key -> (from, to). Counts proper crossings of different edges, not counting
    those at a node that both edges touch."""
    keys = [k for k in drawing.edges if k in ends]
    segs, shifted = {}, {}
    for k in keys:
        pl = drawing.edges[k]
        segs[k] = [(pl[i], pl[i + 1], bbox([pl[i], pl[i + 1]])) for i in range(len(pl) - 1)]
        # Symmetric curves often meet exactly at a sample point, where no segment crosses
        # properly; nudging one side of each pair by a tiny odd offset makes that a crossing.
        shifted[k] = [((p[0] + NUDGE[0], p[1] + NUDGE[1]), (q[0] + NUDGE[0], q[1] + NUDGE[1]), s)
                      for p, q, s in segs[k]]
    boxes = {k: bbox(drawing.edges[k]) for k in keys}
    total = 0
    for i, a in enumerate(keys):
        for b in keys[i + 1:]:
            ba, bb = boxes[a], boxes[b]
            if ba[2] < bb[0] or bb[2] < ba[0] or ba[3] < bb[1] or bb[3] < ba[1]:
                continue
            shared = [drawing.nodes[n] for n in set(ends[a]) & set(ends[b]) if n in drawing.nodes]
            for p1, p2, s in shifted[a]:
                if s[2] < bb[0] or bb[2] < s[0] or s[3] < bb[1] or bb[3] < s[1]:
                    continue
                for p3, p4, t in segs[b]:
                    if s[2] < t[0] or t[2] < s[0] or s[3] < t[1] or t[3] < s[1]:
                        continue
                    x = seg_cross(p1, p2, p3, p4)
                    if x is not None and not any(near_box(x, nb, ENDPOINT_SLACK) for nb in shared):
                        total += 1
    return total


def seg_hits_box(p, q, b):
    """Whether segment p-q passes through the interior of box b (clipped parametrically)."""
    t0, t1 = 0.0, 1.0
    dx, dy = q[0] - p[0], q[1] - p[1]
    for num, den in ((p[0] - b[0], -dx), (b[2] - p[0], dx), (p[1] - b[1], -dy), (b[3] - p[1], dy)):
        if den == 0:
            if num <= 0:
                return False
        else:
            t = num / den
            if den < 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
            if t0 >= t1:
                return False
    return True


def node_hits(drawing, ends):
    """Edges drawn through a node that is neither of their ends (each edge-node pair once)."""
    total = 0
    shrunk = {n: (b[0] + HIT_INSET, b[1] + HIT_INSET, b[2] - HIT_INSET, b[3] - HIT_INSET)
              for n, b in drawing.nodes.items()}
    for k, pl in drawing.edges.items():
        if k not in ends:
            continue
        eb = bbox(pl)
        for n, b in shrunk.items():
            if n in ends[k] or b[0] >= b[2] or b[1] >= b[3]:
                continue
            if eb[2] < b[0] or b[2] < eb[0] or eb[3] < b[1] or b[3] < eb[1]:
                continue
            if any(seg_hits_box(pl[i], pl[i + 1], b) for i in range(len(pl) - 1)):
                total += 1
    return total


def measures(drawing, ends):
    mean_area = drawing.mean_node_area()
    size = math.sqrt(mean_area)
    x0, y0, x1, y1 = drawing.extent()
    length = sum(sum(math.dist(pl[i], pl[i + 1]) for i in range(len(pl) - 1))
                 for pl in drawing.edges.values())
    return {"crossings": crossings(drawing, ends), "hits": node_hits(drawing, ends),
            "area": (x1 - x0) * (y1 - y0) / mean_area,
            "length": length / size,
            "edges": len(drawing.edges), "nodes": len(drawing.nodes)}

# ---------------------------------------------------------------------------------------------
# Running the two tools


def find_pagewright(given):
    if given:
        return given
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    cand = os.path.join(here, "build", "cli", "pagewright")
    return cand if os.access(cand, os.X_OK) else None


def run(cmd, stdin_text):
    p = subprocess.run(cmd, input=stdin_text, capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def draw_both(g, pagewright, workdir, family="flowchart"):
    src = SOURCES.get(family, flowchart_source)(g)
    ours, ours_svg, ours_err = None, None, ""
    if pagewright:
        rc, out, err = run([pagewright, "diagram", "--id-prefix", "pw-" + g.name, "--max-bytes",
                            "10000000", "--max-nodes", "100000", "--max-edges", "100000", "-"], src)
        ours_err = err.strip()
        if rc == 0 and "<svg" in out:
            ours_svg = out
            try:
                ours = read_svg(out)
            except ET.ParseError as e:
                ours_err = f"unreadable SVG: {e}"
    sizes = {}
    if ours is not None:
        sizes = {n: (b[2] - b[0], b[3] - b[1]) for n, b in ours.nodes.items()}
    # Entity-relationship drawings space their ranks 64 apart by default.
    dsrc = dot_source(g, sizes, 64 if family == "er" else RANK_SEP)
    rc, dot_svg, err = run(["dot", "-Tsvg"], dsrc)
    if rc != 0:
        raise RuntimeError(f"dot failed on {g.name}: {err.strip()}")
    theirs = read_svg(dot_svg)
    if workdir:
        for name, text in ((".mmd", src), (".dot", dsrc), (".dot.svg", dot_svg),
                           (".svg", ours_svg or "")):
            with open(os.path.join(workdir, g.name + name), "w", encoding="utf-8") as f:
                f.write(text)
    return ours, ours_svg, ours_err, theirs, dot_svg


def edge_ends(g, drawing):
    """Maps the drawing's edge keys to endpoints: by the e<i> ids both sides carry, else by
    order (both tools write edges in source order)."""
    ends = {}
    keys = list(drawing.edges)
    for pos, k in enumerate(keys):
        m = re.fullmatch(r"e(\d+)", k)
        i = int(m.group(1)) if m else pos
        if i < len(g.edges):
            ends[k] = (g.edges[i][0], g.edges[i][1])
    return ends

# ---------------------------------------------------------------------------------------------
# The side-by-side sheet


def svg_size(svg_text):
    m = re.search(r'viewBox="\s*(' + NUM + r")[\s,]+(" + NUM + r")[\s,]+(" + NUM + r")[\s,]+("
                  + NUM + r')\s*"', svg_text)
    if not m:
        return (100.0, 100.0)
    return (float(m.group(3)), float(m.group(4)))


def write_sheet(path, rows, max_width=1360):
    """rows: (name, our svg file or None, dot svg file, our size, dot size, summary). Both
    drawings of a pair are shown at one scale, so that sizes compare too."""
    out = ["<!doctype html><meta charset=utf-8><title>ours | dot</title>",
           "<style>body{font:13px sans-serif;margin:8px;background:#fff}"
           "table{border-collapse:collapse}td{vertical-align:top;padding:4px 12px 12px 0}"
           "h2{font-size:14px;margin:10px 0 2px}img{border:1px solid #ddd}"
           ".s{color:#555}</style>"]
    for name, ours_file, dot_file, osz, dsz, summary in rows:
        scale = min(1.0, (max_width - 40) / max(1.0, osz[0] + dsz[0]))
        out.append(f"<h2>{html.escape(name)}</h2><div class=s>{html.escape(summary)}</div>"
                   "<table><tr>")
        if ours_file:
            out.append(f'<td><img src="{html.escape(ours_file)}" width="{osz[0] * scale:.0f}" '
                       f'height="{osz[1] * scale:.0f}"><div class=s>ours</div></td>')
        else:
            out.append("<td>(no drawing of ours)</td>")
        out.append(f'<td><img src="{html.escape(dot_file)}" width="{dsz[0] * scale:.0f}" '
                   f'height="{dsz[1] * scale:.0f}"><div class=s>dot</div></td></tr></table>')
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")

# ---------------------------------------------------------------------------------------------


def self_test():
    """The geometry reader and the crossing count on tiny drawings of known answer."""
    ns = 'xmlns="http://www.w3.org/2000/svg"'
    node = ('<g class="node" data-id="{0}" transform="translate({1} {2})">'
            '<rect x="-10" y="-5" width="20" height="10"/></g>')
    cases = [
        # (what, svg body, edge ends, expected crossings)
        ("an X of two lines crosses once",
         '<path class="edge" data-id="e0" d="M0,0L100,100"/>'
         '<path class="edge" data-id="e1" d="M0,100L100,0"/>',
         {"e0": ("a", "b"), "e1": ("c", "d")}, 1),
        ("mirror-image curves meeting at a sample point cross once",
         '<path class="edge" data-id="e0" d="M0,0C30,0 70,100 100,100"/>'
         '<path class="edge" data-id="e1" d="M100,0C70,0 30,100 0,100"/>',
         {"e0": ("a", "b"), "e1": ("c", "d")}, 1),
        ("edges that meet at their common node do not cross",
         node.format("m", 50, 50) +
         '<path class="edge" data-id="e0" d="M0,0L52,52"/>'
         '<path class="edge" data-id="e1" d="M100,0L48,52"/>',
         {"e0": ("a", "m"), "e1": ("c", "m")}, 0),
        ("the same meeting counts when the node is not shared",
         node.format("m", 50, 50) +
         '<path class="edge" data-id="e0" d="M0,0L52,52"/>'
         '<path class="edge" data-id="e1" d="M100,0L48,52"/>',
         {"e0": ("a", "m"), "e1": ("c", "n")}, 1),
        ("overlapping collinear edges do not cross",
         '<path class="edge" data-id="e0" d="M0,0L100,0"/>'
         '<path class="edge" data-id="e1" d="M50,0L150,0"/>',
         {"e0": ("a", "b"), "e1": ("c", "d")}, 0),
        ("a dot edge group under the root transform, relative commands",
         '<g class="graph" transform="scale(1 1) rotate(0) translate(4 104)">'
         '<g id="e0" class="edge"><path d="M-4,-104l100,100"/></g>'
         '<g id="e1" class="edge"><path d="M-4,-4 V-54 H46 L96,-104"/></g></g>',
         {"e0": ("a", "b"), "e1": ("c", "d")}, 1),
    ]
    failed = 0
    for what, body, ends, want in cases:
        got = crossings(read_svg(f"<svg {ns}>{body}</svg>"), ends)
        if got != want:
            failed += 1
            print(f"self-test: {what}: {got} crossings, want {want}")
    d = read_svg(f'<svg {ns}><g transform="translate(10 20)">' + node.format("a", 5, 5) +
                 '<g class="node"><title>b</title><ellipse cx="0" cy="0" rx="4" ry="2"/></g>'
                 '<path class="edge" marker-end="url(#h)" d="M0,0L0,10"/></g></svg>')
    checks = [
        ("translated rect box", d.nodes.get("a"), (5.0, 20.0, 25.0, 30.0)),
        ("ellipse box from <title>", tuple(round(v, 6) for v in d.nodes.get("b", ())),
         (6.0, 18.0, 14.0, 22.0)),
        ("arrow end put back", d.edges.get("#0", [None])[-1], (10.0, 34.0)),
        ("arc sampled to its far end", path_polylines("M0,0A5,5 0 0 1 10,0")[0][-1], (10.0, 0.0)),
        ("arc bulges by its radius", round(min(p[1] for p in
                                               path_polylines("M0,0A5,5 0 0 1 10,0")[0]), 6), -5.0),
    ]
    for what, got, want in checks:
        if got is None or (isinstance(want, tuple) and
                           any(abs(a - b) > 1e-6 for a, b in zip(got, want))) or \
                (not isinstance(want, tuple) and abs(got - want) > 1e-6):
            failed += 1
            print(f"self-test: {what}: got {got}, want {want}")
    hit_cases = [
        # (what, edge path, expected edges through the node m)
        ("a line through the middle", "M0,50L100,50", 1),
        ("a line above the box", "M0,20L100,20", 0),
        ("a line ending before the box", "M0,50L35,50", 0),
        ("a line along the outline only", "M0,45L100,45", 0),
        ("a diagonal cutting a corner", "M35,58L50,43", 1),
        ("a diagonal passing a corner", "M30,52L52,30", 0),
    ]
    for what, path, want in hit_cases:
        got = node_hits(read_svg(f'<svg {ns}>{node.format("m", 50, 50)}<path class="edge" '
                                 f'data-id="e0" d="{path}"/></svg>'), {"e0": ("a", "b")})
        if got != want:
            failed += 1
            print(f"self-test: {what}: {got} node hits, want {want}")
    print("self-test: " + ("ok" if not failed else f"{failed} failed"))
    return 1 if failed else 0


def main(argv):
    ap = argparse.ArgumentParser(description="Compare our flowchart drawings with dot's.")
    ap.add_argument("--pagewright", help="the pagewright binary (default: build/cli/pagewright)")
    ap.add_argument("--out", help="keep sources and SVGs in this directory")
    ap.add_argument("--sheet", action="store_true",
                    help="also write OUT/index.html with each pair side by side (needs --out)")
    ap.add_argument("--only", help="comma-separated graph names")
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--family", choices=["flowchart", "class", "er"], default="flowchart",
                    help="which drawings to compare (class and er: crossings at most 1.1 x dot's "
                         "in total, area at most 1.5 x)")
    ap.add_argument("--self-test", action="store_true", help="check the geometry code and exit")
    args = ap.parse_args(argv)
    if args.self_test:
        return self_test()

    if shutil.which("dot") is None:
        print("dot_compare: Graphviz dot is missing (apt-get install graphviz)", file=sys.stderr)
        return 2
    pagewright = find_pagewright(args.pagewright)
    if not pagewright:
        print("dot_compare: no pagewright binary; measuring dot's side only", file=sys.stderr)
    if args.sheet and not args.out:
        args.out = tempfile.mkdtemp(prefix="dot-compare-")
    if args.out:
        os.makedirs(args.out, exist_ok=True)

    graphs = make_graphs(args.seed, args.family)
    if args.only:
        wanted = set(args.only.split(","))
        graphs = [g for g in graphs if g.name in wanted]

    # Each measure: (key, heading, format); per graph "ours dot", then totals and ratios.
    cols = [("crossings", "cross", "d"), ("hits", "thru", "d"), ("area", "area", ".1f"),
            ("length", "length", ".1f")]

    def cell(m, key, fmt, width):
        return f"{'-':>{width}}" if m is None else f"{format(m[key], fmt):>{width}}"

    widths = {"d": 5, ".1f": 7}
    header = f"{'graph':<22} {'n':>3} {'e':>3}" + "".join(
        f" | {h:>{widths[f]}} {'dot':>{widths[f]}}" for _, h, f in cols)
    print(header)
    print("-" * len(header))
    totals = {"ours": dict.fromkeys([c[0] for c in cols], 0), "dot": dict.fromkeys(
        [c[0] for c in cols], 0)}
    failures, rows, missing = [], [], []
    for g in graphs:
        try:
            ours, ours_svg, ours_err, theirs, dot_svg = draw_both(g, pagewright, args.out,
                                                                  args.family)
        except (RuntimeError, OSError, subprocess.SubprocessError, ET.ParseError) as e:
            print(f"dot_compare: {g.name}: {e}", file=sys.stderr)
            return 2
        dm = measures(theirs, edge_ends(g, theirs))
        om = measures(ours, edge_ends(g, ours)) if ours is not None else None
        if om is not None and (om["nodes"] != len(g.nodes) or om["edges"] != len(g.edges)):
            print(f"  note: {g.name}: read {om['nodes']}/{len(g.nodes)} nodes and "
                  f"{om['edges']}/{len(g.edges)} edges of ours", file=sys.stderr)
        if om is None:
            missing.append(g.name)
        else:
            for side, m in (("ours", om), ("dot", dm)):
                for key, _, _ in cols:
                    totals[side][key] += m[key]
            if om["crossings"] > 3 * dm["crossings"] + 5:
                failures.append(f"{g.name}: {om['crossings']} crossings against dot's "
                                f"{dm['crossings']} (limit 3 x dot + 5)")
        print(f"{g.name:<22} {len(g.nodes):>3} {len(g.edges):>3}" + "".join(
            f" | {cell(om, k, f, widths[f])} {cell(dm, k, f, widths[f])}" for k, _, f in cols))
        if ours_err:
            print(f"  {g.name}: pagewright said: {ours_err.splitlines()[0]}", file=sys.stderr)
        if args.out:
            summary = "; ".join(
                f"{h} {cell(om, k, f, 0).strip()} | {cell(dm, k, f, 0).strip()}"
                for k, h, f in cols) + " (ours | dot)"
            rows.append((g.name, g.name + ".svg" if ours_svg else None, g.name + ".dot.svg",
                         svg_size(ours_svg) if ours_svg else (0, 0), svg_size(dot_svg), summary))

    print("-" * len(header))
    o, t = totals["ours"], totals["dot"]
    if missing and len(missing) == len(graphs):
        print("no drawings of ours; nothing to compare")
    else:
        print(f"{'total':<30}" + "".join(
            f" | {format(o[k], f):>{widths[f]}} {format(t[k], f):>{widths[f]}}"
            for k, _, f in cols))
        print("ours / dot: " + ", ".join(
            f"{h} {o[k] / t[k]:.2f}" if t[k] else f"{h} -" for k, h, _ in cols))
        print("(thru: edges drawn through a node that is not one of their ends)")
        boxes = args.family != "flowchart"
        limit = 1.1 if boxes else 1.3
        if o["crossings"] > limit * t["crossings"] and o["crossings"] > t["crossings"] + 2:
            failures.insert(0, f"total crossings {o['crossings']} exceed {limit} x dot's "
                               f"{t['crossings']}")
        if boxes and o["area"] > 1.5 * t["area"]:
            failures.insert(0, f"total area {o['area']:.1f} exceeds 1.5 x dot's {t['area']:.1f}")
    if missing:
        failures.append("no drawing of ours for: " + ", ".join(missing))
    if args.out:
        if args.sheet:
            write_sheet(os.path.join(args.out, "index.html"), rows)
            print(f"sheet: file://{os.path.abspath(os.path.join(args.out, 'index.html'))}")
        else:
            print(f"files in {args.out}")
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
