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
