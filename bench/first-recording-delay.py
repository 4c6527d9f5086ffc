#!/usr/bin/env python3
"""How long after the click on Record the first recording of a fresh start begins to take sound.

Runs the program (build/release/bin/quorvel, the build scripts/run.sh makes, unless --program
says otherwise) in an X server of its own with fresh settings on a private sound server (PulseAudio, or PipeWire with --server
pipewire), waits until the window has been shown for --settle seconds (the sound library starts
in the background after the first show), then records twice with clicks on Record and Stop,
a tone playing into the microphone the whole time.

For each recording it reports
  - open:   click on Record -> the server reports the program's capture stream (pactl subscribe);
  - lost:   the wall time between the two clicks minus the length of the section recorded
            (read from the directory of the working cassette): what the start and the stop
            together cost of the audio between the clicks.
The first recording is the one that used to pay for starting the sound library; the second shows
what every recording costs.

    bench/first-recording-delay.py [--program PATH] [--server pulse|pipewire] [--settle S]
                                   [--seconds S] [--runs N]
"""
import argparse
import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
_spec = importlib.util.spec_from_file_location("window_cost", os.path.join(ROOT, "bench", "window-cost.py"))
wc = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(wc)

MAGIC = b"\xfe\xfe\xfe\xfe"
ENTRY = 140


def last_section_seconds(cassette):
    """Length in seconds of the last section of a PCM working cassette, from its directory."""
    with open(cassette, "rb") as f:
        data = f.read()
    at = len(data)
    while True:
        at = data.rfind(MAGIC, 0, at)
        if at < 0:
            return None
        if (len(data) - at - 8) % ENTRY == 0:
            break
    word = struct.unpack_from("<I", data, at + 4)[0]
    rate, bits, channels = word & 0xFFFF, (word >> 16) & 0xFF, 2 if ((word >> 24) & 0x0F) == 2 else 1
    bits = bits if bits in (16, 24, 32) else 8
    entries = (len(data) - at - 8) // ENTRY
    if entries == 0 or rate == 0:
        return None
    _, start, end = struct.unpack_from("<iII", data, at + 8 + (entries - 1) * ENTRY)
    return (end - start) / (rate * channels * bits // 8)


def find_cassette(home):
    """The working cassette of the program, wherever below home its working folder is."""
    for folder, _, files in os.walk(home):
        if "~$mvkiv.cas" in files:
            return os.path.join(folder, "~$mvkiv.cas")
    return None


class StreamWatch:
    """Times at which the server reports new capture streams (source outputs)."""

    def __init__(self, env):
        self.times = []
        self.proc = subprocess.Popen(["pactl", "subscribe"], env=env, stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if "'new'" in line and "source-output" in line:
                self.times.append(time.monotonic())

    def first_after(self, t):
        later = [x for x in self.times if x >= t]
        return later[0] if later else None

    def stop(self):
        self.proc.terminate()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "release", "bin", "quorvel"))
    parser.add_argument("--server", choices=["pulse", "pipewire"], default="pulse")
    parser.add_argument("--settle", type=float, default=3.0, help="seconds between the first show and the click")
    parser.add_argument("--seconds", type=float, default=3.0, help="length of each recording")
    parser.add_argument("--runs", type=int, default=3, help="fresh starts, each with two recordings")
    a = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable, *sys.argv])

    rows = []
    for run in range(a.runs):
        work = tempfile.mkdtemp(prefix="qv-first-")
        env = dict(os.environ)
        home = os.path.join(work, "home")
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            env[name] = os.path.join(home, name.lower())
            os.makedirs(env[name])
        env["HOME"] = home
        env["QT_QPA_PLATFORM"] = "xcb"
        env["QUORVEL_AUDIO"] = "portaudio"
        script = wc.start_server(a.server, os.path.join(work, "server"), env)
        tone = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth",
                        str(a.settle + 4 * a.seconds + 30), "sine", "440", "vol", "0.3"], check=True)
        player = subprocess.Popen(["paplay", "-d", "mic", tone], env=env)
        watch = StreamWatch(env)
        program = subprocess.Popen([a.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = wc.wait_for_window(env)
            time.sleep(a.settle)
            for which in ("first", "second"):
                wc.click(*wc.RECORD, env, window)
                clicked = time.monotonic()
                time.sleep(a.seconds)
                wc.click(*wc.STOP, env, window)
                stopped = time.monotonic()
                time.sleep(1.5)
                opened = watch.first_after(clicked - 0.08)
                cassette = find_cassette(home)
                recorded = last_section_seconds(cassette) if cassette else None
                rows.append((run + 1, which, None if opened is None else 1000 * (opened - clicked),
                             None if recorded is None else 1000 * (stopped - clicked - recorded)))
        finally:
            wc.end_program(program)
            watch.stop()
            player.terminate()
            subprocess.run([script, "stop", os.path.join(work, "server")], env=env)
            shutil.rmtree(work, ignore_errors=True)

    print(f"{os.path.basename(a.program)} ({a.program}), portaudio on {a.server}, "
          f"{a.settle:g} s after the first show, {a.seconds:g} s recordings")
    print(f"{'start':>5} {'recording':<9} {'open ms':>8} {'lost ms':>8}")
    fmt = lambda v: "-" if v is None else f"{v:8.0f}"
    for run, which, opened, lost in rows:
        print(f"{run:>5} {which:<9} {fmt(opened)} {fmt(lost)}")


if __name__ == "__main__":
    main()
