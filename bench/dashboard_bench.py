#!/usr/bin/env python3
"""dashboard_bench: a real-sized trainer on the dashboard against a small one, in the real program.

Starts the release program under Xvfb through WebKitWebDriver (the end-to-end harness) with the
stand-in game running, stores a library of a small trainer (--small cheats) and a big one (--big
cheats), both for that game, and prints for each, best and median of --runs runs, timed in the
page from the press until the next frame after the change is on screen:

- open: its library entry pressed while the other trainer is shown, until its cards are drawn;
- tab: the Dashboard tab pressed on the workshop, until its cards are drawn;
- switch: its first switch pressed, until the switch has moved (and until its toast shows);
- forge: "Forge & Add to Dashboard" pressed at the end of the wizard, until the trainer shows
  the new cheat's count;

the big trainer's figures as a share of the small one's, and the web process's resident memory
with each trainer shown. Then, unless left out:

- --huge N: a trainer of N cheats opened, scrolled to its end and switched, with the memory;
- --installs A,B: tables of A and B entries imported in the workshop, the time until the
  dashboard shows them and the longest the page went without a frame meanwhile.

    cmake --preset release && cmake --build --preset release --target pistonveil pv_test_target
    python3 bench/dashboard_bench.py [--build build/release] [--runs 5] [--huge 100000] [--installs 7000,28000]
"""

import argparse
import json
import os
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
sys.path.insert(0, HERE)

from idle_bench import find_processes  # noqa: E402
from pvdriver import ELEMENT_KEY, Harness, HarnessError, wait_until  # noqa: E402
from stand_in_game import StandInGame  # noqa: E402

GOAL_MS = 300.0
GOAL_RATIO = 1.5
GOAL_GROWTH_MB = 50.0
GOAL_HUGE_MB = 1024.0
LIBRARY_KEY = "pistonveil_trainers_v4_vextor"
GAME = f"pv_bench_game_{os.getpid()}"

# Runs inside the page: presses the element that `pick` answers and resolves with the ms from
# the press until the frame after `done` first holds, checked at every frame; with `also`, the ms
# until that holds too. `pick`, `done` and `also` are function bodies.
TIMED_PRESS = """
const [pick, done, also, finish] = arguments;
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
const picked = new Function(pick)();
const isDone = new Function(done);
const isAlso = also ? new Function(also) : null;
(async () => {
  if (!picked) throw new Error('nothing to press: ' + pick);
  const start = performance.now();
  picked.click();
  while (!isDone()) await frame();
  await frame();
  const shown = performance.now() - start;
  if (isAlso) while (!isAlso()) await frame();
  finish({ shown, also: isAlso ? performance.now() - start : null });
})().catch((error) => finish({ error: String(error) }));
"""

PANEL_TITLE = "return document.querySelector('main h1')?.textContent ?? null"


