"""The workshop and the forge wizard in the real program, against the stand-in game."""

import json
import os
import time
import unittest

from pvdriver import ELEMENT_KEY, Harness, wait_until
from stand_in_game import StandInGame

# This run's own name, so a stand-in game of another run on the same machine is never picked.
GAME_NAME = f"pv_e2e_game_{os.getpid()}"
# A table in the style of the real ones, the project's own, and the title its file name gives.
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "ct", "cogwheel_drifters.CT")
TITLE = "cogwheel drifters"


class WorkshopAndWizard(unittest.TestCase):
    def setUp(self):
        self.game = StandInGame(GAME_NAME).__enter__()
        self.addCleanup(self.game.__exit__, None, None, None)
        self.app = Harness.started_for(self)
        self.session = self.app.session

    # -- the page --------------------------------------------------------------------------------

    def type_into(self, element, text):
        self.session.command("POST", f"/element/{element}/clear", {})
        self.session.command("POST", f"/element/{element}/value", {"text": text})

    def field(self, label):
        """The field whose label reads `label`."""
        return self.element_by_script(
            "const label = [...document.querySelectorAll('label')].find((l) => l.textContent === arguments[0]);"
            "return label ? document.getElementById(label.htmlFor) : null;", label)

    def element_by_script(self, script, *args):
        def found():
            answer = self.session.execute(script, *args)
            return answer[ELEMENT_KEY] if answer else None
        return wait_until(found, 15, f"the element of {script!r}")

    def main_text(self):
        return self.session.execute("return document.querySelector('main').innerText")

    def wait_text(self, text, timeout=20):
        wait_until(lambda: text in self.main_text(), timeout, f"the text {text!r}")

    def scan_done(self):
        wait_until(lambda: not self.session.execute("return document.querySelector('[role=progressbar]') !== null"),
                   30, "the scan to end")

    def select_game(self):
        self.app.click("button[title='Refresh process list']", "")
        self.app.click("header select option", f"{GAME_NAME} (")
        wait_until(lambda: self.session.execute("return document.querySelector('header select').value")
                   == str(self.game.pid), 10, "the stand-in game to be selected")

    def table_rows(self):
        return self.session.execute(
            "return [...document.querySelectorAll('tbody tr')].map((row) => "
            "  [...row.querySelectorAll('td')].slice(0, 4).map((cell) => cell.textContent));")

    def match_count(self):
        return self.session.execute("return document.querySelector('[data-testid=match-count]').textContent")

    def picture(self, name):
        # The web view may paint a new screen a moment after its DOM is in place.
        time.sleep(1)
        self.app.screenshot(name)

    def library(self):
        return json.loads(self.session.execute("return localStorage.getItem('pistonveil_trainers_v4_vextor')"))

    def dashboard_shown(self):
        return self.session.execute(
            "return document.querySelector('header nav button[aria-pressed=true]').textContent.includes('Dashboard')")

    # -- the tests -------------------------------------------------------------------------------

    def test_a_next_scan_narrows_the_list_it_was_answered_or_a_copy_alike(self):
        # The core keeps the lists it answered: sending back the very list received names it; a
        # copy is sent in full; a list pushed out by later scans is sent in full after the refusal.
        target = self.game.values["int32"]
        first = self.session.execute_async(
            "const [pid, target, done] = arguments;"
            "window.__PISTONVEIL__.invoke('first_scan_cmd', {pid, targetValue: target, dataType: 'Int32'})"
            "  .then((answer) => { window.firstAnswer = answer; done(answer); }, (error) => done({error}));",
            self.game.pid, target)
        self.assertEqual([m["address"] for m in first["matches"]], [self.game.slots["int32"]])
        self.game.command(f"set int32 {target - 21}")
        answers = self.session.execute_async(
            "const [pid, done] = arguments;"
            "const invoke = window.__PISTONVEIL__.invoke;"
            "const list = window.firstAnswer.matches;"
            "const next = (currentMatches) => invoke('next_scan_cmd',"
            "  {pid, currentMatches, conditionType: 'decreased', val1: null, val2: null});"
            "(async () => {"
            "  const named = await next(list);"
            "  const copied = await next(list.map((m) => ({...m})));"
            "  for (let i = 0; i < 5; i++) await invoke('first_scan_cmd', {pid, targetValue: 7, dataType: 'Byte'});"
            "  const pushedOut = await next(list);"
            "  done([named, copied, pushedOut]);"
            "})().catch((error) => done({error: String(error)}));",
            self.game.pid)
        expected = {"matches": [{"address": self.game.slots["int32"], "prev_value": target - 21,
                                 "current_value": target - 21, "data_type": "Int32"}],
                    "total_scanned_bytes": 0, "match_count": 1}
        self.maxDiff = None
        self.assertEqual(answers, [expected] * 3)

    def scan_in_page(self, script, *args):
        """Runs `script` in the page with `invoke` and `pid` defined; answers what it gives `done`."""
        answer = self.session.execute_async(
            "const [pid, args, done] = arguments;"
            "const invoke = window.__PISTONVEIL__.invoke;"
            "(async () => {" + script + "})().catch((error) => done({error: String(error)}));",
            self.game.pid, list(args))
        self.assertNotIn("error", answer if isinstance(answer, dict) else {}, answer)
        return answer

    def test_a_next_scan_narrows_the_list_the_page_holds(self):
        first_scan = "invoke('first_scan_cmd', {pid, targetValue: args[0], dataType: 'Double'})"
        next_scan = ("const next = (currentMatches, conditionType) => invoke('next_scan_cmd',"
                     "  {pid, currentMatches, conditionType, val1: null, val2: null});")
        self.game.command("set double 5")
        with self.subTest("a list the page changed in place since the core answered it"):
            held, answer = self.scan_in_page(
                next_scan + "const list = (await " + first_scan + ").matches;"
                "for (const match of list) match.prev_value = 4;"
                "const answer = await next(list, 'increased');"
                "done([list.map((m) => m.address), answer.matches.map((m) => m.address)]);", 5.0)
            self.assertIn(self.game.slots["double"], held)
            self.assertEqual(answer, held)

        with self.subTest("the first list of a page loaded again, of a value the plain reader leaves"):
            self.scan_in_page("await " + first_scan + "; done(true);", 5.0)
            self.session.command("POST", "/refresh", {})
            self.app.wait_for_page()
            self.game.command("set double 1e305")
            held, answer = self.scan_in_page(
                next_scan + "const list = (await " + first_scan + ").matches;"
                "const answer = await next(list, 'unchanged');"
                "done([list.map((m) => m.address), answer.matches.map((m) => m.address)]);", 1e305)
            self.assertIn(self.game.slots["double"], held)
            self.assertEqual(answer, held)

    def test_scans_imports_and_forges_against_a_running_game(self):
        address = self.game.slots["int32"]
        shown_address = f"0x{address:X}"

        # The workshop narrows the planted value down to its one slot. A first scan for 0 finds more
        # than the core answers: the count is grouped by thousands and the line says how many are held.
        self.app.click("header nav button", "Workshop")
        self.select_game()
        self.type_into(self.field("Target Value"), "0")
        self.app.click("button", "First Scan")
        self.scan_done()
        count = self.match_count()
        self.assertRegex(count, r"^\d{1,3}(,\d{3})+ Matches$")
        self.assertEqual(self.session.execute(
            "return document.querySelector('[data-testid=capped-matches]').textContent"),
            f"Showing the first 10,000 of {count[:-len(' Matches')]} matches: "
            "narrow the value type or the value to follow the rest.")
        # The value typed as the game shows it, with its thousands separators.
        self.type_into(self.field("Target Value"), f"{self.game.values['int32']:,}")
        self.app.click("button", "First Scan")
        self.scan_done()
        self.assertIn(shown_address, [row[0] for row in self.table_rows()])
        self.game.command(f"set int32 {self.game.values['int32'] - 21}")
        self.app.click("select option", "Decreased Value")
        self.app.click("button", "Next Scan")
        self.scan_done()
        # The core's answer carries the value that the next scan read as both previous and current.
        lowered = str(self.game.values["int32"] - 21)
        self.assertEqual(self.table_rows(), [[shown_address, "Int32", lowered, lowered]])
        self.assertEqual(self.match_count(), "1 Match")
        self.picture("workshop-narrowed")

        # A real table picked in the importer becomes a trainer, shown on the dashboard.
        chooser = self.session.find("input[type=file]")
        self.session.command("POST", f"/element/{chooser}/value", {"text": os.path.normpath(TABLE)})
        wait_until(self.dashboard_shown, 20, "the dashboard after the import")
        self.wait_text(TITLE)
        imported = self.library()[0]
        self.assertEqual(imported["title"], TITLE)
        self.assertTrue(imported["cheats"])
        self.picture("imported-trainer")

        # The wizard finds the value again, tests a write and forges a cheat for it.
        self.app.click("header nav button", "Alchemist Wizard")
        if self.session.execute("return document.querySelector('header select').value") != str(self.game.pid):
            self.select_game()
        self.game.command("set int32 612345679")
        self.app.click("button", "Health & God Mode")
        self.type_into(self.field("Current In-Game Number"), "612,345,679")
        self.app.click("button", "Begin Aether Scan")
        self.wait_text("Candidates Found")
        self.game.command("set int32 612345600")
        self.app.click("button", "It Decreased!")
        self.wait_text("Aether Core Isolated!")
        self.assertEqual(self.session.execute(
            "return document.querySelector('[data-testid=target-address]').textContent"), shown_address)
        self.app.click("button", "Test In-Game Value")
        self.wait_text("✓ Value Injected & Verified!")
        self.assertEqual(self.game.command("get int32"), "9999")
        self.picture("wizard-forge-step")
        self.app.click("button", "Forge & Add to Dashboard")
        wait_until(self.dashboard_shown, 20, "the dashboard after forging")
        forged = [cheat for cheat in self.library()[0]["cheats"] if cheat["id"].startswith("custom_")]
        self.assertEqual(len(forged), 1, forged)
        cheat = forged[0]
        self.assertEqual(cheat["name"], "Invincible Vigor (God Mode)")
        self.assertEqual(cheat["description"], f"Forged via Alchemist Wizard for {TITLE}")
        self.assertEqual(cheat["pointer_base"], f"0x{address:x}")
        self.assertEqual(cheat["category"], "Vigor & Defense")
        self.assertFalse(cheat["is_enabled"])
        self.assertNotIn("patch_enable", cheat)
        self.wait_text(TITLE)
        self.wait_text("Invincible Vigor (God Mode)")
        self.picture("forged-cheat")


if __name__ == "__main__":
    unittest.main()
