#!/usr/bin/env python3
"""Processor time and wake-ups of the real program window while it idles, records and plays.

Runs the program (build/release/bin/quorvel, the build scripts/run.sh makes, unless --program
says otherwise) in an X server of its own (Xvfb) with fresh settings, on a private sound
server (PulseAudio, or PipeWire with --server pipewire) or on the virtual sound card (--audio virtual). Recording and playback are
started with clicks on the window's Record, Stop and Play buttons.

For each state it reports the share of one core the whole process used and how often the
window's thread woke up (voluntary context switches of the main thread,
/proc/PID/task/PID/status), per second of wall time. Processor time is what the scheduler
accounted to every thread of the process (/proc/PID/task/*/schedstat, in nanoseconds), not wall
time, so other work on the machine does not count; --rounds repeats the states and gives each
state's median. The machine's load changes what the same work costs from one minute to the next,
so two programs are compared with --against, which measures both at the same time.

    bench/window-cost.py [--program PATH] [--audio portaudio|virtual] [--server pulse|pipewire]
                         [--seconds N] [--rounds N] [--against PROGRAM]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def ticks():
    return os.sysconf(os.sysconf_names["SC_CLK_TCK"])


def cpu_seconds(pid):
    """Processor time of every thread the process has: nanoseconds the scheduler accounted to
    each (first field of schedstat); utime+stime in clock ticks where schedstat is missing."""
    total = 0.0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                total += int(f.read().split()[0]) / 1e9
        except (OSError, ValueError, IndexError):
            try:
                total += cpu_seconds_of(f"/proc/{pid}/task/{tid}/stat")
            except OSError:
                pass
    return total


def wakeups(pid):
    # The window's thread is the process's main thread.
    return wakeups_of(f"/proc/{pid}/task/{pid}/status")


def threads(pid):
    """name -> (cpu seconds, voluntary switches) of every thread of the process."""
    result = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f"{f.read().strip()}[{tid}]"
            result[name] = (cpu_seconds_of(f"/proc/{pid}/task/{tid}/stat"), wakeups_of(f"/proc/{pid}/task/{tid}/status"))
        except OSError:
            pass
    return result


def cpu_seconds_of(path):
    with open(path) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks()


def wakeups_of(path):
    with open(path) as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    return 0


def measure(pid, seconds, per_thread=False):
    c0, w0, t0 = cpu_seconds(pid), wakeups(pid), time.monotonic()
    before = threads(pid) if per_thread else {}
    time.sleep(seconds)
    c1, w1, t1 = cpu_seconds(pid), wakeups(pid), time.monotonic()
    wall = t1 - t0
    if per_thread:
        for name, (c, w) in sorted(threads(pid).items()):
            cb, wb = before.get(name, (0, 0))
            print(f"    {name:<28} {100.0 * (c - cb) / wall:6.2f} % {(w - wb) / wall:8.1f} /s")
    return 100.0 * (c1 - c0) / wall, (w1 - w0) / wall


def reference_costs(env, seconds, tone):
    """Core % of the sound server's own recorder and player (parecord, paplay) doing the same
    work as the program's recording and playback, measured the same way."""
    costs = {}
    with tempfile.TemporaryDirectory() as folder:
        for name, command in (("parecord", ["parecord", os.path.join(folder, "r.wav")]),
                              ("paplay", ["paplay", tone])):
            try:
                tool = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            except OSError:
                continue
            time.sleep(1.0)
            if tool.poll() is None:
                costs[name] = measure(tool.pid, seconds)[0]
            tool.terminate()
            tool.wait()
    return costs


def xdotool(*args, env):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True)


def press(key, env, window):
    xdotool("windowfocus", "--sync", window, env=env)
    xdotool("key", key, env=env)


def click(x, y, env, window):
    # A button acts at its release: hold it briefly, as a hand does. x, y: inside the window.
    xdotool("mousemove", "--window", window, str(x), str(y), env=env)
    xdotool("mousedown", "1", env=env)
    time.sleep(0.08)
    xdotool("mouseup", "1", env=env)


# The transport buttons of the standard skin, inside the window.
RECORD, STOP, PLAY = (211, 199), (174, 199), (103, 199)


