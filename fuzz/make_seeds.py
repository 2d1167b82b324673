#!/usr/bin/env python3
"""Writes the small seed inputs of the harnesses into seeds/<harness>/ (from the stored formats' layouts)."""
import os
import struct
import sys
import zlib

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "seeds")


def put(harness, name, data):
    folder = os.path.join(out, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def utf16(text):
    return text.replace("\n", "\r\n").encode("utf-16-le")


def container(version, text_bytes, count):
    body = zlib.compress(text_bytes, 9)
    return b"QRM " + version + struct.pack("<II", count, len(body)) + body


TREE = """[TListObject:root]
   Name=root
   [TCtrlDBGeoLine:l1]
      CoordX1=1
      CoordY1=$10
      CoordX2=-3
      CoordY2=4
   [End]
   [TListObject:inner]
      [TCtrlDBGeoLine]
         CoordX1=7
      [End]
   [End]
   [TFontObject:f]
      FontName=Tahoma
      Charset=1
      Color=clRed
      Size=12
      Pitch=0
      Style=$00000005
   [End]
   [TStringsObject:s]
      String=uno\x01\x02dos
      String=
   [End]
   [TBufferObject:b]
      Size=4
      Data=DEADBEEF
   [End]
   [Buffer]
      Size=2
      Data=0102
   [End]
   [Strings]
      String=a
   [End]
   [Font]
      FontName=Arial
   [End]
   [Unknown]
      [Nested]
      [End]
   [End]
[End]
"""
text = utf16(TREE)
put("project_text", "raw-tree", b"\x01" + text)
put("project_text", "container-2010", b"\x00" + container(b"2010", text, len(text) // 2))
put("project_text", "container-2009", b"\x00" + container(b"2009", text, len(text)))
ansi = TREE.replace("\n", "\r\n").encode("cp1252")
put("project_text", "container-2004", b"\x00" + container(b"2004", ansi, len(ansi)))
put("project_text", "container-short-count", b"\x00" + container(b"2010", text, 10))
put("project_text", "raw-unclosed", b"\x01" + utf16("[TListObject]\n[TBufferObject]\nSize=99999\nData=0"))

CONFIG = "Base=libro.fdb\nUsuario=SYSDBA\nColor=$FF000005\nVacio=\nSinIgual\n"
cfg = utf16(CONFIG)
put("config_file", "golden-2010", b"\x00" + container(b"2010", cfg, len(cfg) // 2))
put("config_file", "golden-2009", b"\x00" + container(b"2009", cfg, len(cfg)))
cfga = CONFIG.replace("\n", "\r\n").encode("cp1252")
put("config_file", "golden-2004", b"\x00" + container(b"2004", cfga, len(cfga)))
put("config_file", "wrapped-2010", bytes([0x01 | 0x08]) + b"\0\0\0\0" + cfg)
put("config_file", "wrapped-2004", bytes([0x01 | 0x04 | 0x08 | 0x10]) + b"\0\0\0\0" + cfga)
put("config_file", "wrapped-huge-count", bytes([0x01]) + struct.pack("<I", 0x7FFFFFFF) + cfg)


def package_ansi(entries):
    table = b""
    data = b""
    start = 12 + 72 * len(entries)
    for name, payload in entries:
        table += struct.pack("<II", start + len(data), len(payload)) + name.encode("cp1252").ljust(64, b"\0")[:64]
        data += payload
    return b"QRM@" + struct.pack("<II", 0x10000, len(entries)) + table + data


def package_wide(entries):
    table = b""
    data = b""
    start = 12 + 528 * len(entries)
    for name, payload in entries:
        table += struct.pack("<II", start + len(data), len(payload)) + name.encode("utf-16-le").ljust(520, b"\0")[:520]
        data += payload
    return b"QRM@" + struct.pack("<II", 0x10005, len(entries)) + table + data


ENTRIES = [("fondo.png", b"\x89PNG\r\n\x1a\n"), ("skin.ini", b"[skin]\r\n"), ("a", b"")]
put("file_list", "ansi", package_ansi(ENTRIES))
put("file_list", "wide", package_wide(ENTRIES))
put("file_list", "ansi-long-name", package_ansi([("x" * 64, b"123")]))
put("file_list", "count-beyond-file", b"QRM@" + struct.pack("<II", 0x10000, 0xFFFFFFFF))
put("file_list", "entry-outside", b"QRM@" + struct.pack("<IIII", 0x10000, 1, 0xFFFFFFF0, 0x20) + b"a".ljust(64, b"\0"))

plan = struct.pack("<8H", 0, 100, 1020, 10, 1023, 2, 5, 4000)
for size in (0, 3, 1024, 1027, 2500):
    put("crc_stream", "size-%d" % size, plan + bytes((i * 37 + 11) & 0xFF for i in range(size)))

PARAGRAPHS = [
    "<B>bold<b> plain <I>it<i> <U>u<u>",
    "<C $FF0000>r<c> <C 0G00FF>b",
    "<T 3>aaa bbb\nccc",
    "<K 10>a<T>b<J>c\td",
    "<Z 20>abc<Z 0>def",
    "ab<X>2 2<X>",
    "<G alfa><G pi><G zzz>",
    "<M one>a<M>b<m><W 12 3 4>x<w>",
    "<E 5 6 7><E>",
    "<L 42>go<l> <N \"http://a b\">web<n> <D casa>casa<d>",
    "a <<> b<>c<Bcd",
    "x<F \"Times>abc<F Arial>d<S 14>e<S>",
    "<A c>centro<A r>der<A j>just  ifi ca do<A l>",
    "<P 1>sub<P 2>sup<P 0>",
]
for i, markup in enumerate(PARAGRAPHS):
    for width, flags in ((1000, 0), (55, 3 | 4), (0, 1)):
        put("paragraph", "p%02d-w%d" % (i, width), struct.pack("<HBB", width, flags, 2) + markup.encode("utf-8"))

EQUATIONS = [
    "='a''0'", "'a''b'", "d'1''22'", "+r'a''2'''r'b''2'''", "='x'd '-b' g'+-'q#2-r'b''2'''*#4 'a''c'*#2'a'",
    "s'n''1''k'", "i'b''a''x'", "l'x'g'infinito'd#1'x'", "c#0m#2#2'a''b''c''d'", "c#2m#3#1#1#2#3",
    "pu#4'x'", "u#0'v'", "f'sen'g'alfa'", "c#1 'x''y'", "m#0#3", "#007", "c#3'x'", "'abc",
]
for i, markup in enumerate(EQUATIONS):
    put("equation", "e%02d" % i, bytes([9]) + markup.encode("latin-1"))


# Scripts: the first byte is the grammar (bit 0: C) and the mode (bit 1: a formula).
SCRIPTS = [
    (0, "var R: integer; i: integer;\nbegin\n  for i := 1 to 10 do R := R + i * i;\nend."),
    (0, "function F(n: integer): integer; begin if n < 2 then Result := 1 else Result := n * F(n - 1); end;\n"
        "var s: string; a: array[1..3, 0..1] of double;\nbegin\n  s := 'it''s ' + IntToStr(F(5)) + #13#10;\n"
        "  a[2, 1] := Sqrt(2);\n  case Length(s) of 1..3: s := ''; else s := Copy(s, 2, 3); end;\n"
        "  try s := s + IntToStr(1 div 0); except s := 'x'; end;\nend."),
    (0, "uses 'Input', 'Self';\nbegin repeat Sleep(10) until false; end."),
    (1, "int a[4];\nint f(int &x) { x++; return x * 2; }\nint R = 0;\n"
        "for (int i = 0; i < 4; i++) { a[i] = f(R); }\nswitch (R) { case 4: R = -1; break; default: R = 0; }\n"
        "try { R = R / 0; } catch (...) { R = 1; } finally { R += 1; }"),
    (1, "#include \"Input\"\nstring s = \"a\\tb\\x41\";\ndo { s += s; } while (Length(s) < 100);"),
    (2, "sin(sqrt(X*X + Y*Y)) * 2*pi / (1 + Abs(A))"),
    (2, "0; ShowMessage('x'); R:= 0"),
    (2, "(3 + Cos(B)) * Cos(A)"),
]
for i, (mode, script) in enumerate(SCRIPTS):
    put("script", "s%02d" % i, bytes([mode]) + script.encode("utf-8"))

# Metafiles: a few records of each kind, laid out as the format documentation's record tables give them.
def emf(records, handles=8):
    body = b"".join(struct.pack("<II", t, 8 + len(p)) + p for t, p in records + [(14, struct.pack("<3I", 0, 16, 20))])
    header = struct.pack("<II4i4iIIIIHHIII4i", 1, 88, 0, 0, 95, 47, 0, 0, 2540, 1270, 0x464D4520, 0x10000,
                         88 + len(body), len(records) + 2, handles, 0, 0, 0, 0, 960, 960, 254, 254)
    return header + body


def ints(*values):
    return struct.pack("<%di" % len(values), *values)


def font_w(index, height, face):
    return struct.pack("<I5i8B", index, height, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0) + face.encode("utf-16-le").ljust(64, b"\0")


def text_w(x, y, text):
    fields = ints(0, 0, 0, 0, 1) + struct.pack("<ff", 0, 0) + ints(x, y, len(text), 80, 4, 0, 0, 90, 40, 0, 0)
    return fields + text.encode("utf-16-le").ljust((len(text) * 2 + 3) // 4 * 4, b"\0")


dib = struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 24, 0, 16, 3780, 3780, 0, 0) + b"\xff\xff\xff\x00\x00\xff\x00\x00" \
    + b"\x00\x00\xff\x00\xff\x00\x00\x00"
put("metafile", "emf-shapes", emf([
    (39, ints(1, 0, 0x0000FF, 0)), (37, ints(1)), (38, ints(2, 0, 3, 0, 0xFF0000)), (37, ints(2)),
    (43, ints(10, 10, 40, 30)), (42, ints(50, 4, 90, 44)), (44, ints(5, 5, 30, 30, 8, 8)),
    (45, ints(0, 0, 40, 40, 40, 20, 20, 0)), (47, ints(0, 0, 40, 40, 40, 20, 20, 0)),
    (87, ints(0, 0, 0, 0, 3) + struct.pack("<6h", 0, 0, 50, 20, 90, 0)),
    (91, ints(0, 0, 0, 0, 2, 6, 3, 3) + struct.pack("<12h", 0, 0, 9, 0, 9, 9, 20, 20, 30, 20, 30, 30)),
    (33, b""), (30, ints(0, 0, 48, 48)), (17, ints(8)), (9, ints(10, 10)), (11, ints(96, 48)),
    (34, ints(-1)), (59, b""), (27, ints(0, 0)), (54, ints(90, 40)), (54, ints(0, 40)), (61, b""), (60, b""),
    (63, ints(0, 0, 0, 0)), (35, struct.pack("<6f", 1, 0.2, 0, 1, 3, 4)),
    (75, ints(48, 1) + ints(32, 1, 2, 32, 0, 0, 96, 48) + ints(0, 0, 20, 20) + ints(40, 0, 60, 20)),
]))
put("metafile", "emf-text-dib", emf([
    (82, font_w(1, -12, "Arial")), (37, ints(1)), (24, ints(0)), (22, ints(24)), (84, text_w(5, 20, "Hola"))
    , (81, ints(0, 0, 0, 0, 48, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 48, 48) + dib),
    (70, ints(8) + b"EMF+\x01\x40\x01\x00"),
]))


def wmf(records, placeable=True, objects=8):
    body = b"".join(struct.pack("<IH", 3 + len(p) // 2, f) + p for f, p in records + [(0, b"")])
    header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(body) // 2, objects, 64, 0)
    out = header + body
    if placeable:
        pre = struct.pack("<IH4hHI", 0x9AC6CDD7, 0, 0, 0, 96, 48, 96, 0)
        checksum = 0
        for i in range(10):
            checksum ^= struct.unpack_from("<H", pre, i * 2)[0]
        out = pre + struct.pack("<H", checksum) + out
    return out


def words(*values):
    return struct.pack("<%dh" % len(values), *values)


put("metafile", "wmf-shapes", wmf([
    (0x02FC, struct.pack("<HIH", 0, 0x0000FF, 0)), (0x012D, words(0)), (0x02FA, struct.pack("<HhhI", 0, 2, 0, 0xFF0000)),
    (0x012D, words(1)), (0x041B, words(30, 40, 10, 10)), (0x0418, words(44, 90, 4, 50)),
    (0x0325, words(3, 0, 0, 50, 20, 90, 0)), (0x0538, words(2, 3, 3, 0, 0, 9, 0, 9, 9, 20, 20, 30, 20, 30, 30)),
    (0x0817, words(20, 40, 0, 20, 40, 40, 0, 0)), (0x001E, b""), (0x0416, words(48, 48, 0, 0)), (0x0127, words(-1)),
    (0x02FB, words(-12, 0, 0, 0, 400) + b"\0\0\0\0\0\0\0\0Arial\0"), (0x012D, words(2)), (0x0521, words(4) + b"Hola" + words(20, 5)),
    (0x0F43, struct.pack("<IH8h", 0x00CC0020, 0, 2, 2, 0, 0, 48, 48, 0, 48) + dib),
    (0x06FF, words(0, 6, 0, 0, 40, 1, 0, 0, 0, 20, 20) + words(2, 0, 20, 0, 20, 2)), (0x012C, words(3)),
]))
put("metafile", "wmf-plain", wmf([(0x0103, words(8)), (0x020B, words(0, 0)), (0x020C, words(480, 960)),
                                  (0x041B, words(480, 960, 240, 480))], placeable=False))


# Control property blocks: the class index (as in fuzz/ControlPaintFuzz.cpp), the placement (left, top,
# width, height) and the block's body in UTF-8.
CONTROLS = [
    (0, "Type=0\nBorderSize=3\nShadowSize=4\nClientRect=8,8,8,8\nClientColor=$00FF0000\nPaintClient=1\n[End]\n"),
    (0, "Type=1\nBorderSize=1\nGradColor1=$000000FF\nGradDirect=2\nAntiAlias=1\n[End]\n"),
    (0, "Type=3\nClientRect=2,2,2,2\n[TBufferObject:ImageFile]\nSize=0\n[End]\n[End]\n"),
    (1, "BrdSize=2\nFillMode=1\nGradColor1=$00FF00FF\nCaption=Hola\nVertAlign=1\nHorzAlign=2\n"
        "[TFontObject]\nFontName=Arial\nSize=12\n[End]\n[End]\n"),
    (2, "Text=Una etiqueta\nAutoSize=1\nBrdSize=3\nSingleLine=1\nHorzAlign=1\n[End]\n"),
    (3, "NumCols=2\nColWidth=30,40\n[TListObject:TableRows]\n[TCtrlTableRow]\nHeight=18\n"
        "[TListObject:TableCells]\n[TCtrlTableCell]\nText=<B>a<b>\nColSpan=2\nMargins=1,2,3,4\n[End]\n"
        "[End]\n[End]\n[End]\n[End]\n"),
    (4, "Text=<A r>derecha <B>negrita<b>\nRowPoints=2\n[TTextFont]\nFace=Tahoma\nSize=11\n[End]\n[End]\n"),
    (6, "Anchors=15\nPosLT=1,2\nPosRB=3,4\nDimen=50,20\nBrdSize=2\nBiDiMode=1\n[End]\n"),
    (7, "Text=Etiqueta\nBorders=1,2,3,4\nBorderWidth0=2\nAutoSize=1\nBackColor0=$00FF0000\nBackTrans0=0\n"
        "HorzOffset0=1\nVertOffset0=1\n[End]\n"),
    (9, "<P 2><A c>centro <T 3>item <G alfa> <E 1 2 3>"),
    (11, "NumCols=1\nColWidth=50\n[TListObject]\n[TCtrlTableRow]\nHeight=20\n[End]\n[End]\n[End]\n"),
    (12, "Text=Uno\nOrgPoint=3\nBorderSize=2\nShadowSize=3\nHotPointX=4\n[End]\n"),
    (13, "DstPoint=1\nOrgPoint=2\nBlockName=b\nMultiple=1\nBrdSize=2\n[End]\n"),
    (14, "BrdSize=1\n[End]\n"),
    (15, "Caption=Sí\nGroup=1\nCorrect=1\n[End]\n"),
    (16, "Rows=3\nCols=4\nCellSize=12\nPointSize=4\nDrawPoints=1\nDrawGrid=1\n"
         "[TListObject:Lines]\n[TCtrlDBGeoLine]\nCoordX1=0\nCoordY1=0\nCoordX2=2\nCoordY2=1\n[End]\n[End]\n[End]\n"),
    (17, "Stretch=1\n[End]\n"),
    (18, "BrdSize=2\nBorderSize=3\nShadowSize=2\n[End]\n"),
    (19, "BrdSize=1\n[End]\n"),
    (20, "ShapeType=5\nVertices=6\nAngle=30\nFillMode=1\nBrdSize=2\n[End]\n"),
    (20, "ShapeType=6\nBrdSize=3\nShadowSize=2\n[End]\n"),
    (21, "BrdSize=1\n[End]\n"),
]
for i, (cls, body) in enumerate(CONTROLS):
    for j, place in enumerate(((5, 5, 30, 20), (-10, 2, 100, 60), (0, 0, 0, 0))):
        put("control_paint", "c%02d-%d" % (i, j), bytes([cls]) + struct.pack("<4i", *place) + body.encode("utf-8"))


# ASF headers: file and stream properties, a header extension with a named stream, bit rates and a
# mutual exclusion, laid out as the format's tables give them.
def guid(text):
    import uuid
    return uuid.UUID(text).bytes_le


def asf_object(gid, body):
    return guid(gid) + struct.pack("<Q", 24 + len(body)) + body


def asf_header(objects):
    data = b"".join(objects)
    return guid("75B22630-668E-11CF-A6D9-00AA0062CE6C") + struct.pack("<QIBB", 30 + len(data), len(objects), 1, 2) + data


FILE_PROPS = asf_object("8CABDCA1-A947-11CF-8EE4-00C00C205365",
                        bytes(16) + struct.pack("<QQQQQQIIII", 0, 0, 0, 51000000, 51000000, 3100, 2, 3200, 3200, 0))


def stream_props(number):
    return asf_object("B7DC0791-A9B7-11CF-8EE6-00C00C205365",
                      guid("BC19EFC0-5B4D-11CF-A8FD-00805F5C442B") + bytes(16) + struct.pack("<QIIHI", 0, 0, 0, number, 0))


def ext_stream_props(number, max_size, name):
    text = (name + "\0").encode("utf-16-le")
    body = struct.pack("<QQIIIIIIIIHHQHH", 0, 0, 300000, 0, 0, 0, 0, 0, max_size, 0, number, 0, 400000, 1, 0)
    return asf_object("14E6A5CB-C672-4332-8399-A96952065B5A", body + struct.pack("<HH", 0, len(text)) + text)


def extension(objects):
    data = b"".join(objects)
    return asf_object("5FBF03B5-A92E-11CF-8EE3-00C00C205365", bytes(16) + struct.pack("<HI", 6, len(data)) + data)


BITRATES = asf_object("7BF875CE-468D-11D1-8D82-006097C9A2B2", struct.pack("<HHIHI", 2, 1, 100000, 2, 400000))
MUTEX = asf_object("D6E229DC-35DA-11D1-9034-00A0C90349BE",
                   guid("D6E22A01-35DA-11D1-9034-00A0C90349BE") + struct.pack("<HHH", 2, 1, 2))
put("asf_header", "streams", asf_header([FILE_PROPS, stream_props(1), stream_props(2), BITRATES, MUTEX]))
put("asf_header", "named", asf_header([FILE_PROPS, stream_props(1), extension([ext_stream_props(1, 5000, "Imagen")])]))


# Dictionaries (libFuzzer -dict=): the tags of the paragraph markup and the lines of project text.
def dictionary(name, words):
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, name + ".dict"), "w") as f:
        for word in words:
            f.write('"' + "".join("\\x%02X" % b for b in word) + '"\n')


dictionary("paragraph", [t.encode("utf-8") for t in [
    "<B>", "<b>", "<I>", "<i>", "<U>", "<u>", "<C $", "<c>", "<T ", "<T>", "<K ", "<Z ", "<X>", "<G ", "<M ", "<m>",
    "<W ", "<w>", "<E ", "<L ", "<l>", "<N \"", "<n>", "<D ", "<d>", "<F \"", "<S ", "<A c>", "<A r>", "<A j>",
    "<P ", "<J>", "<<>", "<>", "\n", "\t", "\xa0", " ", ">", "\""]])
dictionary("project_text", [utf16(t) for t in [
    "[End]\n", "[TListObject]\n", "[TListObject:", "[TBufferObject]\n", "[TStringsObject]\n", "[TFontObject]\n",
    "[TCtrlDBGeoLine]\n", "[Buffer]\n", "[Strings]\n", "[Font]\n", "Size=", "Data=", "String=", "FontName=",
    "Charset=", "Color=", "Style=$", "Pitch=", "CoordX1=", "CoordY2=", "Name=", "   ", "\x01", "\x02", "]"]])
dictionary("equation", [t.encode("latin-1") for t in [
    "'", "''", "#", "#0", "#1", "#2", " ", "+", "-", "*", "=", "f'", "d", "q", "r", "u#", "p", "c#0", "c#1", "c#2",
    "l", "s", "i", "m#", "g'alfa'", "g'ALFA'", "g'infinito'", "g'+-'", "'x'"]])
dictionary("control_paint", [t.encode("utf-8") for t in [
    "[End]\n", "[TListObject]\n", "[TCtrlTableRow]\n", "[TCtrlTableCell]\n", "[TFontObject]\n", "[TTextFont]\n",
    "[TBufferObject:ImageFile]\n", "Anchors=", "PosLT=", "PosRB=", "Dimen=", "BrdSize=", "Background=", "BiDiMode=",
    "Type=", "BorderSize=", "ShadowSize=", "ClientRect=", "PaintClient=", "Stretch=", "GradDirect=", "FillMode=",
    "Caption=", "VertAlign=", "HorzAlign=", "Text=", "AutoSize=", "SingleLine=", "ClipRect=", "Borders=",
    "BorderWidth0=", "HorzOffset1=", "VertOffset2=", "NumCols=", "ColWidth=", "Height=", "ColSpan=", "RowSpan=",
    "Margins=", "HorzMerge=", "VertMerge=", "RowPoints=", "Size=", "Face=", "2147483647", "-2147483648",
    "OrgPoint=", "DstPoint=", "HotPointX=", "Rows=", "Cols=", "CellSize=", "PointSize=", "ShapeType=",
    "Vertices=", "Angle=", "2000000000", "$7FFFFFFF", "$80000000", "\xff\xff\xff\x7f", "\x00\x00\x00\x80", "\n", ","]])
dictionary("script", [t.encode("utf-8") for t in [
    "begin", "end", "end.", "var ", "const ", "procedure ", "function ", "uses ", "if ", "then", "else", "case ",
    " of ", "for ", " to ", " downto ", " do ", "while ", "repeat", "until ", "try", "except", "finally",
    "break", "continue", "exit", "Result", "array[", "..", "] of ", "integer", "double", "string", "boolean",
    ":=", "(", ")", "[", "]", ";", ",", "'", "''", "#13", "$FF", "div", "mod", "and", "or", "not", "xor", "shl",
    "{", "}", "(*", "*)", "//", "#include ", "int ", "void ", "return", "switch", "default:", "{", "}", "&&",
    "||", "!", "==", "!=", "++", "+=", "?", "\"", "catch", "/*", "*/", "0x", "Sqrt(", "Sin(", "IntToStr(",
    "Copy(", "Length(", "Sleep(", "pi", "X", "Y", "Z", "A", "B", "R", "1e308", "9223372036854775807"]])
