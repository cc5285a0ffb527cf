#!/usr/bin/env python3
"""bridge_bench: the way from the page to the core and back, measured in the real program.

Starts the release program under Xvfb through WebKitWebDriver (the end-to-end harness) against
the stand-in game with a resident region of --mib MiB (the first 4 bytes of every page hold the
Int32 1, so a scan for 1 answers 10,000 matches), and prints, best and median of --runs runs:

- the in-page round trip (time around the bridge's invoke in the workshop's page) of first_scan_cmd with a
  few matches and with 10,000, next_scan_cmd of those 10,000 candidates (all kept), and
  list_frozen_cmd;
- the page's JSON floor for the same payloads: JSON.stringify of the arguments plus JSON.parse of
  the answer's text, in the same page, taking turns with the round trips;
- the core's own time for the same commands (bridge_core_bench on the same process: the scan
  alone, and the whole command from the request's text to the answer's text);
- the workshop's own handling of a 10,000-candidate next scan pressed in the page: from the
  answer parsed to the candidate table and count written;
- the web view's channel alone: a text of the next scan's size sent to the core and refused unread;
- with --big-mib N (0 to skip), the first Int32 scan of an N MiB stand-in through the page as a
  share of the read limit of the same process;
- with --large-next N (0 to skip), the program's resident memory before and after one next scan
  of N candidates sent from the page (a request of about 80 bytes a candidate), at the answer and
  once it has settled.

    cmake --preset release && cmake --build --preset release
    python3 bench/bridge_bench.py [--build build/release] [--runs 7] [--mib 64] [--big-mib 1024]
                                  [--large-next 10000000]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))

from pvdriver import ELEMENT_KEY, Harness, wait_until  # noqa: E402
from stand_in_game import StandInGame  # noqa: E402

# Runs inside the page: every run takes one round trip and one floor measurement in turn.
# The floor's answer text is the page's own JSON.stringify of the answer (the same values; the
# core writes 1.0 where the page writes 1).
# `batch` round trips are sent one after the other per run and the mean is kept, for commands
# shorter than the page clock's step.
MEASURE = """
const [name, cmd, args, runs, batch, done] = arguments;
(async () => {
  const invoke = window.__PISTONVEIL__.invoke;
  const store = (window.__bridgeBench ??= {});
  const sent = args.currentMatchesFrom ? { ...args, currentMatches: store[args.currentMatchesFrom].matches } : args;
  delete sent.currentMatchesFrom;
  let answer = await invoke(cmd, sent);
  const text = JSON.stringify(answer);
  const roundTrips = [];
  const floors = [];
  for (let run = 0; run < runs; run++) {
    let start = performance.now();
    for (let i = 0; i < batch; i++) answer = await invoke(cmd, sent);
    roundTrips.push((performance.now() - start) / batch);
    // Repeated for at least 20 ms, the page clock's step being 1 ms.
    let reps = 0;
    start = performance.now();
    do {
      JSON.stringify(sent);
      JSON.parse(text);
      reps++;
    } while (performance.now() - start < 20);
    floors.push((performance.now() - start) / reps);
  }
  store[name] = answer;
  done({ roundTrips, floors, argsBytes: JSON.stringify(sent).length, answerBytes: text.length,
         kept: Array.isArray(answer.matches) ? answer.matches.length : null });
})().catch((error) => done({ error: String(error) }));
"""

# Runs inside the page: the web view's channel alone, as the bridge uses it. A text of `bytes`
# bytes goes to the core, which refuses it at its first byte (no command runs, a short refusal
# comes back): what carrying the text one way costs, whatever the core does with it.
CHANNEL = """
const [bytes, runs, done] = arguments;
(async () => {
  const channel = window.webkit.messageHandlers.pistonveil;
  const up = "x".repeat(bytes);
  const upTimes = [];
  for (let run = 0; run < runs; run++) {
    const start = performance.now();
    await channel.postMessage(up).catch(() => null);
    upTimes.push(performance.now() - start);
  }
  done({ up: upTimes });
})().catch((error) => done({ error: String(error) }));
"""

# Runs inside the page around one press of a scan button: the moment the large answer is parsed
# (the bridge parses it with the page's JSON.parse) and the last change of the workshop's DOM
# after it, once the scan has ended.
WATCH_SCAN = """
const [done] = arguments;
const parse = JSON.parse;
let parsedAt = null;
let changedAt = null;
JSON.parse = function (text, reviver) {
  const value = parse.call(JSON, text, reviver);
  if (typeof text === "string" && text.length > 100000) parsedAt = performance.now();
  return value;
};
const observer = new MutationObserver(() => { if (parsedAt !== null) changedAt = performance.now(); });
observer.observe(document.querySelector("main"), { subtree: true, childList: true, characterData: true, attributes: true });
window.__bridgeBenchScan = () => {
  if (document.querySelector("[role=progressbar]") !== null || parsedAt === null || changedAt === null) return null;
  observer.disconnect();
  JSON.parse = parse;
  return { handling: changedAt - parsedAt };
};
done(true);
"""


# Runs inside the page: one next scan of `count` Int32 candidates, 4 bytes apart from `base`.
LARGE_NEXT = """
const [base, count, pid, done] = arguments;
(async () => {
  const currentMatches = new Array(count);
  for (let i = 0; i < count; i++)
    currentMatches[i] = { address: base + 4 * i, prev_value: 0, current_value: 0, data_type: "Int32" };
  const answer = await window.__PISTONVEIL__.invoke("next_scan_cmd",
    { pid, currentMatches, conditionType: "unchanged", val1: null, val2: null });
  done({ matchCount: answer.match_count });
})().catch((error) => done({ error: String(error) }));
"""


def program_pid(program, home):
    """The pid of the program the harness started in `home`."""
    real = os.path.realpath(program)
    for entry in os.listdir("/proc"):
        try:
            if not entry.isdigit() or os.path.realpath(f"/proc/{entry}/exe") != real:
                continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if f"HOME={home}".encode() in environ.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    raise SystemExit("bridge_bench: the program's process was not found")


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    raise SystemExit("bridge_bench: no resident size in /proc")


def large_next_scan(program, target, game_name, count):
    """The program's resident MiB before a next scan of `count` candidates, at its answer, and
    the least of the 20 seconds after it (memory given back later counts as given back)."""
    mib = max(64, (4 * count >> 20) + 1)
    with StandInGame(game_name, target, args=["--resident-mb", str(mib)]) as game, Harness(program) as app:
        app.wait_for_page()
        app.session.command("POST", "/timeouts", {"script": 1800 * 1000})
        pid = program_pid(program, app.home)
        before = resident_mib(pid)
        base = game.layout["regions"]["resident"]["base"]
        answer = app.session.execute_async(LARGE_NEXT, base, count, game.pid, timeout=1800)
        if "error" in answer:
            raise SystemExit(f"bridge_bench: the large next scan failed in the page: {answer['error']}")
        at_answer = resident_mib(pid)
        settled = at_answer
        for _ in range(20):
            time.sleep(1)
            settled = min(settled, resident_mib(pid))
    return before, at_answer, settled


def timing(values):
    ordered = sorted(values)
    return ordered[0], statistics.median(ordered)


def show(label, values, unit="ms"):
    best, median = timing(values)
    print(f"  {label:<44} best {best:8.2f} {unit}   median {median:8.2f} {unit}")
    return best, median


class Page:
    def __init__(self, app, runs):
        self.app = app
        self.runs = runs

    def measure(self, name, cmd, args, batch=1, timeout=300):
        answer = self.app.session.execute_async(MEASURE, name, cmd, args, self.runs, batch, timeout=timeout)
        if "error" in answer:
            raise SystemExit(f"bridge_bench: {cmd} failed in the page: {answer['error']}")
        return answer

    # -- the workshop, pressed as a user would ---------------------------------------------------

    def scan_done(self):
        wait_until(lambda: not self.app.session.execute("return document.querySelector('[role=progressbar]') !== null"),
                   120, "the scan to end")

    def workshop_handling(self, game_name, pid):
        """The workshop's handling of a 10,000-candidate next scan, in ms per run."""
        session = self.app.session
        self.app.click("button[title='Refresh process list']", "")
        self.app.click("header select option", f"{game_name} (")
        wait_until(lambda: session.execute("return document.querySelector('header select').value") == str(pid),
                   30, "the stand-in game to be selected")
        field = session.execute(
            "const label = [...document.querySelectorAll('label')].find((l) => l.textContent === 'Target Value');"
            "return document.getElementById(label.htmlFor);")[ELEMENT_KEY]
        session.command("POST", f"/element/{field}/clear", {})
        session.command("POST", f"/element/{field}/value", {"text": "1"})
        self.app.click("select option", "4 Bytes (Int32)")
        self.app.click("button", "First Scan")
        self.scan_done()
        self.app.click("select option", "Unchanged Value")
        handling = []
        for _ in range(self.runs):
            session.execute_async(WATCH_SCAN)
            self.app.click("button", "Next Scan")
            result = wait_until(lambda: session.execute("return window.__bridgeBenchScan()"), 120,
                                "the next scan's answer to be shown")
            handling.append(result["handling"])
        count = session.execute("return document.querySelector('[data-testid=match-count]').textContent")
        rows = session.execute("return document.querySelectorAll('tbody tr').length")
        return handling, count, rows


