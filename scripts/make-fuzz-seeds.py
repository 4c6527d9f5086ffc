#!/usr/bin/env python3
"""Writes the small seed inputs of the fuzz entries into tests/fixtures/fuzz/<Name>/, one folder
per entry (<Name>FuzzEntry.cpp). Each seed is a valid or nearly valid input that leads the fuzzer
into the parser's main paths; a few hold inputs that once crashed the program. Run it from
anywhere after changing it:

    python3 scripts/make-fuzz-seeds.py
"""
import os
import struct

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "fuzz")

DIRECTORY_MAGIC = 0xFEFEFEFE
TRAILER_MAGIC = 0xFAFAFAFA
DELETED = 0xFFFF


def write(entry, name, data):
    folder = os.path.join(ROOT, entry)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# ---- lecture files -----------------------------------------------------------------------------

def pcm_word(channels, bits, rate):
    return channels * 0x1000000 + bits * 0x10000 + rate


def ogg_word(quality, rate):
    return 0xF00000 + quality * 0x10000 + rate


def title(text):
    raw = text.encode("latin-1")[:127] + b"\r"
    raw = raw + b" " * (128 - len(raw))
    return raw[:124] + bytes(0xFC if i >= len(text) + 1 else raw[i] for i in range(124, 128))


def entry(number, start, end, text="1%05.03.2007|2%09:04:02"):
    return struct.pack("<iII", number, start, end) + title(text)


def header(word):
    return struct.pack("<II", DIRECTORY_MAGIC, word)


def lecture(audio, strings=b"", digest=b"", notes=b""):
    s = len(audio)
    d = s + len(strings)
    n = d + len(digest)
    return audio + strings + digest + notes + struct.pack("<IIII", TRAILER_MAGIC, s, d, n)


STRINGS = b"Physics\r\n39146\r\nOptics\r\nDr. Who\r\n"
DIGEST = b"{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20 Digest \\b bold\\b0\\par}"
# Korean notes whose bytes the system's CP949 converter refuses after consuming them.
KOREAN_NOTES = b"{\\rtf1{\\fonttbl{\\f0\\fcharset129 x;}}\\f0\\'a2\\'e8}"


def lecture_seeds():
    samples = bytes((i * 37) & 0x7F for i in range(64))
    pcm = samples + header(pcm_word(1, 16, 22050)) + entry(DELETED, 0, 16) + entry(1, 16, 64, "1%a|2%b|1%Named")
    write("LectureFile", "pcm.kiv", lecture(pcm, STRINGS, DIGEST, KOREAN_NOTES))
    write("LectureFile", "pcm-audio-only.kiv", lecture(pcm))
    # An audio part whose length ends in 0xFA puts the trailer magic's bytes inside the trailer.
    fa = bytes(0xFA - 8 - 140) + header(pcm_word(1, 8, 11025)) + entry(1, 0, 16)
    assert len(fa) & 0xFF == 0xFA
    write("LectureFile", "length-fa.kiv", lecture(fa))
    s1 = b"OggS" + bytes(28)
    s2 = b"OggS" + bytes(12)
    footer = header(ogg_word(3, 44100)) + entry(1, 0, len(s1)) + entry(2, len(s1), len(s1) + len(s2))
    write("LectureFile", "ogg.kiv", lecture(s1 + s2 + footer, STRINGS, b"", b"plain notes"))
    write("LectureFile", "text-only.kiv", lecture(header(ogg_word(5, 48000)), STRINGS, DIGEST, b""))
    # Opens as corrupt with its notes: a rate the directory may not carry.
    write("LectureFile", "rate-8000.kiv", lecture(samples + header(pcm_word(1, 16, 8000)) + entry(1, 0, 64), STRINGS,
                                                   b"", DIGEST))


# ---- rich text (the entry puts "{\rtf1 " before each input) -------------------------------------

def rtf_seeds():
    seeds = {
        "fonts.rtf": b"{\\fonttbl{\\f0\\froman\\fcharset0 Times;}{\\f1\\fcharset204 Cyr;}{\\f2\\fcharset128 Jp;}}"
                     b"\\f0 Latin \\'e9\\f1 \\'c0\\'c1\\f2 \\'82\\'a0\\par}",
        "korean.rtf": b"{\\fonttbl{\\f0\\fcharset129 x;}}\\f0\\'a2\\'e8}",
        "colours.rtf": b"{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf1 red \\cf2\\highlight1 blue\\par}",
        "unicode.rtf": b"\\uc1\\u8364?\\u-3913?\\u1234\\'3f {\\*\\unknown skipped}\\tab\\line\\page end}",
        "paragraphs.rtf": b"\\pard\\qc\\li720\\ri360\\fi-360\\sb120\\sa120 centred\\par\\pard\\qr\\b\\i\\ul right\\ulnone\\par}",
        "picture.rtf": b"{\\pict\\pngblip\\picw1\\pich1\\picwgoal15\\pichgoal15 89504e470d0a1a0a}text\\par}",
        "table.rtf": b"\\trowd\\cellx1000\\cellx2000 a\\cell b\\cell\\row}",
        "nested.rtf": b"{{{{{\\b deep}}}}}\\bin4 abcd{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt y}}}",
    }
    for name, data in seeds.items():
        write("Rtf", name, data)


# ---- skin sets -------------------------------------------------------------------------------

SEPARATOR = b"\n=====\n"


def bmp(width, height, rgb):
    row = (width * 3 + 3) // 4 * 4
    pixels = b""
    for y in range(height):
        line = b"".join(bytes((rgb(x, y)[2], rgb(x, y)[1], rgb(x, y)[0])) for x in range(width))
        pixels += line + bytes(row - len(line))
    head = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return head + info + pixels


# The shipped Default skin's definition, comments left out.
with open(os.path.join(os.path.dirname(ROOT), "..", "..", "data", "Skin", "Default.set"), "rb") as f:
    SET = b"".join(line for line in f.read().splitlines(keepends=True) if not line.startswith(b";"))


def skin_seeds():
    background = bmp(12, 9, lambda x, y: (0, 0, 0) if (x == 0 or y == 0) else (40 + x * 10, 60, 90 + y * 10))
    logo = bmp(5, 3, lambda x, y: (255, 255, 255) if (x + y) % 2 else (200, 30, 30))
    button = bmp(4, 4, lambda x, y: (20 * x, 20 * y, 128))
    write("SkinSet", "default.set", SET)
    write("SkinSet", "default-bitmaps.set", SET + SEPARATOR + background + SEPARATOR + logo + SEPARATOR + button)
    write("SkinSet", "odd-keys.set", b"[Default]\nNor=-5,99999999999\nPlay=1\nTickerTapeL=a,b,c\n"
                                     b"TickerTapeFont=,0,Bold,../x.ttf\nUserBMP=1,2,3,4,off\n;comment\n[Other]\nx=y\n"
                                     + SEPARATOR + b"BM" + bytes(20))


if __name__ == "__main__":
    lecture_seeds()
    rtf_seeds()
    skin_seeds()
