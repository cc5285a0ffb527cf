#!/usr/bin/env python3
"""The program at rest: CPU time of the web view's process and of the core process while each
screen stands idle under Xvfb, as a share of one core, against the goal for the web view.

    python3 bench/idle_bench.py [--program build/release/src/shell/pistonveil] [--seconds 10]

Starts the release program through WebKitWebDriver (the end-to-end harness, tests/e2e/pvdriver.py),
opens each screen in turn, waits until it is shown, lets it settle and then reads the CPU time
(user + system, /proc/PID/stat) of the program and of its WebKitWebProcess over the measuring time.
A last row measures the dashboard with the window unmapped (iconified, as GTK sees it without a
window manager), after the page reports itself hidden.
"""

import argparse
import importlib.util
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
GOAL_PERCENT = 15.0  # the web view's process, of one core, on every screen

# (row name, tab label, a text that only that screen shows once it is drawn)
SCREENS = [
    ("dashboard", "Dashboard", ("Custom Forge Wizard", "No Game Selected")),
    ("wizard", "Alchemist Wizard", ("Step 1: Choose What You Wish to Hack",)),
    ("workshop", "Workshop", ("First Scan",)),
    ("catalogue", "Aether Cloud", ("Aether Cloud Repository",)),
]


def load_harness():
    path = os.path.join(SOURCE, "tests", "e2e", "pvdriver.py")
    spec = importlib.util.spec_from_file_location("pvdriver", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


pvdriver = load_harness()


def descendants(pid):
    result = []
    for child in pvdriver.process_children(pid):
        result.append(child)
        result.extend(descendants(child))
    return result


def exe(pid):
    try:
        return os.path.realpath(f"/proc/{pid}/exe")
    except OSError:
        return ""


def cpu_seconds(pid):
    """utime + stime of `pid` in seconds, or None once it has gone."""
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def thread_seconds(pid):
    """{thread name: utime + stime in seconds} of `pid`'s threads, names summed."""
    result = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return result
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as stat:
                text = stat.read()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        fields = text.rsplit(")", 1)[1].split()
        name = name.rstrip("0123456789:")  # numbered pool threads count together
        result[name] = result.get(name, 0.0) + (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return result


def find_processes(app, program):
    """(core pid, [web process pids]) of the program the driver started."""
    program = os.path.realpath(program)

    def found():
        cores = [p for p in descendants(app.driver.pid) if exe(p) == program]
        if not cores:
            return None
        webs = [p for p in pvdriver.process_children(cores[0])
                if pvdriver.process_name(p).startswith("WebKitWebProces")]
        return (cores[0], webs) if webs else None

    return pvdriver.wait_until(found, 30, "the program and its web process")


def measure(pids, seconds, threads_of=None):
    """% of one core that each pid used over `seconds` of wall time; with `threads_of`, also the
    busiest threads of that pid as [(name, %)]."""
    start = {pid: cpu_seconds(pid) for pid in pids}
    threads_start = thread_seconds(threads_of) if threads_of else {}
    began = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - began
    end = {pid: cpu_seconds(pid) for pid in pids}
    threads_end = thread_seconds(threads_of) if threads_of else {}
    used = {pid: 100.0 * ((end[pid] or 0.0) - (start[pid] or 0.0)) / elapsed for pid in pids}
    busiest = sorted(((name, 100.0 * (t - threads_start.get(name, 0.0)) / elapsed)
                      for name, t in threads_end.items()), key=lambda row: -row[1])
    return used, [row for row in busiest if row[1] >= 0.5][:6]


class Page:
    def __init__(self, app):
        self.app = app
        self.session = app.session

    def click_tab(self, label):
        def tab():
            return self.session.execute(
                "return [...document.querySelectorAll('header nav button')]"
                "  .find((b) => b.textContent.includes(arguments[0])) ?? null", label)
        element = pvdriver.wait_until(tab, 20, f"the tab {label!r}")
        self.session.click(element[pvdriver.ELEMENT_KEY])

    def wait_shown(self, texts, timeout=30):
        pvdriver.wait_until(
            lambda: self.session.execute(
                "return arguments[0].some((t) => document.body.innerText.includes(t))", list(texts)),
            timeout, f"one of {texts!r} on the page")
        # Two frames: what the screen committed is drawn before the clock starts.
        self.session.execute_async(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)))")

    def visibility(self):
        return self.session.execute("return document.visibilityState")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(SOURCE, "build", "release", "src", "shell", "pistonveil"))
    parser.add_argument("--seconds", type=float, default=10.0, help="measuring time per screen")
    parser.add_argument("--settle", type=float, default=2.0, help="time a screen stands before measuring")
    parser.add_argument("--threads", action="store_true", help="also show the web process's busiest threads")
    parser.add_argument("--skip-hidden", action="store_true", help="leave out the unmapped window's row")
    args = parser.parse_args()
    if not os.access(args.program, os.X_OK):
        sys.exit(f"idle_bench: no program at {args.program} (build it with the release preset)")
    # The harness's pictures and logs go beside the builds, not into the working tree.
    os.environ.setdefault("PV_E2E_OUT", os.path.join(SOURCE, "build", "bench-out"))

    rows = []
    with pvdriver.Harness(program=args.program) as app:
        app.wait_for_page()
        page = Page(app)
        core, webs = find_processes(app, args.program)
        for name, label, texts in SCREENS:
            page.click_tab(label)
            page.wait_shown(texts)
            time.sleep(args.settle)  # start-up work and entry transitions end before the clock starts
            used, threads = measure([core, *webs], args.seconds, webs[0] if args.threads else None)
            rows.append((name, sum(used[p] for p in webs), used[core], threads))
        if not args.skip_hidden:
            page.click_tab("Dashboard")
            page.wait_shown(SCREENS[0][2])
            app.x_tool("xdotool", "windowunmap", str(app.window_id))
            pvdriver.wait_until(lambda: page.visibility() == "hidden", 20, "the page to report itself hidden")
            time.sleep(args.settle)
            used, threads = measure([core, *webs], args.seconds, webs[0] if args.threads else None)
            rows.append(("dashboard, unmapped", sum(used[p] for p in webs), used[core], threads))
            app.x_tool("xdotool", "windowmap", str(app.window_id))

    load = os.getloadavg()[0]
    print(f"idle_bench: {args.program}, {args.seconds:g} s per screen, "
          f"{len(webs)} web process(es), load average {load:.1f} on {os.cpu_count()} cores")
    print(f"{'screen':<22}{'web view %':>12}{'core %':>10}   goal: web view <= {GOAL_PERCENT:g} % of one core")
    failed = False
    for name, web, core_used, threads in rows:
        verdict = "ok" if web <= GOAL_PERCENT else "over"
        failed |= web > GOAL_PERCENT
        print(f"{name:<22}{web:>12.1f}{core_used:>10.1f}   {verdict}")
        if threads:
            print(" " * 4 + ", ".join(f"{thread} {share:.1f}" for thread, share in threads))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
