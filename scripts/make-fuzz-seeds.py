#!/usr/bin/env python3
"""Writes the small seed inputs of the fuzz entries into tests/fixtures/fuzz/<Name>/, one folder
per entry (<Name>FuzzEntry.cpp). Each seed is a valid or nearly valid input that leads the fuzzer
into the parser's main paths; a few hold inputs that once crashed the program. The audio seeds
cover every codec setting and container the program meets (mono and stereo, 8 to 48 kHz, low and
high quality, chained and multiplexed Ogg, the WAV encodings, MP3) and are made with sox, oggenc
and lame. Inputs that crash a part of the program not yet mended are kept apart, in
tests/fixtures/fuzz-crashes/<Name>/, until it is. Run it from anywhere after changing it:

    python3 scripts/make-fuzz-seeds.py
"""
import os
import struct
import subprocess
import tempfile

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


# ---- PCM working cassettes (section editing) ---------------------------------------------------

def section_seeds():
    samples = bytes((i * 37) & 0x7F for i in range(400))
    word = header(pcm_word(2, 16, 44100))
    write("SectionEdit", "four.cas", samples + word + entry(1, 0, 100) + entry(2, 100, 200, "1%a|2%b|1%Named")
          + entry(3, 200, 300) + entry(4, 300, 400))
    write("SectionEdit", "deleted.cas", samples + word + entry(DELETED, 0, 100) + entry(1, 100, 250)
          + entry(DELETED, 250, 250) + entry(2, 250, 400))
    write("SectionEdit", "damaged.cas", samples + word + entry(1, 300, 100) + entry(2, 0, 9999) + entry(0, 50, 60)
          + entry(3, 200, 200))
    write("SectionEdit", "empty.cas", word)


def pcm_cut_seeds():
    """Two bytes (the ends of the range in 240ths of the cassette's size), then the cassette."""
    samples = bytes((i * 37) & 0x7F for i in range(400))
    word = header(pcm_word(2, 16, 44100))
    four = samples + word + entry(1, 0, 100) + entry(2, 100, 200, "1%a|2%b|1%Named") + entry(3, 200, 300) \
        + entry(4, 300, 400)
    write("PcmCut", "middle.bin", bytes([20, 60]) + four)
    write("PcmCut", "whole-audio.bin", bytes([0, 99]) + four)
    write("PcmCut", "deleted.bin", bytes([10, 90]) + samples + word + entry(DELETED, 0, 100) + entry(1, 100, 400))
    write("PcmCut", "reversed.bin", bytes([60, 20]) + four)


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


# ---- audio made by the encoders ------------------------------------------------------------------

TOOLS = tempfile.mkdtemp(prefix="quorvel-seeds-")


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def sox_tone(rate, channels, seconds, *options, name=None):
    """A 440 Hz tone at half scale, written by sox with the given encoding options."""
    path = os.path.join(TOOLS, name or "tone-%d-%d-%s.wav" % (rate, channels, "-".join(options) or "s16"))
    if not options:
        options = ("-b", "16", "-e", "signed-integer")
    # -R and -D: the same bytes on every run (a fixed seed, no dither).
    run("sox", "-R", "-D", "-n", "-r", str(rate), "-c", str(channels), *options, path, "synth", str(seconds), "sine", "440",
        "vol", "0.5")
    return path


def oggenc(rate, channels, seconds, quality, serial):
    target = os.path.join(TOOLS, "enc-%d-%d-%s.ogg" % (rate, channels, quality))
    run("oggenc", "-Q", "-q", str(quality), "-s", str(serial), "-o", target, sox_tone(rate, channels, seconds))
    return read(target)


def lame(rate, channels, seconds, *options):
    target = os.path.join(TOOLS, "enc-%d-%d.mp3" % (rate, channels))
    run("lame", "--quiet", *options, sox_tone(rate, channels, seconds), target)
    return read(target)


def ogg_pages(data):
    pages, at = [], 0
    while at + 27 <= len(data) and data[at:at + 4] == b"OggS":
        segments = data[at + 26]
        length = 27 + segments + sum(data[at + 27:at + 27 + segments])
        pages.append(data[at:at + length])
        at += length
    return pages


def multiplex(first, second):
    """Two streams carried at once: both first pages, then the others in turns."""
    a, b = ogg_pages(first), ogg_pages(second)
    out = a[0] + b[0]
    for i in range(1, max(len(a), len(b))):
        out += (a[i] if i < len(a) else b"") + (b[i] if i < len(b) else b"")
    return out


_ogg = {}


