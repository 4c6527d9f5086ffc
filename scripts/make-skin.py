#!/usr/bin/env python3
"""Draws the files that live beside the executable: the Default skin set (definition, bitmaps,
audio editor picture), the tray and document icons and the limit sound. The help page is written
by hand and kept as data/Help/index.html.

Everything is drawn here from simple shapes and a small built-in pixel font, using only the
Python standard library. Run it from anywhere; it writes into data/ of the source tree:

    python3 scripts/make-skin.py
"""
import math
import os
import struct
import wave
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
SKIN = os.path.join(ROOT, "Skin", "Default")

# ---------------------------------------------------------------------------------------------
# A tiny raster canvas


class Canvas:
    def __init__(self, w, h, colour=(0, 0, 0), alpha=255):
        self.w, self.h = w, h
        self.px = [[colour + (alpha,)] * w for _ in range(h)]

    def put(self, x, y, c, a=255):
        if 0 <= x < self.w and 0 <= y < self.h:
            if a >= 255 or len(c) == 4:
                self.px[y][x] = tuple(c[:3]) + ((c[3],) if len(c) == 4 else (255,))
            else:
                r, g, b, old_a = self.px[y][x]
                t = a / 255.0
                self.px[y][x] = (round(r + (c[0] - r) * t), round(g + (c[1] - g) * t), round(b + (c[2] - b) * t), old_a)

    def rect(self, x, y, w, h, c, a=255):
        for yy in range(y, y + h):
            for xx in range(x, x + w):
                self.put(xx, yy, c, a)

    def vgradient(self, x, y, w, h, top, bottom):
        for yy in range(h):
            t = yy / max(1, h - 1)
            c = tuple(round(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
            for xx in range(w):
                self.put(x + xx, y + yy, c)

    def frame(self, x, y, w, h, light, dark):
        """A bevel: light on top and left, dark on bottom and right (swap for a recess)."""
        for xx in range(x, x + w):
            self.put(xx, y, light)
            self.put(xx, y + h - 1, dark)
        for yy in range(y, y + h):
            self.put(x, yy, light)
            self.put(x + w - 1, yy, dark)

    def recess(self, x, y, w, h, fill):
        self.rect(x - 2, y - 2, w + 4, h + 4, (18, 24, 32))
        self.frame(x - 2, y - 2, w + 4, h + 4, (10, 14, 20), (120, 140, 160))
        self.rect(x, y, w, h, fill)

    def polygon(self, points, c):
        """Fills a polygon (even-odd rule, pixel centres)."""
        ys = [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(self.h, int(math.ceil(max(ys))) + 1)):
            yc = y + 0.5
            xs = []
            n = len(points)
            for i in range(n):
                (x1, y1), (x2, y2) = points[i], points[(i + 1) % n]
                if (y1 <= yc < y2) or (y2 <= yc < y1):
                    xs.append(x1 + (yc - y1) * (x2 - x1) / (y2 - y1))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(math.ceil(xs[i] - 0.5)), int(math.ceil(xs[i + 1] - 0.5))):
                    self.put(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def text(self, x, y, s, c, scale=1):
        for ch in s:
            glyph = FONT.get(ch.upper(), FONT["?"])
            for row, bits in enumerate(glyph):
                for col in range(5):
                    if bits & (0x10 >> col):
                        self.rect(x + col * scale, y + row * scale, scale, scale, c)
            x += 6 * scale

    def blit(self, other, x, y):
        for yy in range(other.h):
            for xx in range(other.w):
                self.put(x + xx, y + yy, other.px[yy][xx][:3])


def text_width(s, scale=1):
    return len(s) * 6 * scale - scale


# 5 x 7 pixel font, one row per entry, bit 4 = leftmost column.
FONT = {
    "A": [0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11], "B": [0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E],
    "C": [0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E], "D": [0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E],
    "E": [0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F], "F": [0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10],
    "G": [0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F], "H": [0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11],
    "I": [0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E], "K": [0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11],
    "L": [0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F], "M": [0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11],
    "N": [0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11], "O": [0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
    "P": [0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10], "Q": [0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D],
    "R": [0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11], "S": [0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E],
    "T": [0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04], "U": [0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E],
    "V": [0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04], "W": [0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A],
    "X": [0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11], "Y": [0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04],
    "5": [0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E], "+": [0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00],
    "-": [0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00], " ": [0] * 7, ".": [0, 0, 0, 0, 0, 0x0C, 0x0C],
    "?": [0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04],
    "J": [0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C], "Z": [0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F],
    "0": [0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E], "1": [0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E],
    "2": [0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F], ":": [0, 0x0C, 0x0C, 0, 0x0C, 0x0C, 0],
    ",": [0, 0, 0, 0, 0x0C, 0x04, 0x08], ";": [0, 0x0C, 0x0C, 0, 0x0C, 0x04, 0x08],
    ">": [0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08],
}

# ---------------------------------------------------------------------------------------------
# File writers


def write_bmp(path, canvas):
    """24-bit uncompressed Windows bitmap, bottom row first."""
    row = (canvas.w * 3 + 3) & ~3
    data = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        line = bytearray()
        for r, g, b, _ in canvas.px[y]:
            line += bytes((b, g, r))
        line += b"\0" * (row - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, canvas.w, canvas.h, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def write_tga(path, canvas):
    """Uncompressed 32-bit true-colour TGA with 8 alpha bits, bottom row first."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, canvas.w, canvas.h, 32, 8)
    data = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        for r, g, b, a in canvas.px[y]:
            data += bytes((b, g, r, a))
    with open(path, "wb") as f:
        f.write(header + data)


def write_ico(path, canvas):
    """One 32-bit image in an icon file (bitmap form, with an AND mask from the alpha)."""
    w, h = canvas.w, canvas.h
    xor = bytearray()
    for y in range(h - 1, -1, -1):
        for r, g, b, a in canvas.px[y]:
            xor += bytes((b, g, r, a))
    mask_row = ((w + 31) // 32) * 4
    mask = bytearray()
    for y in range(h - 1, -1, -1):
        bits = bytearray(mask_row)
        for x in range(w):
            if canvas.px[y][x][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", w % 256, h % 256, 0, 0, 1, 32, len(image), 22)
    with open(path, "wb") as f:
        f.write(directory + image)


def write_png(path, canvas):
    raw = bytearray()
    for row in canvas.px:
        raw.append(0)
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", canvas.w, canvas.h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_wav(path):
    """A short two-tone warning: 16-bit mono PCM at 22050 Hz."""
    rate = 22050
    frames = bytearray()
    for i in range(int(rate * 0.45)):
        t = i / rate
        freq = 880.0 if t < 0.2 else 660.0
        envelope = min(1.0, t / 0.01, (0.45 - t) / 0.03)
        sample = int(12000 * envelope * math.sin(2 * math.pi * freq * t))
        frames += struct.pack("<h", sample)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


# ---------------------------------------------------------------------------------------------
# The layout of the main window (client pixels): left, top, width, height.

BUTTONS = {
    # key: (control, picture base name, left, top, width, height, symbol)
    "Nor": ("norButton", "nor", 14, 222, 44, 20, "NOR"),
    "Vor": ("vorButton", "vor", 62, 222, 44, 20, "VOR"),
    "FastRewind": ("rewSButton", "FastBackward", 14, 184, 34, 30, "prev"),
    "Rewind": ("rewButton", "Backward", 50, 184, 34, 30, "rew"),
    "Play": ("playButton", "Play", 86, 184, 34, 30, "play"),
    "Pause": ("PauseButton", "Pause", 122, 184, 34, 30, "pause"),
    "Stop": ("stopButton", "Stop", 158, 184, 34, 30, "stop"),
    "Record": ("recButton", "Rec", 194, 184, 34, 30, "rec"),
    "Forward": ("forwButton", "Forward", 230, 184, 34, 30, "fwd"),
    "FastForward": ("forwEButton", "FastForward", 266, 184, 34, 30, "next"),
    "VolMinusButton": ("VolMinusButton", "VolMinus", 116, 222, 22, 20, "-"),
    "VolPlusButton": ("VolPlusButton", "VolPlus", 278, 222, 22, 20, "+"),
    "Del": ("delButton", "del", 14, 250, 44, 20, "DEL"),
    "File": ("fileButton", "File", 176, 12, 50, 20, "FILE"),
    "Edit": ("editButton", "Edit", 230, 12, 50, 20, "EDIT"),
    "Options": ("optionsButton", "Options", 284, 12, 64, 20, "OPTIONS"),
    "Help": ("helpButton", "Help", 352, 12, 50, 20, "HELP"),
    "Settings": ("moreButton", "More", 560, 12, 36, 20, "..."),
    "Off": ("exitButton", "Off", 602, 12, 26, 20, "X"),
    "Save": ("saveButton", "Save", 316, 74, 24, 22, "save"),
    "Print": ("printButton", "Print", 342, 74, 24, 22, "print"),
    "Send": ("sendButton", "Send", 368, 74, 24, 22, "send"),
    "Bold": ("boldButton", "SBold", 404, 74, 24, 22, "B"),
    "Italic": ("italicButton", "SItalic", 430, 74, 24, 22, "I"),
    "Underline": ("underlineButton", "SUnderline", 456, 74, 24, 22, "U"),
    "Left": ("leftButton", "JLeft", 492, 74, 24, 22, "jleft"),
    "Center": ("centerButton", "JCenter", 518, 74, 24, 22, "jcenter"),
    "Right": ("rightButton", "JRight", 544, 74, 24, 22, "jright"),
}

AREAS = {
    # key: (left, top, width, height); the definition writes left, top, height, width
    "VolumeIndicatorPos": (142, 228, 130, 8),
    "TickerTape": (14, 44, 614, 22),
    "MessageLabel": (214, 74, 86, 32),
    "CountLabel": (14, 74, 196, 32),
    "GraphicAnalyser": (14, 112, 286, 64),
    "GraphicAnalyserLine": (14, 143, 286, 2),
    "UserBMP": (14, 10, 150, 26),
    "FontNameCombo": (316, 102, 220, 22),
    "FontSizeCombo": (542, 102, 84, 22),
    "ClassEdit": (316, 130, 152, 20),
    "DateEdit": (474, 130, 152, 20),
    "SubjectEdit": (316, 154, 152, 20),
    "ProfessorEdit": (474, 154, 152, 20),
    "DigestRTF": (14, 278, 286, 168),
    "NotesRTF": (316, 180, 310, 266),
}

# The fixed outline of the main window: 641 x 461 with stepped corners.
OUTLINE = [(9, 0), (9, 1), (6, 1), (6, 2), (4, 2), (4, 3), (3, 3), (3, 4), (2, 4), (2, 6), (1, 6), (1, 9), (0, 9),
           (0, 451), (1, 451), (1, 454), (2, 454), (2, 456), (3, 456), (3, 457), (4, 457), (4, 458), (6, 458),
           (6, 459), (9, 459), (9, 460), (631, 460), (631, 459), (634, 459), (634, 458), (636, 458), (636, 457),
           (637, 457), (637, 456), (638, 456), (638, 454), (639, 454), (639, 451), (640, 451), (640, 8), (639, 8),
           (638, 6), (638, 6), (638, 4), (637, 4), (637, 3), (636, 3), (636, 2), (634, 2), (634, 1), (631, 1),
           (631, 0), (9, 0)]

FACE = (52, 64, 80)
FACE_ACTIVE = (70, 110, 150)
INK = (225, 232, 240)
INK_ACTIVE = (255, 230, 120)


def draw_symbol(c, symbol, ink):
    w, h = c.w, c.h
    cx, cy = w / 2.0, h / 2.0
    if symbol == "play":
        c.polygon([(cx - 5, cy - 7), (cx + 7, cy), (cx - 5, cy + 7)], ink)
    elif symbol == "pause":
        c.rect(int(cx - 6), int(cy - 7), 4, 14, ink)
        c.rect(int(cx + 2), int(cy - 7), 4, 14, ink)
    elif symbol == "stop":
        c.rect(int(cx - 6), int(cy - 6), 12, 12, ink)
    elif symbol == "rec":
        c.disc(cx, cy, 7, (230, 40, 40) if ink == INK else (255, 90, 90))
    elif symbol in ("rew", "fwd"):
        d = -1 if symbol == "rew" else 1
        for off in (-5, 3):
            x0 = cx + off * d if d > 0 else cx - off
            c.polygon([(x0 - 4 * d, cy - 6), (x0 + 4 * d, cy), (x0 - 4 * d, cy + 6)], ink)
    elif symbol in ("prev", "next"):
        d = -1 if symbol == "prev" else 1
        c.polygon([(cx - 5 * d, cy - 6), (cx + 4 * d, cy), (cx - 5 * d, cy + 6)], ink)
        bar = int(cx + 5 * d) if d > 0 else int(cx - 7)
        c.rect(bar, int(cy - 6), 2, 12, ink)
    elif symbol == "save":
        c.rect(6, 4, 12, 14, ink)
        c.rect(8, 5, 8, 4, FACE)
        c.rect(9, 12, 6, 5, FACE)
    elif symbol == "print":
        c.rect(8, 4, 8, 5, ink)
        c.rect(5, 9, 14, 6, ink)
        c.rect(8, 15, 8, 4, ink)
    elif symbol == "send":
        c.polygon([(4, 6), (20, 11), (4, 16), (7, 11)], ink)
    elif symbol in ("jleft", "jcenter", "jright"):
        for i, width in enumerate((14, 10, 14, 8)):
            x = 5 if symbol == "jleft" else (19 - width if symbol == "jright" else 12 - width // 2)
            c.rect(x, 5 + i * 4, width, 2, ink)
    else:
        scale = 2 if len(symbol) == 1 and symbol not in "+-" else 1
        if symbol in "+-":
            scale = 2
        tw = text_width(symbol, scale)
        c.text(int((w - tw) / 2), int((h - 7 * scale) / 2), symbol, ink, scale)
        if symbol == "U":
            c.rect(int((w - tw) / 2), int((h + 7 * scale) / 2) + 1, tw, 1, ink)


def button(w, h, symbol, active):
    c = Canvas(w, h, FACE_ACTIVE if active else FACE)
    c.vgradient(1, 1, w - 2, h - 2, (84, 100, 122) if not active else (96, 150, 200),
                (40, 50, 64) if not active else (54, 90, 130))
    if active:
        c.frame(0, 0, w, h, (20, 30, 40), (150, 190, 230))
    else:
        c.frame(0, 0, w, h, (130, 150, 175), (16, 20, 28))
    draw_symbol(c, symbol, INK_ACTIVE if active else INK)
    return c


def background_plate():
    c = Canvas(641, 461, (30, 38, 48))
    c.vgradient(0, 0, 641, 461, (66, 80, 100), (28, 34, 44))
    # Outline edge: a light rim just inside the shape.
    c.frame(1, 1, 639, 459, (110, 128, 150), (14, 18, 24))
    return c


def outside_outline(c):
    """Everything outside the outline in the colour of the bottom-left corner."""
    outside = c.px[460][0][:3]
    inside = Canvas(641, 461, (0, 0, 0), 0)
    inside.polygon(OUTLINE, (255, 255, 255))
    for y in range(461):
        for x in range(641):
            if inside.px[y][x][3] == 0:
                c.px[y][x] = outside + (255,)
    return c


def background():
    c = background_plate()
    # Title bar strip.
    c.vgradient(8, 6, 625, 32, (80, 98, 124), (48, 60, 76))
    c.frame(8, 6, 625, 32, (120, 140, 165), (20, 26, 34))
    c.text(420, 18, "LECTURE RECORDER", (150, 170, 195))
    # Panels under the controls that do not paint their whole area.
    for key in ("TickerTape", "MessageLabel", "CountLabel", "GraphicAnalyser", "VolumeIndicatorPos", "DigestRTF",
                "NotesRTF", "FontNameCombo", "FontSizeCombo", "ClassEdit", "DateEdit", "SubjectEdit",
                "ProfessorEdit"):
        x, y, w, h = AREAS[key]
        c.recess(x, y, w, h, (12, 18, 24))
    # Group frames.
    c.frame(8, 68, 298, 382, (20, 26, 34), (100, 118, 140))
    c.frame(310, 68, 322, 382, (20, 26, 34), (100, 118, 140))
    c.text(112, 254, "VOLUME", (150, 170, 195))
    return outside_outline(c)


# The start-up information box: the main window's size and outline, a short introduction, the
# text of the check box that sits at (26, 418) and room for the OK button at (556, 414).
INFO_LINES = [
    ("WELCOME TO QUORVEL, THE LECTURE RECORDER.", (255, 230, 120)),
    ("", None),
    ("RECORD:   PRESS THE RED BUTTON. STOP FILES", INK),
    ("          THE RECORDING AS A NEW SECTION.", INK),
    ("PLAY:     PRESS PLAY. THE ARROW BUTTONS SEEK;", INK),
    ("          HOLD THEM DOWN TO WIND ON.", INK),
    ("NOTES:    TYPE INTO THE FIELDS ON THE RIGHT", INK),
    ("          WHILE YOU RECORD OR LISTEN.", INK),
    ("SECTIONS: RIGHT-CLICK THE TICKER TO NAME,", INK),
    ("          FIND OR DELETE A SECTION.", INK),
    ("KEYS:     F12 LISTS EVERY SHORTCUT,", INK),
    ("          F1 OPENS THE HELP.", INK),
    ("", None),
    ("SEE THIS AGAIN: HELP > SHOW STARTUP DIALOG", (150, 170, 195)),
]


def info_box():
    c = background_plate()
    c.vgradient(8, 6, 625, 50, (80, 98, 124), (48, 60, 76))
    c.frame(8, 6, 625, 50, (120, 140, 165), (20, 26, 34))
    c.disc(40, 31, 14, (230, 60, 60))
    c.disc(40, 31, 6, (255, 210, 210))
    c.text(66, 17, "QUORVEL", (240, 240, 255), 4)
    c.text(66 + text_width("QUORVEL", 4) + 24, 32, "LECTURE RECORDER", (150, 170, 195), 2)
    c.recess(22, 72, 597, 326, (12, 18, 24))
    y = 86
    for line, colour in INFO_LINES:
        if line:
            c.text(36, y, line, colour, 2)
        y += 22
    c.text(48, 420, "DO NOT SHOW THIS AT START", INK, 2)
    return outside_outline(c)


def logo():
    c = Canvas(150, 26)
    c.vgradient(0, 0, 150, 26, (40, 90, 140), (16, 40, 70))
    c.frame(0, 0, 150, 26, (110, 160, 210), (10, 20, 40))
    c.disc(14, 13, 7, (230, 60, 60))
    c.disc(14, 13, 3, (255, 210, 210))
    c.text(28, 6, "QUORVEL", (240, 240, 255), 2)
    return c


def editor():
    body = Canvas(420, 120, (0, 0, 0), 0)
    # Rounded body with a soft translucent edge.
    for y in range(120):
        for x in range(420):
            dx = max(0, 10 - x, x - 409)
            dy = max(0, 10 - y, y - 109)
            d = math.hypot(dx, dy)
            if d <= 10:
                t = y / 119.0
                colour = (round(70 - 36 * t), round(84 - 44 * t), round(104 - 52 * t))
                alpha = 255 if d <= 9 else round(255 * (10 - d))
                body.px[y][x] = colour + (alpha,)
    c = body
    for _, x, y, w, h, s in EDITOR_BUTTONS:
        inset = 4 if y == 0 else 1  # the five-second steps sit in the rounded top edge
        b = button(w - 2, h - inset - 1, s, False)
        for yy in range(b.h):
            for xx in range(b.w):
                c.px[y + inset + yy][x + 1 + xx] = b.px[yy][xx][:3] + (255,)
    # Position field, ruler and bar area.
    for yy in range(44, 70):
        for xx in range(17, 115):
            c.px[yy][xx] = (154, 231, 255, 255) if 46 <= yy < 68 and 19 <= xx < 113 else (20, 26, 34, 255)
    for yy in range(87, 114):
        for xx in range(14, 406):
            c.px[yy][xx] = (16, 22, 30, 255)
    c.blit(editor_bar(False), 16, 101)
    return c


# The editor's buttons: picture name, place and caption. The five-second steps sit in the rounded
# top edge, so their face starts four rows down.
EDITOR_BUTTONS = [("5sMinus", 8, 0, 56, 32, "-5"), ("5sPlus", 64, 0, 56, 32, "+5"),
                  ("Play", 125, 8, 40, 28, "play"), ("Stop", 165, 8, 40, 28, "stop"),
                  ("Rewind", 205, 8, 40, 28, "rew"), ("Forward", 245, 8, 40, 28, "fwd"),
                  ("MarkBegin", 125, 41, 60, 28, "IN"), ("MarkEnd", 185, 41, 60, 28, "OUT"),
                  ("Cut", 245, 41, 60, 28, "CUT"), ("Undo", 305, 41, 60, 28, "UNDO"), ("OK", 365, 41, 47, 28, "OK")]


def editor_bar(selected):
    """The bar under the ruler, 386 x 11: grey where nothing is selected, red where it is."""
    c = Canvas(386, 11)
    if selected:
        c.vgradient(0, 0, 386, 11, (236, 92, 80), (150, 24, 22))
        c.rect(0, 0, 386, 1, (255, 150, 140))
    else:
        c.vgradient(0, 0, 386, 11, (150, 156, 164), (86, 92, 100))
        c.rect(0, 0, 386, 1, (190, 196, 204))
    c.rect(0, 10, 386, 1, (40, 44, 50))
    return c


def editor_button_look(skin, x, y, w, h, symbol, pressed):
    """A button's picture cut from the editor's skin: pressed, its face drawn one pixel down and
    to the right, darker and sunk; otherwise (OK under the mouse) its face lit up. The alpha is
    the skin's, so the rounded edge stays clear."""
    inset = 4 if y == 0 else 1
    c = Canvas(w, h)
    for yy in range(h):
        for xx in range(w):
            c.px[yy][xx] = skin.px[y + yy][x + xx]
    bw, bh = w - 2, h - inset - 1
    if pressed:
        face = button(bw, bh, symbol, False)
        for yy in range(bh):
            for xx in range(bw):
                r, g, b, _ = face.px[max(0, yy - 1)][max(0, xx - 1)]
                alpha = c.px[inset + yy][1 + xx][3]
                c.px[inset + yy][1 + xx] = (r * 7 // 10, g * 7 // 10, b * 7 // 10, alpha)
        for xx in range(bw):
            c.put(1 + xx, inset, (12, 16, 22), c.px[inset][1 + xx][3])
            c.put(1 + xx, inset + bh - 1, (110, 128, 150), c.px[inset + bh - 1][1 + xx][3])
        for yy in range(bh):
            c.put(1, inset + yy, (12, 16, 22), c.px[inset + yy][1][3])
            c.put(bw, inset + yy, (110, 128, 150), c.px[inset + yy][bw][3])
    else:
        face = button(bw, bh, symbol, True)
        for yy in range(bh):
            for xx in range(bw):
                c.px[inset + yy][1 + xx] = face.px[yy][xx][:3] + (c.px[inset + yy][1 + xx][3],)
    return c


def icon(kind):
    c = Canvas(32, 32, (0, 0, 0), 0)
    faces = {"idle1": (60, 110, 170), "idle4": (90, 100, 110), "idle5": (60, 110, 170), "idle7": (90, 100, 110),
             "idle8": (60, 110, 170), "play": (40, 150, 70), "pause": (190, 150, 40), "record": (190, 50, 50),
             "kivdoc": (230, 235, 240)}
    if kind == "kivdoc":
        c.polygon([(6, 2), (20, 2), (26, 8), (26, 30), (6, 30)], (230, 235, 240))
        c.polygon([(20, 2), (26, 8), (20, 8)], (170, 180, 190))
        c.disc(16, 19, 6, (200, 50, 50))
        c.disc(16, 19, 2.5, (255, 220, 220))
        return c
    c.disc(16, 16, 14.5, faces[kind])
    ink = (250, 250, 250)
    if kind == "play":
        c.polygon([(12, 9), (23, 16), (12, 23)], ink)
    elif kind == "pause":
        c.rect(11, 9, 4, 14, ink)
        c.rect(18, 9, 4, 14, ink)
    elif kind == "record":
        c.disc(16, 16, 6, ink)
    else:
        # A microphone; the inactive set is grey, the variants differ in the stand.
        c.rect(13, 7, 6, 11, ink)
        c.disc(16, 7.5, 3, ink)
        c.disc(16, 17.5, 3, ink)
        c.rect(15, 21, 2, 4, ink)
        c.rect(11 if kind in ("idle1", "idle4") else 12, 25, 10 if kind in ("idle1", "idle4") else 8, 2, ink)
    return c


# ---------------------------------------------------------------------------------------------
# The skin definition


def skin_definition():
    def bounds(key, extra=None):
        x, y, w, h = AREAS[key]
        items = [x, y, h, w] + ([extra] if extra else [])
        return ", ".join(str(i) for i in items)

    lines = ["; Quorvel Default skin. Positions are client pixels of the main window.",
             "; position: left, top  -  bounds: left, top, height, width",
             "; colours: RRGGBB  -  ticker text colours: BBGGRR",
             "; fonts: name, size, Bold or Normal, font file in the skin folder or off",
             "[Default]"]
    order = ["Nor", "Vor"]
    lines += ["%s=%d, %d" % (k, BUTTONS[k][2], BUTTONS[k][3]) for k in order]
    lines += ["VolumeIndicatorPos=" + bounds("VolumeIndicatorPos"),
              "VolumeIndicatorBGColor=1A222C", "VolumeIndicatorFGColor=40C0FF"]
    for k in ("Pause", "Play", "Record", "Stop", "Settings", "FastRewind", "Rewind", "Forward", "FastForward", "Off"):
        lines.append("%s=%d, %d" % (k, BUTTONS[k][2], BUTTONS[k][3]))
    lines += ["TickerTapeL=" + bounds("TickerTape"), "TickerTapeS=" + bounds("TickerTape"),
              "TickerTapeColor=0C1218",
              "TickerTapeTextColor1=80FF80", "TickerTapeTextColor2=00FFFF",
              "TickerTapeTextColor3=FFE080", "TickerTapeTextColor4=40A0FF",
              "TickerTapeFont=\"DejaVu Sans\", 10, Bold, off",
              "MessageLabelL=" + bounds("MessageLabel"), "MessageLabelS=" + bounds("MessageLabel"),
              "MessageLabelColor=FFD060", "MessageLabelFont=\"DejaVu Sans\", 12, Bold, off",
              "CountLabelL=" + bounds("CountLabel"), "CountLabelS=" + bounds("CountLabel"),
              "CountLabelColor=60FF90", "CountLabelFont=\"DejaVu Sans Mono\", 16, Bold, off",
              "UserBMP=" + bounds("UserBMP", "on"),
              "GraphicAnalyserL=" + bounds("GraphicAnalyser", "on"),
              "GraphicAnalyserS=" + bounds("GraphicAnalyser", "on"),
              "GraphicAnalyserPlFGColor=40FF80", "GraphicAnalyserRecFGColor=FF5050",
              "GraphicAnalyserBGColor=0A1418",
              "GraphicAnalyserLineL=" + bounds("GraphicAnalyserLine", "on"),
              "GraphicAnalyserLineS=" + bounds("GraphicAnalyserLine", "on")]
    for k in ("VolPlusButton", "VolMinusButton", "Del", "File", "Edit", "Options", "Help", "Save", "Print", "Send",
              "Bold", "Italic", "Underline", "Left", "Center", "Right"):
        lines.append("%s=%d, %d" % (k, BUTTONS[k][2], BUTTONS[k][3]))
    for k in ("FontNameCombo", "FontSizeCombo", "ClassEdit", "DateEdit", "SubjectEdit", "ProfessorEdit",
              "DigestRTF", "NotesRTF"):
        lines.append(k + "=" + bounds(k))
    return "\r\n".join(lines) + "\r\n"


def main():
    os.makedirs(SKIN, exist_ok=True)
    for key, (control, base, x, y, w, h, symbol) in BUTTONS.items():
        write_bmp(os.path.join(SKIN, base + "M.bmp"), button(w, h, symbol, False))
        write_bmp(os.path.join(SKIN, base + "A.bmp"), button(w, h, symbol, True))
    write_bmp(os.path.join(SKIN, "InfoOKM.bmp"), button(60, 24, "OK", False))
    write_bmp(os.path.join(SKIN, "InfoOKA.bmp"), button(60, 24, "OK", True))
    write_bmp(os.path.join(SKIN, "InfoRec.bmp"), info_box())
    write_bmp(os.path.join(SKIN, "Logo.bmp"), logo())
    write_bmp(os.path.join(SKIN, "KIVA.bmp"), background())
    skin = editor()
    write_tga(os.path.join(SKIN, "Editor.tga"), skin)
    for name, x, y, w, h, symbol in EDITOR_BUTTONS:
        look = "Over" if name == "OK" else "Down"
        write_png(os.path.join(SKIN, "Editor" + name + look + ".png"),
                  editor_button_look(skin, x, y, w, h, symbol, name != "OK"))
    write_png(os.path.join(SKIN, "EditorBar.png"), editor_bar(False))
    write_png(os.path.join(SKIN, "EditorBarSelected.png"), editor_bar(True))
    with open(os.path.join(ROOT, "Skin", "Default.set"), "w", newline="") as f:
        f.write(skin_definition())
    for kind in ("idle1", "idle4", "idle5", "idle7", "idle8", "play", "pause", "record", "kivdoc"):
        write_ico(os.path.join(ROOT, kind + ".ico"), icon(kind))
    write_png(os.path.join(ROOT, "kivdoc.png"), icon("kivdoc"))
    write_wav(os.path.join(ROOT, "limit.wav"))


if __name__ == "__main__":
    main()
