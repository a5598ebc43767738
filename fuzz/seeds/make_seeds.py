#!/usr/bin/env python3
"""Writes the hand-made seeds of the fuzz targets whose inputs are not plain files: object-stream
contents with their prefix, encryption dictionaries with their identifier, LZW and RunLength
streams, and Flate streams with predictor parameters. Run from the repository root."""
import os
import re
import zlib

OUT = "fuzz/seeds"


def write(target, name, data):
    os.makedirs(f"{OUT}/{target}", exist_ok=True)
    with open(f"{OUT}/{target}/{name}", "wb") as f:
        f.write(data)


def objstm(n, first_pad, objects, flags):
    offsets, body = [], b""
    for num, text in objects:
        offsets.append((num, len(body)))
        body += text + b" "
    header = b" ".join(b"%d %d" % p for p in offsets) + b" " * (1 + first_pad)
    first = len(header)
    return bytes([n, first & 0xFF, first >> 8, flags]) + header + body


def lzw_encode(data):
    """LZW with the early code-length change, the way PDF writers compress."""
    table = {bytes([i]): i for i in range(256)}
    next_code, width, bits, nbits, out = 258, 9, 0, 0, bytearray()

    def put(code):
        nonlocal bits, nbits
        bits = (bits << width) | code
        nbits += width
        while nbits >= 8:
            out.append((bits >> (nbits - 8)) & 0xFF)
            nbits -= 8
            bits &= (1 << nbits) - 1

    put(256)
    w = b""
    for c in data:
        wc = w + bytes([c])
        if wc in table:
            w = wc
            continue
        put(table[w])
        table[wc] = next_code
        next_code += 1
        if next_code + 1 >= 1 << width and width < 12:
            width += 1
        if next_code >= 4094:
            put(256)
            table = {bytes([i]): i for i in range(256)}
            next_code, width = 258, 9
        w = bytes([c])
    if w:
        put(table[w])
    put(257)
    if nbits:
        out.append((bits << (8 - nbits)) & 0xFF)
    return bytes(out)


def runlength_encode(data):
    out, i = bytearray(), 0
    while i < len(data):
        j = i
        while j < len(data) and j - i < 128 and data[j] == data[i]:
            j += 1
        if j - i >= 3:
            out += bytes([257 - (j - i), data[i]])
            i = j
        else:
            n = min(128, len(data) - i)
            out += bytes([n - 1]) + data[i:i + n]
            i += n
    return bytes(out) + b"\x80"


def main():
    text = open("tests/fixtures/stream/sample.bin", "rb").read()[:4096]
    write("objstm", "three", objstm(3, 0, [(1, b"<< /Type /Catalog /Pages 2 0 R >>"),
                                           (2, b"[1 0 R 3 0 R /Name (str)]"), (3, b"42")], 0))
    write("objstm", "length-ref", objstm(2, 2, [(4, b"<< /Next 7 0 R >>"), (7, b"(seven)")], 1))
    write("objstm", "cycle", objstm(2, 0, [(1, b"2 0 R"), (2, b"[1 0 R]")], 0))
    write("lzw", "text", lzw_encode(text))
    write("lzw", "repeats", lzw_encode(b"ABABABABABAB" * 200 + bytes(range(256)) * 8))
    write("runlength", "text", runlength_encode(text))
    write("runlength", "repeats", runlength_encode(b"a" * 300 + b"bcd" + b"e" * 4))
    rows = b"".join(bytes([r % 5]) + bytes((r * 7 + i) % 256 for i in range(12)) for r in range(20))
    # Predictor choice 5 (12), 3 colours, 4 columns, 8 bits.
    write("flate", "png-predictor", bytes([0x50, 3, 4, 0]) + zlib.compress(rows))
    write("flate", "tiff-predictor", bytes([0x20, 1, 4, 0]) + zlib.compress(rows))
    for pdf in sorted(os.listdir("tests/fixtures/crypto")):
        if not pdf.endswith(".pdf"):
            continue
        data = open(f"tests/fixtures/crypto/{pdf}", "rb").read()
        ref = re.search(rb"/Encrypt (\d+) 0 R", data)
        ids = re.search(rb"/ID\s*\[\s*<([0-9a-fA-F]*)>", data)
        if not ref or not ids:
            continue
        obj = re.search(rb"\n" + ref.group(1) + rb" 0 obj\s*(.*?)\s*endobj", data, re.S)
        file_id = bytes.fromhex(ids.group(1).decode())
        payload = bytes(range(48))
        for choice in (0, 1):
            write("crypt", f"{pdf[:-4]}-{choice}",
                  bytes([len(file_id), choice]) + file_id + obj.group(1) + b"\0" + payload)


main()