def ogg_set():
    """Ogg Vorbis files of every rate the program records at, mono and stereo, lowest and highest
    quality, a chained file (two links of different formats) and a multiplexed one."""
    if not _ogg:
        _ogg["mono8000-q-1.ogg"] = oggenc(8000, 1, 0.3, -1, 101)
        _ogg["mono11025-q0.ogg"] = oggenc(11025, 1, 0.2, 0, 102)
        _ogg["stereo16000-q3.ogg"] = oggenc(16000, 2, 0.15, 3, 103)
        _ogg["mono22050-q5.ogg"] = oggenc(22050, 1, 0.1, 5, 104)
        _ogg["stereo32000-q6.ogg"] = oggenc(32000, 2, 0.08, 6, 105)
        _ogg["stereo44100-q4.ogg"] = oggenc(44100, 2, 0.08, 4, 106)
        _ogg["stereo48000-q10.ogg"] = oggenc(48000, 2, 0.08, 10, 107)
        _ogg["chained-mono8000-stereo44100.ogg"] = _ogg["mono8000-q-1.ogg"] + _ogg["stereo44100-q4.ogg"]
        _ogg["multiplexed-mono11025-stereo16000.ogg"] = multiplex(_ogg["mono11025-q0.ogg"], _ogg["stereo16000-q3.ogg"])
    return _ogg


_wav = {}


def wav_set():
    """WAV files of every encoding the codec layer reads."""
    if not _wav:
        cases = {
            "pcm8-mono8000.wav": (8000, 1, 0.05, "-b", "8", "-e", "unsigned-integer"),
            "pcm16-mono11025.wav": (11025, 1, 0.05),
            "pcm16-stereo22050.wav": (22050, 2, 0.03),
            "pcm16-stereo48000.wav": (48000, 2, 0.02),
            "pcm24-stereo44100.wav": (44100, 2, 0.02, "-b", "24", "-e", "signed-integer"),
            "pcm32-mono16000.wav": (16000, 1, 0.02, "-b", "32", "-e", "signed-integer"),
            "float32-mono32000.wav": (32000, 1, 0.02, "-e", "floating-point", "-b", "32"),
            "float64-stereo8000.wav": (8000, 2, 0.03, "-e", "floating-point", "-b", "64"),
            "extensible-3ch16000.wav": (16000, 3, 0.02, "-b", "16", "-e", "signed-integer"),
            "gsm-mono8000.wav": (8000, 1, 0.2, "-e", "gsm-full-rate"),
            "ima-adpcm-mono11025.wav": (11025, 1, 0.1, "-e", "ima-adpcm"),
            "ima-adpcm-stereo22050.wav": (22050, 2, 0.05, "-e", "ima-adpcm"),
            "ms-adpcm-stereo22050.wav": (22050, 2, 0.05, "-e", "ms-adpcm"),
            "ms-adpcm-mono44100.wav": (44100, 1, 0.03, "-e", "ms-adpcm"),
            "alaw-mono8000.wav": (8000, 1, 0.05, "-e", "a-law"),
            "ulaw-stereo8000.wav": (8000, 2, 0.05, "-e", "u-law"),
        }
        for name, (rate, channels, seconds, *options) in cases.items():
            _wav[name] = read(sox_tone(rate, channels, seconds, *options, name=name))
    return _wav


_mp3 = {}


def mp3_set():
    """MP3 files: MPEG-2.5 mono at 8 kHz, MPEG-2 at 22050 Hz, MPEG-1 stereo, VBR with its Xing
    header and ID3 tags of both versions."""
    if not _mp3:
        _mp3["mono8000-8k.mp3"] = lame(8000, 1, 0.3, "-b", "8")
        _mp3["mono22050-32k.mp3"] = lame(22050, 1, 0.2, "-b", "32")
        _mp3["stereo44100-128k.mp3"] = lame(44100, 2, 0.08, "-b", "128")
        _mp3["stereo48000-vbr-tags.mp3"] = lame(48000, 2, 0.1, "-V", "6", "--add-id3v2", "--tt", "Lecture",
                                                "--ta", "Dr. Who")
    return _mp3


def audio_seeds():
    for entry in ("Ogg", "OggPlay", "ImportOggStream"):
        for name, data in ogg_set().items():
            write(entry, name, data)
    for name, data in wav_set().items():
        write("Wav", name, data)
    for name, data in mp3_set().items():
        write("Mp3", name, data)
    # The import takes every kind; one of each rate and encoding family is enough.
    for name in ("mono8000-q-1.ogg", "stereo48000-q10.ogg", "chained-mono8000-stereo44100.ogg",
                 "multiplexed-mono11025-stereo16000.ogg"):
        write("Import", name, ogg_set()[name])
    for name in ("pcm8-mono8000.wav", "pcm16-stereo48000.wav", "pcm24-stereo44100.wav", "float32-mono32000.wav",
                 "extensible-3ch16000.wav", "gsm-mono8000.wav", "ima-adpcm-stereo22050.wav",
                 "ms-adpcm-mono44100.wav", "alaw-mono8000.wav", "ulaw-stereo8000.wav"):
        write("Import", name, wav_set()[name])
    for name in ("mono8000-8k.mp3", "stereo44100-128k.mp3"):
        write("Import", name, mp3_set()[name])


