#!/usr/bin/python3
"""Lists the operators that pikepdf reads in every content stream of a PDF file's pages.

Usage: pikepdf_operators.py FILE PASSWORD [FILE PASSWORD ...]   (an empty PASSWORD for none)

Output, one line each:
  P <file>                        the listing of the file that follows
  S <page> <index> <num> <gen>   a page's content stream (index in its Contents array)
  <operator> <operand count>      one instruction; an inline image is "BI 0"
  X <message>                     the stream could not be parsed (follows its S line)
  F <message>                     the file could not be opened (the only line)
A stream shared by several pages is listed once, under its first page.
"""
import sys

import pikepdf


def streams_of(page):
    contents = page.obj.get("/Contents")
    if contents is None:
        return []
    if isinstance(contents, pikepdf.Array):
        return [c for c in contents if isinstance(c, pikepdf.Stream)]
    if isinstance(contents, pikepdf.Stream):
        return [contents]
    return []


def list_file(path, password, out):
    out.write("P %s\n" % path)
    try:
        pdf = pikepdf.open(path, password=password)
        pages = list(pdf.pages)
    except Exception as e:  # any failure to open is reported, not raised
        out.write("F %s\n" % str(e).replace("\n", " "))
        return
    seen = set()
    for page_number, page in enumerate(pages):
        try:
            streams = streams_of(page)
        except Exception:
            continue
        for index, stream in enumerate(streams):
            num, gen = stream.objgen
            if num == 0 or (num, gen) in seen:
                continue
            seen.add((num, gen))
            out.write("S %d %d %d %d\n" % (page_number, index, num, gen))
            try:
                instructions = pikepdf.parse_content_stream(stream)
            except Exception as e:
                out.write("X %s\n" % str(e).replace("\n", " "))
                continue
            for ins in instructions:
                if isinstance(ins, pikepdf.ContentStreamInlineImage):
                    out.write("BI 0\n")
                else:
                    out.write("%s %d\n" % (str(ins.operator), len(ins.operands)))


def main():
    args = sys.argv[1:]
    for i in range(0, len(args) - 1, 2):
        list_file(args[i], args[i + 1], sys.stdout)


if __name__ == "__main__":
    main()