def cheats(count, prefix, pointer_base):
    """`count` cheats in the built-in trainers' mix: switches, gauges and counters in five
    categories, the first a switch that freezes the stand-in game's value."""
    categories = ["Vigor & Defense", "Arsenal & Supplies", "Wealth & Commerce", "Locomotion & Physics",
                  "General Mechanics"]
    made = []
    for i in range(count):
        kind = "toggle" if i % 4 < 2 else ("gauge" if i % 4 == 2 else "nixiecounter")
        cheat = {"id": f"{prefix}_{i + 1}", "name": f"{prefix.title()} Cheat {i + 1}",
                 "description": f"Vextor Verified: cheat number {i + 1} of the bench trainer.",
                 "category": categories[(i * 5) // count], "cheat_type": kind, "hotkey": f"F{i % 12 + 1}",
                 "is_enabled": False, "pointer_base": pointer_base, "value": 1 if kind == "gauge" else 4242}
        if kind == "gauge":
            cheat.update(min_value=0.5, max_value=5, step=0.25)
        made.append(cheat)
    return made


def huge_cheats(count):
    """`count` cheats as small as a stored cheat can be, so the library still fits in storage."""
    return [{"id": str(i), "name": f"H{i}"} for i in range(count)]


def trainer(trainer_id, title, cheat_list):
    return {"id": trainer_id, "title": title, "executable": GAME, "version": "1.0", "author": "Bench",
            "cover_url": "", "cheats": cheat_list}


def ct_table(count):
    entries = "".join(
        f"<CheatEntry><ID>{i}</ID><Description>\"Imported value {i}\"</Description>"
        f"<VariableType>4 Bytes</VariableType><Address>{0x10000 + 4 * i:X}</Address></CheatEntry>\n"
        for i in range(count))
    return f'<?xml version="1.0" encoding="utf-8"?>\n<CheatTable><CheatEntries>\n{entries}</CheatEntries></CheatTable>\n'


def rss_mb(pids):
    total = 0
    for pid in pids:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    total += int(line.split()[1])
    return total / 1024.0


class Bench:
    def __init__(self, app, game, runs):
        self.app = app
        self.session = app.session
        self.game = game
        self.runs = runs
        self.webs = find_processes(app, app.program)[1]
        # A press is timed in the page until its change shows, however long that takes.
        self.session.command("POST", "/timeouts", {"script": 600_000})

    # -- the page --------------------------------------------------------------------------------

    def js(self, script, *args):
        return self.session.execute(script, *args)

    def press(self, pick, done, also=None):
        answer = self.session.execute_async(TIMED_PRESS, pick, done, also, timeout=600)
        if "error" in answer:
            raise HarnessError(answer["error"])
        return answer

    def click_text(self, css, text):
        self.session.click(self.session.wait_for_text(css, text))

    def wait_js(self, script, what, *args):
        return wait_until(lambda: self.js(script, *args), 60, what)

    def settle(self):
        """Until the page has drawn two frames with nothing else to do."""
        self.session.execute_async(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)))")

    def store_library(self, library):
        wait_until(lambda: self.js(f"return localStorage.getItem('{LIBRARY_KEY}') !== null"), 20,
                   "the page to store its first library")
        self.js("window.__pvBeforeReload = true;"
                "localStorage.setItem('pistonveil_vextor_version', '4.0.0');"
                f"localStorage.setItem('{LIBRARY_KEY}', arguments[0]); location.reload(); return null",
                json.dumps(library))

        def reloaded():
            try:
                return self.js("return document.readyState === 'complete' && window.__pvBeforeReload === undefined")
            except HarnessError:
                return False
        wait_until(reloaded, 60, "the page to load again")
        self.wait_js("return document.querySelector('main aside') !== null", "the dashboard")

    def shown(self, title):
        return (f"return document.querySelector('main h1')?.textContent === {json.dumps(title)}"
                " && document.querySelector('main section[aria-label] .brass-plate') !== null")

    def entry(self, title):
        return ("return [...document.querySelectorAll('main aside li button')]"
                f".find((b) => b.textContent.includes({json.dumps(title)})) ?? null")

    def tab(self, label):
        return ("return [...document.querySelectorAll('header nav button')]"
                f".find((b) => b.textContent.includes({json.dumps(label)})) ?? null")

    def show(self, title):
        if self.js(PANEL_TITLE) != title:
            self.press(self.entry(title), self.shown(title))
        self.settle()

    # -- the measures ----------------------------------------------------------------------------

    def open_ms(self, title, other):
        times = []
        for _ in range(self.runs):
            self.show(other)
            times.append(self.press(self.entry(title), self.shown(title))["shown"])
        return times

    def tab_ms(self, title):
        self.show(title)
        times = []
        for _ in range(self.runs):
            self.press(self.tab("Workshop"), "return document.body.innerText.includes('First Scan')")
            self.settle()
            times.append(self.press(self.tab("Dashboard"), self.shown(title))["shown"])
        return times

    def switch_ms(self, title):
        self.show(title)
        pick = "return document.querySelector('main [role=switch]')"
        moved, toasted = [], []
        for _ in range(self.runs * 2):  # on and off in turn
            was = self.js(f"{pick}.getAttribute('aria-checked')")
            # The toasts of the two directions differ, so the last one is never taken for this one's.
            word = "Deactivated:" if was == "true" else "Active:"
            answer = self.press(
                pick, f"return document.querySelector('main [role=switch]').getAttribute('aria-checked') !== '{was}'",
                f"return [...document.querySelectorAll('[role=status]')].some((t) => t.textContent.includes('{word}'))")
            moved.append(answer["shown"])
            toasted.append(answer["also"])
            self.settle()
        return moved, toasted

    def forge_ms(self, title):
        """One cheat forged through the wizard into `title`: the ms from the last press until shown."""
        self.show(title)
        before = self.cheat_count(title)
        self.click_text("button", "Custom Forge Wizard")
        if self.js("return document.querySelector('header select').value") != str(self.game.pid):
            self.click_text("header select option", f"{GAME} (")
        value = 612345000 + before
        self.game.command(f"set int32 {value}")
        self.click_text("button", "Health & God Mode")
        field = self.session.execute(
            "const label = [...document.querySelectorAll('label')].find((l) => l.textContent === 'Current In-Game Number');"
            "return document.getElementById(label.htmlFor)")[ELEMENT_KEY]
        self.session.command("POST", f"/element/{field}/clear", {})
        self.session.command("POST", f"/element/{field}/value", {"text": str(value)})
        self.click_text("button", "Begin Aether Scan")
        self.wait_js("return document.body.innerText.includes('Candidates Found')", "the first wizard scan")
        self.game.command(f"set int32 {value - 50}")
        self.click_text("button", "It Decreased!")
        self.wait_js("return document.body.innerText.includes('Aether Core Isolated!')", "the isolated address")
        self.settle()
        badge = f"{before + 1} Controls"
        answer = self.press(
            "return [...document.querySelectorAll('main button')].find((b) => b.textContent.includes('Forge & Add to Dashboard'))",
            f"return document.querySelector('main h1')?.textContent === {json.dumps(title)}"
            f" && document.querySelector('main header')?.textContent.includes({json.dumps(badge)})")
        return answer["shown"]

    def cheat_count(self, title):
        text = self.js("return document.querySelector('main header').textContent")
        return int(text.split(" Controls")[0].split("•")[-1].strip().replace(",", ""))

    def scroll_to_end_ms(self, last_name):
        answer = self.session.execute_async(
            "const [name, finish] = arguments;"
            "const frame = () => new Promise((r) => requestAnimationFrame(r));"
            "const panel = document.querySelector('main h1').closest('.overflow-y-auto');"
            "(async () => {"
            "  const start = performance.now();"
            "  panel.scrollTop = panel.scrollHeight;"
            "  while (!document.querySelector('main').innerText.includes(name)) {"
            "    await frame(); panel.scrollTop = panel.scrollHeight; }"
            "  await frame();"
            "  finish(performance.now() - start);"
            "})().catch((e) => finish({error: String(e)}));", last_name)
        if isinstance(answer, dict):
            raise HarnessError(answer["error"])
        return answer

    def import_ms(self, path, title):
        """(ms until the dashboard shows the imported table, longest ms between two frames)."""
        self.press(self.tab("Workshop"), "return document.body.innerText.includes('First Scan')")
        self.js("const watch = (window.__benchFrames = { start: null, last: performance.now(), gap: 0 });"
                "document.querySelector('input[type=file]').addEventListener('change', () => {"
                "  watch.start = performance.now(); watch.last = watch.start; watch.gap = 0; }, { once: true });"
                "const tick = (now) => { watch.gap = Math.max(watch.gap, now - watch.last); watch.last = now;"
                "  if (!watch.stop) requestAnimationFrame(tick); };"
                "requestAnimationFrame(tick); return null")
        chooser = self.session.find("input[type=file]")
        self.session.command("POST", f"/element/{chooser}/value", {"text": path})
        self.wait_js(f"return document.querySelector('main h1')?.textContent === {json.dumps(title)}",
                     "the imported trainer")
        self.settle()
        return self.js("const w = window.__benchFrames; w.stop = true;"
                       "return [performance.now() - w.start, Math.max(w.gap, performance.now() - w.last)]")

    def memory(self):
        time.sleep(1)  # what the last screen let go of is given back
        return rss_mb(self.webs)


