#!/usr/bin/env python3
"""Start-up: time from exec to the window's first frame and to the game library drawn, under Xvfb,
best and median of several starts, against the goal for the library.

    python3 bench/startup_bench.py [--program build/release/src/shell/pistonveil] [--runs 10]

Each start gets a fresh Xvfb screen and reads the window's place on it (centred, 1180 by 780)
directly from the X server every few milliseconds from the moment before exec:
- first frame: the first picture in which the window shows anything (the screen is black before);
- library drawn: the first picture in which the game library's list (names and executables, with
  their fonts) looks as it does once the start is over (the same pixels as the last picture, taken
  after the list has stood still for a while). The spinning gears beside the names are left out.
Every start uses the same home folder, after one start that is not counted (a player's start, with
the web view's profile already made). Run it on an idle machine: the figures are wall times.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
GOAL_SECONDS = 1.0  # the library drawn, from exec

SCREEN = (1920, 1080)
WINDOW = (1180, 780)
# The library's list inside the window: the names and executables, right of the gear icons.
LIBRARY = (80, 170, 290, 700)
STILL_SECONDS = 2.0  # how long the list must stand unchanged before the start counts as over
GIVE_UP_SECONDS = 60.0


sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import pvdriver  # noqa: E402  (the end-to-end harness: Xvfb screens and reading their pixels)


def start_once(program, home):
    """(seconds to the first frame, seconds to the library drawn) of one start."""
    display = pvdriver.Display(*SCREEN)
    screen = pvdriver.ScreenReader(display.name)
    env = dict(display.env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"))
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    x, y = (SCREEN[0] - WINDOW[0]) // 2, (SCREEN[1] - WINDOW[1]) // 2
    left, top, right, bottom = LIBRARY
    pictures = []  # (seconds since exec, any pixel of the window shown, the library's pixels)
    last_change = 0.0
    began = time.monotonic()
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while True:
            now = time.monotonic() - began
            # The window paints all of itself at once: a patch at its middle tells that it is shown.
            window = screen.pixels(x + WINDOW[0] // 2, y + WINDOW[1] // 2, 16, 16)
            library = screen.pixels(x + left, y + top, right - left, bottom - top, step=2)
            if pictures and library != pictures[-1][2]:
                last_change = now
            pictures.append((now, any(pixel != (0, 0, 0) for pixel in window), library))
            # Over once the list shows text (more than a few colours) and has stood still.
            if len(set(library)) > 8 and now - last_change >= STILL_SECONDS:
                break
            if now > GIVE_UP_SECONDS:
                raise RuntimeError(f"the library did not settle within {GIVE_UP_SECONDS} s")
            time.sleep(0.005)
    finally:
        process.terminate()
        process.wait()
        screen.close()
        display.stop()
    final = pictures[-1][2]
    first_frame = next(t for t, shown, _ in pictures if shown)
    library_drawn = next(t for t, shown, library in pictures if shown and library == final)
    return first_frame, library_drawn


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(SOURCE, "build", "release", "src", "shell", "pistonveil"))
    parser.add_argument("--runs", type=int, default=10, help="counted starts")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit(f"startup_bench: no program at {args.program} (build it with the release preset)")
    home = tempfile.mkdtemp(prefix="pv-startup-")
    try:
        start_once(args.program, home)  # makes the web view's profile; not counted
        results = [start_once(args.program, home) for _ in range(args.runs)]
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print(f"start-up of {args.program}, {args.runs} starts")
    print(f"{'from exec to':<16}{'best':>8}{'median':>9}")
    for name, values in (("first frame", [r[0] for r in results]), ("library drawn", [r[1] for r in results])):
        print(f"{name:<16}{min(values):>7.3f}s{statistics.median(values):>8.3f}s")
    median = statistics.median(r[1] for r in results)
    verdict = "meets" if median <= GOAL_SECONDS else "misses"
    print(f"goal: library drawn within {GOAL_SECONDS:.1f} s (median {verdict} it)")


if __name__ == "__main__":
    main()