def damaged_ogg_seeds():
    """A stream of several audio pages damaged in the middle: a page whose checksum no longer fits,
    and bytes that are no page written into a page. The decode reads around such damage."""
    noise = os.path.join(TOOLS, "noise-16000-2.wav")
    run("sox", "-R", "-D", "-n", "-r", "16000", "-c", "2", "-b", "16", "-e", "signed-integer", noise, "synth", "2",
        "whitenoise", "vol", "0.5")
    target = os.path.join(TOOLS, "noise-16000-2.ogg")
    run("oggenc", "-Q", "-q", "3", "-s", "108", "-o", target, noise)
    pages = ogg_pages(read(target))
    middle = 2 + (len(pages) - 2) // 2  # the middle audio page (the first two hold the headers)
    flipped = bytearray(pages[middle])
    flipped[len(flipped) // 2] ^= 0x5A
    junk = pages[middle][:len(pages[middle]) // 2] + b"J" * 300 + pages[middle][len(pages[middle]) // 2:]
    for entry in ("Ogg", "OggPlay"):
        write(entry, "damaged-page-stereo16000-q3.ogg", b"".join(pages[:middle]) + bytes(flipped) + b"".join(pages[middle + 1:]))
        write(entry, "junk-in-page-stereo16000-q3.ogg", b"".join(pages[:middle]) + junk + b"".join(pages[middle + 1:]))


# ---- lecture files with real audio -----------------------------------------------------------------

def real_lecture_seeds():
    a, b = ogg_set()["mono8000-q-1.ogg"], ogg_set()["mono8000-q-1.ogg"]
    footer = header(ogg_word(0, 8000)) + entry(1, 0, len(a)) + entry(2, len(a), len(a) + len(b))
    write("LectureFile", "ogg-real-streams.kiv", lecture(a + b + footer, STRINGS, DIGEST, b""))
    pcm = wav_set()["pcm16-stereo48000.wav"][44:]
    write("LectureFile", "pcm16-stereo48000.kiv",
          lecture(pcm + header(pcm_word(2, 16, 48000)) + entry(1, 0, len(pcm) // 2) + entry(2, len(pcm) // 2, len(pcm)),
                  STRINGS))
    pcm8 = wav_set()["pcm8-mono8000.wav"][44:]
    write("LectureFile", "pcm8-mono8000.kiv", lecture(pcm8 + header(pcm_word(1, 8, 8000)) + entry(1, 0, len(pcm8))))


# ---- parts of a multi-file input (tests/FuzzParts.h) ----------------------------------------------

PART = b"\n--part--\n"


def parts(*files):
    return PART.join(files)


# ---- recording journal and recovery ------------------------------------------------------------

JOURNAL_MAGIC = 0x4C4E4A51


def journal(kind, start, cassette_size, recorded, moved, section, directory):
    return struct.pack("<IIIIqqqqII", JOURNAL_MAGIC, 1, kind, len(directory), start, cassette_size, recorded, moved,
                       section, 0) + directory


def recording_journal_seeds():
    # The entry splits its input at data[0] * size / 256: the journal, then the cassette. Silence
    # between the recorded audio and the directory brings the split to the journal's end.
    def split_input(journal_bytes, audio, directory):
        for pad in range(0, 4096):
            data = journal_bytes + audio + bytes(pad) + directory
            if data[0] * len(data) // 256 == len(journal_bytes):
                return data
        raise ValueError("no split")
    audio = bytes((i * 37) & 0x7F for i in range(200))
    directory = header(pcm_word(2, 16, 44100)) + entry(1, 0, 100)
    write("RecordingJournal", "recording.bin",
          split_input(journal(0, 100, 100 + len(directory), 100, 0, 2, directory), audio, directory))
    write("RecordingJournal", "insert.bin",
          split_input(journal(1, 40, 100 + len(directory), 60, 0, 1, directory), audio[:100], directory))
    write("RecordingJournal", "splicing.bin",
          split_input(journal(2, 40, 100 + len(directory), 60, 20, 1, directory), audio, directory))


def recovery_ogg_seeds():
    a = ogg_set()["mono8000-q-1.ogg"]
    b = ogg_set()["stereo16000-q3.ogg"]
    word = ogg_word(3, 8000)
    footer1 = header(word) + entry(1, 0, len(a))
    cut = b[:len(b) * 2 // 3]  # a recording that stopped in the middle of a page
    write("RecoveryOgg", "recording-running.bin",
          parts(journal(0, 0, 0, len(cut), 0, 2, footer1), footer1, a, cut, b""))
    write("RecoveryOgg", "footer-gone.bin", parts(b"", b"", a, b, b""))
    write("RecoveryOgg", "insert-running.bin",
          parts(journal(1, 1000, len(a), len(cut), 0, 1, footer1), footer1, a, b"", cut))
    write("RecoveryOgg", "insert-spliced.bin",
          parts(journal(1, 1000, len(a) + 7, len(cut), 0, 1, footer1), footer1, a, b"", cut))
    write("RecoveryOgg", "footer-damaged.bin",
          parts(journal(0, 0, 0, 0, 0, 2, footer1), footer1[:60], a, a[:5000], b""))
    write("RecoveryOgg", "insert-only.bin", parts(b"", header(word), b"", b"", a))


# ---- the audio editor's cut journal ------------------------------------------------------------

EDIT_MAGIC = b"QVEDCUT1"


def edit_journal(kind, start_from, to, count, moved, new_size, directory_offset, copy_at, copy_length, directory,
                 stash_moved=-1, stash=b""):
    head = EDIT_MAGIC + struct.pack("<IIqqqqqqqqIIqII", kind, 0, start_from, to, count, moved, new_size,
                                    directory_offset, copy_at, copy_length, len(directory), 0, stash_moved,
                                    len(stash), 0)
    assert len(head) == 104
    return head + directory + stash


def edit_journal_seeds():
    audio = bytes((i * 37) & 0x7F for i in range(4000))
    before = header(pcm_word(2, 16, 44100)) + entry(1, 0, 2000) + entry(2, 2000, 4000)
    after = header(pcm_word(2, 16, 44100)) + entry(1, 0, 1000) + entry(2, 1000, 3000)
    # A cut of [1000, 2000) broken off after 512 bytes were moved down, and one at its start whose
    # first chunk overlaps its target (kept in the journal's stash).
    write("EditJournal", "cut-moving.bin",
          parts(edit_journal(1, 2000, 1000, 2000, 512, 3000 + len(after), 3000, 0, 0, after), audio + before, b""))
    write("EditJournal", "cut-stashed.bin",
          parts(edit_journal(1, 2000, 1000, 2000, 0, 3000 + len(after), 3000, 0, 0, after, 0, audio[2000:4000]),
                audio + before, b""))
    # Its undo broken off: the tail moves up again and the removed bytes go back from the undo file.
    write("EditJournal", "undo-moving.bin",
          parts(edit_journal(2, 1000, 2000, 2000, 700, 4000 + len(before), 4000, 1000, 1000, before),
                audio[:3000] + after, audio[1000:2000]))
    write("EditJournal", "undo-file-missing.bin",
          parts(edit_journal(2, 1000, 2000, 2000, 0, 4000 + len(before), 4000, 1000, 1000, before),
                audio[:3000] + after, b""))
    write("EditJournal", "cut-finished.bin",
          parts(edit_journal(1, 2000, 1000, 2000, 2000, 3000 + len(after), 3000, 0, 0, after), audio[:3000] + after,
                b""))


# ---- the settings file -----------------------------------------------------------------------

def settings_seeds():
    seeds = {
        "settings.reg": b'Quorvel settings 1\n\n[Software]\n\n[Software\\Morvanta]\n\n'
                        b'[Software\\Morvanta\\Quorvel\\4.5]\n"MicSense"="4"\n"CurrentFolder"="/tmp/a \\"b\\"\\\\c\\nd/"\n'
                        b'""="default"\n"NoTray"="YES"\n\n[Software\\Morvanta\\Quorvel\\4.5\\Recent]\n'
                        b'"File1"="/home/u/Physics.kiv"\n',
        "damaged.reg": b'Quorvel settings 1\n\n[Software\\Morvanta\\Quorvel\\4.5]\n"MicSense"="4"\n'
                       b'garbage \x01\xff line\n"Half="open\n[unclosed\n"Orphan"="x"\n[Software]\n"NoTray"="YES"\n',
        "crlf.reg": b'Quorvel settings 1\r\n\r\n[Software\\Morvanta\\Quorvel\\4.5]\r\n"MicSense"="4"\r\n',
        "header-only.reg": b"Quorvel settings 1\n",
        "not-settings.reg": b"REGEDIT4\n\n[HKEY_CURRENT_USER\\Software]\n\"x\"=\"y\"\n",
        "odd-keys.reg": b'Quorvel settings 1\n[\\\\Software//Morvanta\\\\]\n"\\\\"="\\"\\r\\n"\n[]\n[x]\n"a"="b"extra\n'
                        b'"\xc3\xa9t\xc3\xa9"="\xe2\x82\xac"\n',
    }
    for name, data in seeds.items():
        write("Settings", name, data)


# ---- the lines of the single-instance hand-over ---------------------------------------------------

def hand_over_seeds():
    seeds = {
        "open-file.txt": b"1 /home/u/Lectures/Physics 3.kiv\n2\n",
        "several.txt": b"7\n-3 negative\n 4 leading blank\n5 \n12345678901234 too big\nabc\n6 last",
        "crlf.txt": b"1 /tmp/a.kiv\r\n2\r\n",
        "long-line.txt": b"1 " + b"x" * 9000 + b"\n3 after the long line\n",
        "exact-limit.txt": b"1 " + b"y" * 8190 + b"\n2 " + b"z" * 8191 + b"\n4 end\n",
    }
    for name, data in seeds.items():
        write("HandOver", name, data)


# ---- self-playing files ----------------------------------------------------------------------

def elf64(image_end):
    """A 64-bit ELF header with one loaded segment up to image_end and no sections."""
    head = b"\x7fELF" + bytes([2, 1, 1]) + bytes(9) + struct.pack("<HHIQQQIHHHHHH", 2, 62, 1, 0x400000, 64, 0, 0,
                                                                   64, 56, 1, 64, 0, 0)
    segment = struct.pack("<IIQQQQQQ", 1, 5, 0, 0x400000, 0x400000, image_end, image_end, 0x1000)
    return (head + segment).ljust(image_end, b"\0")


def elf32(image_end):
    """A 32-bit ELF header with one segment and one section table of two sections (one .bss)."""
    shoff = 52 + 32
    head = b"\x7fELF" + bytes([1, 1, 1]) + bytes(9) + struct.pack("<HHIIIIIHHHHHH", 2, 3, 1, 0x8048000, 52, shoff, 0,
                                                                   52, 32, 1, 40, 2, 0)
    segment = struct.pack("<IIIIIIII", 1, 0, 0x8048000, 0x8048000, 160, 160, 5, 0x1000)
    sections = struct.pack("<IIIIIIIIII", 1, 1, 6, 0, 164, image_end - 164, 0, 0, 4, 0) + \
        struct.pack("<IIIIIIIIII", 2, 8, 3, 0, 0, 100000, 0, 0, 4, 0)
    return (head + segment + sections).ljust(image_end, b"\0")


def stub_payload_seeds():
    wavs = wav_set()
    write("StubPayload", "elf64-wav16.bin", elf64(200) + wavs["pcm16-mono11025.wav"])
    write("StubPayload", "elf32-wav8.bin", elf32(240) + wavs["pcm8-mono8000.wav"])
    write("StubPayload", "elf64-wav-adpcm.bin", elf64(128) + wavs["ima-adpcm-mono11025.wav"])
    write("StubPayload", "elf64-mp3.bin",
          elf64(160) + b"UUUU" + struct.pack("<6I", 1, 8000, 1, 16, len(mp3_set()["mono8000-8k.mp3"]), 0)
          + mp3_set()["mono8000-8k.mp3"])
    # A WAV file whose data chunk claims more than the file holds, after a list chunk of odd length.
    odd = b"RIFF" + struct.pack("<I", 0xFFFFFFF0) + b"WAVE" + b"LIST" + struct.pack("<I", 3) + b"abc\0" + \
        b"fmt " + struct.pack("<IHHIIHH", 16, 1, 2, 22050, 88200, 4, 16) + b"data" + struct.pack("<I", 0x7FFFFFFF) + \
        bytes(range(64))
    write("StubPayload", "elf64-wav-lying.bin", elf64(120) + odd)
    # A segment that claims to end near the largest file offset.
    huge = bytearray(elf64(120) + wavs["pcm16-mono11025.wav"])
    struct.pack_into("<QQ", huge, 64 + 32, 0x7FFFFFFFFFFFFFFE, 0x7FFFFFFFFFFFFFFE)
    write("StubPayload", "elf64-huge-segment.bin", bytes(huge))


# ---- a whole working folder a dead session left, and its document ---------------------------------

def left_files_seeds():
    """Parts: journal, cassette, footer, section files 1 and 2, insert, the Strings, Digest and
    Notes parts, the saved document."""
    audio = bytes((i * 37) & 0x7F for i in range(200))
    directory = header(pcm_word(1, 8, 8000)) + entry(1, 0, 100)
    saved = lecture(audio[:100] + directory, STRINGS, DIGEST, b"saved notes")
    notes = (STRINGS, DIGEST, b"notes typed since")

    def folder(journal_bytes=b"", cassette=b"", footer=b"", s1=b"", s2=b"", insert=b"", text=(b"", b"", b""),
               document=b""):
        return parts(journal_bytes, cassette, footer, s1, s2, insert, *text, document)

    write("LeftFiles", "pcm-recording-running.bin",
          folder(journal(0, 100, 100 + len(directory), 100, 0, 2, directory), audio + directory, text=notes,
                 document=saved))
    # An insert into section 1 broken off while recording, and one broken off while spliced in.
    write("LeftFiles", "pcm-insert-running.bin",
          folder(journal(1, 40, 100 + len(directory), 60, 0, 1, directory), audio[:100] + directory,
                 insert=audio[100:160], document=saved))
    write("LeftFiles", "pcm-insert-splicing.bin",
          folder(journal(2, 40, 100 + len(directory), 60, 20, 1, directory), audio[:160] + directory,
                 insert=audio[100:160], text=notes, document=saved))
    write("LeftFiles", "pcm-notes-only.bin", folder(cassette=audio[:100] + directory, text=notes, document=saved))
    # The same files in a folder others may write: only named, never recovered.
    write("LeftFiles", "shared-folder.bin", parts(folder(journal(0, 100, 100 + len(directory), 100, 0, 2, directory),
                                                         audio + directory, text=notes, document=saved), b"\x01"))
    a = ogg_set()["mono8000-q-1.ogg"]
    word = ogg_word(3, 8000)
    footer1 = header(word) + entry(1, 0, len(a))
    cut = a[:len(a) * 2 // 3]
    saved_ogg = lecture(a + footer1, STRINGS, b"", b"saved notes")
    write("LeftFiles", "ogg-recording-running.bin",
          folder(journal(0, 0, 0, len(cut), 0, 2, footer1), footer=footer1, s1=a, s2=cut, text=notes,
                 document=saved_ogg))
    write("LeftFiles", "ogg-insert-running.bin",
          folder(journal(1, 1000, len(a), len(cut), 0, 1, footer1), footer=footer1, s1=a, insert=cut,
                 document=saved_ogg))
    # Both kinds of audio: the document says which are its own.
    write("LeftFiles", "both-kinds.bin", folder(cassette=audio + directory, footer=footer1, s1=a, document=saved_ogg))


# ---- the audio editor's cut of a compressed section ------------------------------------------------

def ogg_cut_seeds():
    """The first two bytes are the ends of the range in 240ths of the section's length."""
    mono, stereo = ogg_set()["mono8000-q-1.ogg"], ogg_set()["stereo16000-q3.ogg"]
    write("OggCut", "middle-mono8000.bin", bytes([60, 150]) + mono)
    write("OggCut", "middle-stereo16000.bin", bytes([100, 130]) + stereo)
    write("OggCut", "head.bin", bytes([0, 100]) + mono)
    write("OggCut", "tail.bin", bytes([120, 250]) + stereo)
    write("OggCut", "whole.bin", bytes([0, 255]) + mono)
    write("OggCut", "reversed.bin", bytes([200, 50]) + mono)


# ---- the export of a compressed document ------------------------------------------------------------

def export_seeds():
    """Parts: the footer and section files 1 to 3."""
    mono, stereo = ogg_set()["mono8000-q-1.ogg"], ogg_set()["stereo16000-q3.ogg"]
    footer = header(ogg_word(3, 8000)) + entry(1, 0, len(mono)) + entry(2, 0, len(mono), "1%a|2%b|1%Named") \
        + entry(3, 0, len(stereo))
    write("Export", "two-setups.bin", parts(footer, mono, mono, stereo))
    write("Export", "one-section.bin", parts(header(ogg_word(3, 8000)) + entry(1, 0, len(mono)), mono))
    write("Export", "section-missing.bin", parts(footer, mono, b"", stereo))
    pages = ogg_pages(stereo)
    write("Export", "damaged.bin", parts(footer, mono, b"".join(pages[:3]) + b"J" * 200 + b"".join(pages[3:]),
                                         stereo[:len(stereo) // 2]))


def export_pcm_seeds():
    """Parts: the working cassette of an uncompressed document and its lecture file."""
    mono = bytes((i * 37) & 0x7F for i in range(2000))
    word = header(pcm_word(1, 8, 11025))
    cassette = mono + word + entry(1, 0, 800) + entry(2, 800, 1400, "1%a|2%b|1%Named") + entry(3, 1400, 2000)
    write("ExportPcm", "three-sections.bin", parts(cassette, lecture(mono + word + entry(1, 0, 2000), STRINGS, DIGEST,
                                                                     KOREAN_NOTES)))
    stereo = bytes((i * 11) & 0xFF for i in range(4000))
    write("ExportPcm", "stereo16.bin", parts(stereo + header(pcm_word(2, 16, 22050)) + entry(DELETED, 0, 400)
                                             + entry(1, 400, 4000), lecture(b"", STRINGS, b"", b"plain notes")))
    write("ExportPcm", "damaged.bin", parts(mono + word + entry(1, 1500, 300) + entry(2, 0, 99999) + entry(0, 5, 9),
                                            b"no trailer"))
    write("ExportPcm", "no-directory.bin", mono)


# ---- the rearranged save of a compressed document --------------------------------------------------

def rearrange_ogg_seeds():
    """Parts: the footer and section files 1 to 3."""
    mono, stereo = ogg_set()["mono8000-q-1.ogg"], ogg_set()["stereo16000-q3.ogg"]
    word = ogg_word(3, 8000)
    write("RearrangeOgg", "three.bin", parts(header(word) + entry(1, 0, len(mono)) + entry(2, 0, len(mono))
                                             + entry(3, 0, len(mono)), mono, mono, mono))
    write("RearrangeOgg", "two-setups.bin", parts(header(word) + entry(1, 0, len(mono)) + entry(2, 0, len(stereo)),
                                                  mono, stereo))
    write("RearrangeOgg", "deleted-and-missing.bin",
          parts(header(word) + entry(DELETED, 0, 10) + entry(1, 0, len(mono)) + entry(2, 0, 99) + entry(3, 0, len(mono)),
                mono, b"", mono))


# ---- the lecture file's writing ----------------------------------------------------------------

def container_write_seeds():
    """The first byte: bit 0 compressed, the rest the save mode (full, audio only, text only); then
    parts: the cassette or the footer, section files 1 and 2, the Strings, Digest and Notes parts."""
    audio = bytes((i * 37) & 0x7F for i in range(200))
    cassette = audio + header(pcm_word(1, 8, 8000)) + entry(1, 0, 120) + entry(2, 120, 200, "1%a|2%b|1%Named")
    mono = ogg_set()["mono8000-q-1.ogg"]
    footer = header(ogg_word(3, 8000)) + entry(1, 0, len(mono)) + entry(2, 0, len(mono))
    for mode, name in ((0, "full"), (1, "audio-only"), (2, "text-only")):
        write("ContainerWrite", "pcm-%s.bin" % name,
              bytes([mode << 1]) + parts(cassette, b"", b"", STRINGS, DIGEST, KOREAN_NOTES))
        write("ContainerWrite", "ogg-%s.bin" % name,
              bytes([mode << 1 | 1]) + parts(footer, mono, mono, STRINGS, b"", b"plain notes"))
    # A footer that names a section no file holds, and a cassette without a directory.
    write("ContainerWrite", "ogg-footer-short.bin", bytes([1]) + parts(header(ogg_word(3, 8000)), mono, mono))
    write("ContainerWrite", "pcm-no-directory.bin", bytes([0]) + parts(audio, b"", b"", b"", DIGEST, b""))


# ---- RTF pasted from the clipboard ---------------------------------------------------------------

def rtf_paste_seeds():
    """The first byte: the clipboard type (its value modulo 3), bit 2 adds the text as well, bit 3
    gives the field little room; then the clipboard's data as it comes."""
    write("RtfPaste", "rtf.bin", bytes([0]) + b"{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {\\b bold} words\\par}")
    write("RtfPaste", "leading-blanks.bin", bytes([1]) + b" \r\n\t{\\rtf1 {\\colortbl;\\red255\\green0\\blue0;}\\cf1 red}")
    write("RtfPaste", "small-field.bin", bytes([0x08 | 0x30]) + b"{\\rtf1 " + b"long text " * 8 + b"}")
    write("RtfPaste", "not-rtf-with-text.bin", bytes([0x04 | 2]) + b"plain words, no rich text")
    write("RtfPaste", "almost-rtf.bin", bytes([0]) + b"{\\rt f1 x}")
    write("RtfPaste", "unicode.bin", bytes([4]) + b"{\\rtf1\\uc1\\u8364?\\u-3913? {\\pict\\pngblip 89504e47}}")


# ---- stored property streams -------------------------------------------------------------------

VA = dict(null=0, list=1, int8=2, int16=3, int32=4, extended=5, string=6, ident=7, false=8, true=9, binary=10,
          set=11, lstring=12, nil=13, collection=14, single=15, currency=16, date=17, wstring=18, int64=19,
          utf8=20)


def prop(name):
    raw = name.encode("ascii")
    return bytes([len(raw)]) + raw


def sval(text):
    raw = text.encode("latin-1") if isinstance(text, str) else text
    if len(raw) <= 255:
        return bytes([VA["string"], len(raw)]) + raw
    return bytes([VA["lstring"]]) + struct.pack("<i", len(raw)) + raw


def wval(text):
    raw = text.encode("utf-16-le")
    return bytes([VA["wstring"]]) + struct.pack("<i", len(raw) // 2) + raw


def uval(text):
    raw = text.encode("utf-8")
    return bytes([VA["utf8"]]) + struct.pack("<i", len(raw)) + raw


def ival(value):
    if -128 <= value <= 127:
        return bytes([VA["int8"]]) + struct.pack("<b", value)
    if -32768 <= value <= 32767:
        return bytes([VA["int16"]]) + struct.pack("<h", value)
    return bytes([VA["int32"]]) + struct.pack("<i", value)


def vlist(*values):
    return bytes([VA["list"]]) + b"".join(values) + bytes([VA["null"]])


def utf7(text):
    return text.encode("utf-7")


# Values of every kind a reader skips when no property of that name exists.
SKIPPED = (prop("Extended") + bytes([VA["extended"]]) + bytes(10)
           + prop("Single") + bytes([VA["single"]]) + bytes(4)
           + prop("Int64") + bytes([VA["int64"]]) + bytes(8)
           + prop("Currency") + bytes([VA["currency"]]) + bytes(8)
           + prop("Date") + bytes([VA["date"]]) + bytes(8)
           + prop("Ident") + bytes([VA["ident"], 6]) + b"clBlue"
           + prop("Nil") + bytes([VA["nil"]])
           + prop("Options") + bytes([VA["set"], 5]) + b"akTop" + bytes([6]) + b"akLeft" + bytes([0])
           + prop("Icon") + bytes([VA["binary"]]) + struct.pack("<i", 3) + b"BM6"
           + prop("Panels") + bytes([VA["collection"]]) + ival(0) + vlist(prop("Width") + ival(50))
           + bytes([VA["list"]]) + prop("Text") + sval("x") + bytes([VA["null"], VA["null"]])
           + prop("Lines") + vlist(sval("a"), ival(3), bytes([VA["true"]]))
           + prop("Long") + sval("L" * 300) + prop("Wide") + wval("Wide") + prop("Utf8") + uval("\u00e9"))


def property_stream_seeds():
    wide = "\u0413\u0440\u043e\u043c\u043a\u043e\u0441\u0442\u044c \U0001F50A"
    group = (prop("Caption") + sval("Volume") + prop("CaptionW") + uval(wide) + prop("Caption_UTF7") + sval(utf7(wide))
             + prop("Columns") + ival(2) + prop("ItemIndex") + ival(1)
             + prop("Items") + vlist(wval("Master \U0001D11E"), sval("Wave"), uval("Line \u8b1b"))
             + prop("toolTip") + sval("Tip") + prop("toolTip_UTF7") + sval(utf7("T\u00efp"))
             + prop("Tag") + ival(70000) + b"\0")
    component = (prop("Caption") + sval("Saving...") + prop("CaptionW") + uval("Sp\u00e9ichern")
                 + prop("Hint") + sval("Short|Long") + prop("Hint_UTF7") + sval(utf7("Kurz|\u0414\u043b\u0438\u043d\u043d\u044b\u0439"))
                 + prop("PasswordChar") + sval("*") + prop("PasswordCharW") + wval("\u25cf")
                 + prop("PasswordChar_UTF7") + sval(utf7("\u2022"))
                 + prop("Tag") + ival(-300) + prop("Checked") + bytes([VA["true"]]) + SKIPPED + b"\0")
    strings = (prop("Strings") + sval("one\r\ntwo\r\n") + prop("WideStrings") + vlist(sval("Loading..."), wval("\u0417\u0430"))
               + prop("WideStringsW") + vlist(sval("\u00e9t\u00e9".encode("utf-8")), sval(b"\xff\xfe bad"))
               + prop("WideStrings_UTF7") + vlist(sval(utf7("\u0417\u0430\u0433\u0440\u0443\u0437\u043a\u0430")), sval("+AGE-"))
               + b"\0")
    stream = group + component + strings
    # The first byte: 1 an owner, 2 the owner is designed, 4 UTF streaming at run time.
    write("PropertyStream", "owner-runtime.bin", bytes([5]) + stream)
    write("PropertyStream", "no-owner.bin", bytes([0]) + stream)
    write("PropertyStream", "designing.bin", bytes([3]) + stream)
    write("PropertyStream", "owner-only.bin", bytes([1]) + stream)
    lists = (prop("Strings") + wval("first\r\nsecond") + prop("WideStrings") + sval("L" * 300)
             + prop("WideStrings") + uval("utf\u00e9") + b"\0")
    write("PropertyStream", "list-texts.bin", bytes([5]) + b"\0" + b"\0" + lists)
    write("PropertyStream", "truncated.bin", bytes([5]) + stream[: len(group) + 40])


if __name__ == "__main__":
    lecture_seeds()
    section_seeds()
    pcm_cut_seeds()
    rtf_seeds()
    skin_seeds()
    audio_seeds()
    damaged_ogg_seeds()
    real_lecture_seeds()
    recording_journal_seeds()
    recovery_ogg_seeds()
    edit_journal_seeds()
    settings_seeds()
    hand_over_seeds()
    stub_payload_seeds()
    left_files_seeds()
    ogg_cut_seeds()
    export_seeds()
    export_pcm_seeds()
    rearrange_ogg_seeds()
    container_write_seeds()
    rtf_paste_seeds()
    property_stream_seeds()