def start_server(kind, folder, env):
    script = os.path.join(ROOT, "scripts", "pulse-server.sh" if kind == "pulse" else "pipewire-server.sh")
    # The PulseAudio script takes the seconds the server may idle, the PipeWire one the process
    # whose end ends the server.
    extra = "120" if kind == "pulse" else str(os.getpid())
    out = subprocess.run([script, "start", folder, extra], env=env, capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit(f"the {kind} server did not start: {out.stderr.strip()}")
    for line in out.stdout.splitlines():
        name, _, value = line.partition("=")
        if name:
            env[name] = value
    return script



def wait_for_window(env):
    """The main window's id once it shows; the welcome box of a first start is closed with Enter."""
    window = ""
    for _ in range(100):
        found = xdotool("search", "--onlyvisible", "--name", "^ Quorvel$", env=env).stdout.split()
        if found:
            window = found[0]
            break
        time.sleep(0.1)
    if not window:
        sys.exit("the window did not show")
    time.sleep(1.0)
    for box in xdotool("search", "--onlyvisible", "--name", "^Info", env=env).stdout.split():
        press("Return", env, box)
    return window

def end_program(program):
    """Asks the program to end and kills it when it has not within 10 s."""
    program.terminate()
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        program.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--program", default=os.path.join(ROOT, "build", "release", "bin", "quorvel"))
    parser.add_argument("--audio", choices=["portaudio", "virtual"], default="portaudio")
    parser.add_argument("--server", choices=["pulse", "pipewire"], default="pulse")
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--rounds", type=int, default=1, help="idle, recording and playback this many times")
    parser.add_argument("--threads", action="store_true", help="also show every thread's share")
    parser.add_argument("--screenshot", help="a picture of the screen while recording, to check the run")
    parser.add_argument("--against", metavar="PROGRAM",
                        help="measure this second program at the same time, in an X server and sound server of "
                             "its own, so both see the same load on the machine")
    a = parser.parse_args()

    if a.against:
        # Two runs side by side: a machine whose load changes from minute to minute makes runs
        # one after the other incomparable.
        rest, skip = [], False
        for arg in sys.argv[1:]:
            if skip:
                skip = False
            elif arg in ("--against", "--program"):
                skip = True
            elif not arg.startswith(("--against=", "--program=")):
                rest.append(arg)
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        runs = []
        for program in (a.program, a.against):
            runs.append(subprocess.Popen([sys.executable, os.path.abspath(__file__), "--program", program, *rest],
                                         env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True))
            # xvfb-run -a takes the first free display: the second run waits until the first
            # holds its own.
            time.sleep(3.0)
        for run in runs:
            out, err = run.communicate()
            print(out if run.returncode == 0 else f"{out}failed ({run.returncode}): {err.strip()[-400:]}\n")
        return

    if not os.environ.get("DISPLAY"):
        # An X server of our own: run again inside xvfb-run.
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable, *sys.argv])

    work = tempfile.mkdtemp(prefix="qv-cost-")
    env = dict(os.environ)
    home = os.path.join(work, "home")
    for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME"):
        env[name] = os.path.join(home, name.lower())
        os.makedirs(env[name])
    env["HOME"] = home
    env["QT_QPA_PLATFORM"] = "xcb"
    # A runtime folder of its own: the program hands over to any instance that holds the lock in
    # the shared one (another run of this script, or the user's own window) and ends.
    env["XDG_RUNTIME_DIR"] = os.path.join(work, "run")
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    script = None
    if a.audio == "portaudio":
        script = start_server(a.server, os.path.join(work, "server"), env)
        env["QUORVEL_AUDIO"] = "portaudio"
        # Something to record: a tone played into the microphone sink for the whole run.
        tone = os.path.join(work, "tone.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth",
                        str((4 * a.seconds + 10) * a.rounds + 20), "sine", "440", "vol", "0.3"], check=True)
        player = subprocess.Popen(["paplay", "-d", "mic", tone], env=env)
    else:
        env["QUORVEL_AUDIO"] = "virtual:input=sine"
        player = None

    program = subprocess.Popen([a.program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = wait_for_window(env)
        time.sleep(2.0)
        samples = {"idle": [], "recording": [], "playback": []}
        for _ in range(a.rounds):
            samples["idle"].append(measure(program.pid, a.seconds, a.threads))
            click(*RECORD, env, window)
            time.sleep(1.5)
            samples["recording"].append(measure(program.pid, a.seconds, a.threads))
            time.sleep(1.0)
            if a.screenshot:
                subprocess.run(["import", "-window", "root", a.screenshot], env=env)
            click(*STOP, env, window)
            time.sleep(1.5)
            click(*PLAY, env, window)
            time.sleep(1.0)
            samples["playback"].append(measure(program.pid, a.seconds, a.threads))
            click(*STOP, env, window)
            time.sleep(2.0)
        rows = [(name, statistics.median(c for c, _ in values), statistics.median(w for _, w in values),
                 " ".join(f"{c:.2f}" for c, _ in values)) for name, values in samples.items()]
        where = a.audio if a.audio == "virtual" else f"portaudio on {a.server}"
        print(f"{os.path.basename(a.program)} ({a.program}), {where}, {a.seconds:g} s per state, "
              f"{a.rounds} round(s), medians")
        print(f"{'state':<10} {'core %':>7} {'wake-ups/s':>11}  core % of each round")
        for name, cpu, wake, each in rows:
            print(f"{name:<10} {cpu:7.2f} {wake:11.1f}  {each}")
        if a.audio == "portaudio":
            costs = reference_costs(env, a.seconds, tone)
            mine = dict((name, cpu) for name, cpu, _, _ in rows)
            for tool, state in (("parecord", "recording"), ("paplay", "playback")):
                if tool in costs:
                    ratio = f"{mine[state] / costs[tool]:.1f}x" if costs[tool] > 0 else "-"
                    print(f"{tool:<10} {costs[tool]:7.2f}              {state} costs {ratio} of it")
    finally:
        end_program(program)
        if player:
            player.terminate()
        if script:
            subprocess.run([script, "stop", os.path.join(work, "server")], env=env)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
