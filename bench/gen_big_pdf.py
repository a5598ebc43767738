#!/usr/bin/env python3
"""Writes a valid synthetic PDF of about N objects, for measuring how the commands scale.

Usage: bench/gen_big_pdf.py N OUT.pdf

Per page five objects: the page, its small content stream, its resources, an outline item and a
destination array named in the destination name tree. Everything but the content streams lives
in object streams of 100 objects (so four objects in five are compressed); a balanced page tree
and name tree of fan-out 100 sit on top, and a cross-reference stream closes the file.
"""
import sys
import zlib

FANOUT = 100


class Writer:
    def __init__(self):
        self.next_num = 1
        self.bodies = {}  # num -> body text of objects that go into object streams
        self.streams = {}  # num -> (dictionary text, data) of objects written directly

    def new(self):
        n = self.next_num
        self.next_num += 1
        return n


def balanced(w, leaves, node_body):
    """Builds levels of nodes over the leaves until one root is left; answers (root, parents)."""
    parent_of = {}
    level = leaves
    while len(level) > 1:
        nodes = []
        for i in range(0, len(level), FANOUT):
            group = level[i:i + FANOUT]
            n = w.new()
            for c in group:
                parent_of[c] = n
            nodes.append((n, group))
        for n, group in nodes:
            w.bodies[n] = (n, group)
        level = [n for n, _ in nodes]
    return level[0], parent_of


def main():
    total = int(sys.argv[1])
    out = sys.argv[2]
    pages = max(1, total // 5)
    w = Writer()
    catalog = w.new()
    outlines = w.new()
    page_nums, items, dests = [], [], []
    for _ in range(pages):
        page_nums.append(w.new())
        content = w.new()
        resources = w.new()
        items.append(w.new())
        dests.append(w.new())
        w.streams[content] = ("", b"0 0 m 100 100 l S 10 10 50 50 re f")
        w.bodies[resources] = "<< /ProcSet [/PDF] >>"
        w.bodies[page_nums[-1]] = content  # completed once the parents are known

    # Page tree.
    page_root, page_parent = balanced(w, page_nums, None)
    counts = {p: 1 for p in page_nums}
    kids_of = {}
    for num, body in list(w.bodies.items()):
        if isinstance(body, tuple):
            kids_of[num] = body[1]
    for num in sorted(kids_of):
        counts[num] = sum(counts[k] for k in kids_of[num])
    for num, kids in kids_of.items():
        parent = f" /Parent {page_parent[num]} 0 R" if num in page_parent else ""
        w.bodies[num] = (f"<< /Type /Pages /Kids [{' '.join(f'{k} 0 R' for k in kids)}]"
                         f" /Count {counts[num]}{parent} >>")
    for i, p in enumerate(page_nums):
        content = w.bodies[p]
        w.bodies[p] = (f"<< /Type /Page /Parent {page_parent.get(p, page_root)} 0 R"
                       f" /MediaBox [0 0 200 200] /Contents {content} 0 R"
                       f" /Resources {p + 2} 0 R >>")
        w.bodies[dests[i]] = f"[{p} 0 R /Fit]"

    # Outline: one flat list of items under the root.
    for i, n in enumerate(items):
        links = f" /Prev {items[i - 1]} 0 R" if i > 0 else ""
        links += f" /Next {items[i + 1]} 0 R" if i + 1 < len(items) else ""
        w.bodies[n] = f"<< /Title (Page {i + 1}) /Parent {outlines} 0 R{links} /Dest (p{i:07d}) >>"
    w.bodies[outlines] = (f"<< /Type /Outlines /First {items[0]} 0 R /Last {items[-1]} 0 R"
                          f" /Count {len(items)} >>")

    # Destination name tree: leaves of FANOUT names, then intermediate nodes with limits.
    level = []
    for i in range(0, len(dests), FANOUT):
        n = w.new()
        names = " ".join(f"(p{j:07d}) {dests[j]} 0 R" for j in range(i, min(i + FANOUT, len(dests))))
        last = min(i + FANOUT, len(dests)) - 1
        level.append((n, i, last))
        w.bodies[n] = f"<< /Names [{names}] /Limits [(p{i:07d}) (p{last:07d})] >>"
    while len(level) > 1:
        upper = []
        for i in range(0, len(level), FANOUT):
            group = level[i:i + FANOUT]
            n = w.new()
            upper.append((n, group[0][1], group[-1][2]))
            w.bodies[n] = (f"<< /Kids [{' '.join(f'{g[0]} 0 R' for g in group)}]"
                           f" /Limits [(p{group[0][1]:07d}) (p{group[-1][2]:07d})] >>")
        level = upper
    name_root = w.new()
    w.bodies[name_root] = f"<< /Kids [{level[0][0]} 0 R] >>"
    w.bodies[catalog] = (f"<< /Type /Catalog /Pages {page_root} 0 R /Outlines {outlines} 0 R"
                         f" /Names << /Dests {name_root} 0 R >> >>")

    # The file: direct streams, object streams, then the cross-reference stream.
    parts = [b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n"]
    pos = len(parts[0])
    entries = {}  # num -> (type, field2, field3)

    def emit(num, data):
        nonlocal pos
        entries[num] = (1, pos, 0)
        parts.append(data)
        pos += len(data)

    for num, (extra, data) in sorted(w.streams.items()):
        emit(num, b"%d 0 obj\n<< /Length %d%s >>\nstream\n%s\nendstream\nendobj\n"
             % (num, len(data), extra.encode(), data))
    packed = sorted(w.bodies)
    for i in range(0, len(packed), FANOUT):
        group = packed[i:i + FANOUT]
        stm = w.next_num
        w.next_num += 1
        header, body = [], []
        offset = 0
        for idx, num in enumerate(group):
            text = w.bodies[num].encode() + b"\n"
            header.append(b"%d %d" % (num, offset))
            body.append(text)
            offset += len(text)
            entries[num] = (2, stm, idx)
        head = b" ".join(header) + b"\n"
        data = zlib.compress(head + b"".join(body))
        emit(stm, b"%d 0 obj\n<< /Type /ObjStm /N %d /First %d /Filter /FlateDecode /Length %d >>\n"
             b"stream\n%s\nendstream\nendobj\n" % (stm, len(group), len(head), len(data), data))
    xref_num = w.next_num
    entries[xref_num] = (1, pos, 0)
    size = xref_num + 1
    rows = [b"\x00\x00\x00\x00\x00\xff\xff"]
    for num in range(1, size):
        t, a, b = entries[num]
        rows.append(bytes([t]) + a.to_bytes(4, "big") + b.to_bytes(2, "big"))
    data = zlib.compress(b"".join(rows))
    parts.append(b"%d 0 obj\n<< /Type /XRef /Size %d /W [1 4 2] /Root %d 0 R /Filter /FlateDecode"
                 b" /Length %d >>\nstream\n%s\nendstream\nendobj\nstartxref\n%d\n%%%%EOF\n"
                 % (xref_num, size, catalog, len(data), data, pos))
    with open(out, "wb") as f:
        f.write(b"".join(parts))
    print(f"{out}: {size - 1} objects, {len(page_nums)} pages")


if __name__ == "__main__":
    main()
