#!/usr/bin/python3
"""Lists the operators that pikepdf reads in every content stream of a PDF file's pages.

Usage: pikepdf_operators.py FILE PASSWORD [FILE PASSWORD ...]   (an empty PASSWORD for none)

Output, one line each:
  P <file>                        the listing of the file that follows
  S <page> <index> <num> <gen>   a page's content stream (index in its Contents array)
  o <operator> <operand count>    one instruction; an inline image is "o BI 0"
  X <message>                     the stream could not be parsed (follows its S line)
  F <message>                     the file could not be opened (nothing follows)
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


def instruction_line(ins):
    if isinstance(ins, pikepdf.ContentStreamInlineImage):
        return "o BI 0\n"
    # An operator is bytes; those outside printable ASCII are escaped.
    op = "".join(chr(b) if 0x21 <= b <= 0x7E else "\\x%02x" % b for b in ins.operator.unparse())
    return "o %s %d\n" % (op, len(ins.operands))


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
                lines = [instruction_line(ins) for ins in pikepdf.parse_content_stream(stream)]
            except Exception as e:
                out.write("X %s\n" % str(e).replace("\n", " "))
                continue
            out.writelines(lines)


def main():
    args = sys.argv[1:]
    for i in range(0, len(args) - 1, 2):
        list_file(args[i], args[i + 1], sys.stdout)


if __name__ == "__main__":
    main()