MEASURES = ("open", "tab", "switch", "switch toast", "forge")


def progress(line):
    print(f"dashboard_bench: {line}", file=sys.stderr, flush=True)


def summary(times):
    return f"{min(times):8.1f} {statistics.median(times):8.1f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "release"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--small", type=int, default=28)
    parser.add_argument("--big", type=int, default=2000)
    parser.add_argument("--huge", type=int, default=100000, help="cheats of the huge trainer (0 to skip)")
    parser.add_argument("--installs", default="7000,28000", help="entries of the imported tables (empty to skip)")
    args = parser.parse_args()
    program = os.path.join(args.build, "src", "shell", "pistonveil")
    target = os.path.join(args.build, "tests", "memory", "target", "pv_test_target")
    for path in (program, target):
        if not os.access(path, os.X_OK):
            sys.exit(f"dashboard_bench: no {path} (build pistonveil and pv_test_target with the release preset)")
    os.environ.setdefault("PV_E2E_OUT", os.path.join(SOURCE, "build", "bench-out"))

    small_title, big_title = f"Small Trainer ({args.small})", f"Big Trainer ({args.big})"
    rows = {}
    with StandInGame(GAME, target=target) as game, Harness(program=program) as app:
        app.wait_for_page()
        base = hex(game.slots["int32"])
        bench = Bench(app, game, args.runs)
        bench.store_library([trainer("bench_small", small_title, cheats(args.small, "small", base)),
                             trainer("bench_big", big_title, cheats(args.big, "big", base))])
        bench.show(small_title)
        memory = {"small": bench.memory()}
        for name, title, other in (("small", small_title, big_title), ("big", big_title, small_title)):
            rows[(name, "open")] = bench.open_ms(title, other)
            rows[(name, "tab")] = bench.tab_ms(title)
            rows[(name, "switch")], rows[(name, "switch toast")] = bench.switch_ms(title)
            rows[(name, "forge")] = [bench.forge_ms(title) for _ in range(max(1, args.runs // 2))]
            bench.show(title)
            memory[name] = bench.memory()
            progress(f"{name}: " + ", ".join(f"{measure} {statistics.median(rows[(name, measure)]):.0f} ms"
                                             for measure in MEASURES) + f", {memory[name]:.0f} MB")

        huge = {}
        if args.huge:
            huge_title = f"Huge Trainer ({args.huge})"
            bench.store_library([trainer("bench_small", small_title, cheats(args.small, "small", base)),
                                 trainer("bench_huge", huge_title, huge_cheats(args.huge))])
            bench.show(small_title)
            huge["before"] = bench.memory()
            huge["open"] = bench.press(bench.entry(huge_title), bench.shown(huge_title))["shown"]
            huge["scroll"] = bench.scroll_to_end_ms(f"H{args.huge - 1}")
            huge["switch"] = bench.press(
                "return document.querySelector('main [role=switch]')",
                "return [...document.querySelectorAll('[role=status]')].length > 0")["shown"]
            huge["after"] = bench.memory()
            progress(f"huge: {huge}")

        installs = []
        with tempfile.TemporaryDirectory(prefix="pv-bench-ct-") as folder:
            for count in [int(n) for n in args.installs.split(",") if n.strip()]:
                path = os.path.join(folder, f"bench table {count}.CT")
                with open(path, "w") as table:
                    table.write(ct_table(count))
                installs.append((count, *bench.import_ms(path, f"bench table {count}")))
                progress(f"import of {count}: {installs[-1][1]:.0f} ms, longest frame gap {installs[-1][2]:.0f} ms")

    load = os.getloadavg()[0]
    print(f"dashboard_bench: {program}, {args.runs} runs, load average {load:.1f} on {os.cpu_count()} cores")
    print(f"{'measure':<14}{'small best':>11}{'median':>9}{'big best':>11}{'median':>9}{'ratio':>8}   "
          f"goal: big <= {GOAL_MS:g} ms and <= {GOAL_RATIO:g}x small")
    failed = False
    for measure in MEASURES:
        small, big = rows[("small", measure)], rows[("big", measure)]
        ratio = statistics.median(big) / max(statistics.median(small), 1e-9)
        bad = measure != "switch toast" and (statistics.median(big) > GOAL_MS or ratio > GOAL_RATIO)
        failed |= bad
        print(f"{measure:<14}{summary(small):>20}{summary(big):>20}{ratio:>8.2f}   {'over' if bad else 'ok'}")
    growth = memory["big"] - memory["small"]
    failed |= growth >= GOAL_GROWTH_MB
    print(f"web process: {memory['small']:.0f} MB with the small trainer, {memory['big']:.0f} MB with the big one: "
          f"{growth:+.0f} MB (goal < {GOAL_GROWTH_MB:g})   {'over' if growth >= GOAL_GROWTH_MB else 'ok'}")
    if huge:
        bad = huge["after"] >= GOAL_HUGE_MB
        failed |= bad
        print(f"huge trainer ({args.huge} cheats): open {huge['open']:.0f} ms, scroll to its end {huge['scroll']:.0f} ms, "
              f"switch {huge['switch']:.0f} ms; web process {huge['before']:.0f} -> {huge['after']:.0f} MB "
              f"(goal < {GOAL_HUGE_MB:g})   {'over' if bad else 'ok'}")
    for count, took, gap in installs:
        print(f"import of {count} entries: dashboard after {took:.0f} ms, longest time without a frame {gap:.0f} ms")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