def core_times(helper, pid, few_target, runs, read_limit=False):
    command = [helper, "--pid", str(pid), "--few-target", repr(few_target), "--runs", str(runs)]
    if read_limit:
        command.append("--read-limit")
    return json.loads(subprocess.run(command, check=True, capture_output=True, text=True, timeout=600).stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "release"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--mib", type=int, default=64)
    parser.add_argument("--big-mib", type=int, default=1024)
    parser.add_argument("--large-next", type=int, default=10_000_000)
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    program = os.path.join(options.build, "src", "shell", "pistonveil")
    target = os.path.join(options.build, "tests", "memory", "target", "pv_test_target")
    helper = os.path.join(options.build, "bench", "bridge_core_bench")
    for path in (program, target, helper):
        if not os.access(path, os.X_OK):
            raise SystemExit(f"bridge_bench: {path} is missing: build the release preset first")
    os.environ.setdefault("PV_E2E_OUT", os.path.join(options.build, "bench-out"))
    game_name = f"pv_bench_game_{os.getpid()}"
    runs = options.runs

    with StandInGame(game_name, target, args=["--resident-mb", str(options.mib)]) as game, \
            Harness(program) as app:
        app.wait_for_page()
        page = Page(app, runs)
        # Scans are sent from the workshop, so the page is measured there.
        page.click("header nav button", "Workshop")
        pid = game.pid
        few = game.values["int32"]
        cases = [
            ("first_scan_few", "first_scan_cmd", {"pid": pid, "targetValue": few, "dataType": "Int32"}, 1),
            ("first_scan_10000", "first_scan_cmd", {"pid": pid, "targetValue": 1, "dataType": "Int32"}, 1),
            ("next_scan_10000", "next_scan_cmd",
             {"pid": pid, "currentMatchesFrom": "first_scan_10000", "conditionType": "unchanged",
              "val1": None, "val2": None}, 1),
            ("list_frozen", "list_frozen_cmd", {}, 20),
        ]
        page_times = {name: page.measure(name, cmd, args, batch) for name, cmd, args, batch in cases}
        channel = app.session.execute_async(CHANNEL, page_times["next_scan_10000"]["argsBytes"], runs, timeout=300)
        core = core_times(helper, pid, few, runs)
        handling, count, rows = page.workshop_handling(game_name, pid)

    print(f"bridge_bench: {options.mib} MiB stand-in game, {runs} runs, best and median")
    results = {}
    for name, _, _, _ in cases:
        measured = page_times[name]
        print(f"{name} (arguments {measured['argsBytes']:,} B as JSON, answer {measured['answerBytes']:,} B"
              + (f", {measured['kept']:,} matches)" if measured["kept"] is not None else ")"))
        results[name] = {
            "page": show("in-page round trip", measured["roundTrips"]),
            "floor": show("page JSON floor (stringify args + parse answer)", measured["floors"]),
        }
        if f"{name}.scan" in core:
            results[name]["scan"] = show("core: the scan alone", core[f"{name}.scan"])
        results[name]["core"] = show("core: the whole command, text to text", core[f"{name}.command"])
    print(f"the web view's channel alone ({page_times['next_scan_10000']['argsBytes']:,} B to the core, refused unread)")
    results["channel"] = show("in-page round trip", channel["up"])
    print(f"workshop next scan pressed in the page ({count}, {rows} rows drawn)")
    results["handling"] = show("answer parsed to table written", handling)

    print("goals (best of each, this run)")
    next_scan = results["next_scan_10000"]
    ratio = next_scan["page"][0] / next_scan["floor"][0]
    print(f"  next_scan_cmd 10,000: round trip {next_scan['page'][0]:.2f} ms = {ratio:.2f}x the JSON floor "
          f"(goal <= 3x) and <= 20 ms on an idle machine")
    first = results["first_scan_10000"]
    allowed = first["core"][0] + 2 * first["floor"][0]
    print(f"  first_scan_cmd 10,000: round trip {first['page'][0]:.2f} ms against core + 2x floor = {allowed:.2f} ms "
          f"({'met' if first['page'][0] <= allowed else 'missed'})")
    floor = results["next_scan_10000"]["floor"][0]
    print(f"  workshop handling {results['handling'][0]:.2f} ms against the next scan's JSON floor {floor:.2f} ms "
          f"({'met' if results['handling'][0] <= floor else 'missed'})")

    if options.big_mib > 0:
        with StandInGame(game_name, target, args=["--resident-mb", str(options.big_mib)]) as game, \
                Harness(program) as app:
            app.wait_for_page()
            page = Page(app, runs)
            page.click("header nav button", "Workshop")
            big = page.measure("first_scan_big", "first_scan_cmd",
                               {"pid": game.pid, "targetValue": game.values["int32"], "dataType": "Int32"})
            core = core_times(helper, game.pid, game.values["int32"], runs, read_limit=True)
        print(f"first Int32 scan of a {options.big_mib} MiB stand-in game")
        page_best, _ = show("in-page round trip", big["roundTrips"])
        core_best, _ = show("core: the scan alone", core["first_scan_few.scan"])
        limit_best, _ = show("read limit (1 MiB per process_vm_readv, no compare)", core["read_limit"])
        print(f"  through the page at {100 * limit_best / page_best:.0f} % of the read limit (goal >= 50 %), "
              f"the core alone at {100 * limit_best / core_best:.0f} %")


    if options.large_next > 0:
        before, at_answer, settled = large_next_scan(program, target, game_name, options.large_next)
        print(f"the program's resident memory around a next scan of {options.large_next:,} candidates")
        print(f"  before {before:8.0f} MiB   at the answer {at_answer:8.0f} MiB   settled {settled:8.0f} MiB "
              f"(+{settled - before:.0f} MiB kept)")


if __name__ == "__main__":
    main()
