"""The root of the real program: a selected game that exits, and a stored library that is damaged."""

import json
import os
import unittest

from pvdriver import ELEMENT_KEY, Harness, wait_until
from stand_in_game import StandInGame

# This run's own name, so a stand-in game of another run on the same machine is never picked.
GAME_NAME = f"pv_e2e_library_{os.getpid()}"
LIBRARY_KEY = "pistonveil_trainers_v4_vextor"
SET_ASIDE = "The stored game library could not be read and was set aside; the built-in trainers are shown."
DROPPED = "2 entries of the stored game library could not be read and were dropped; the other trainers are shown."
NOT_SET_ASIDE = ("The stored game library could not be read, and there is no room to set it aside: the built-in "
                 "trainers are shown, and your next change to the library will replace the unreadable copy.")


class Library(unittest.TestCase):
    def setUp(self):
        self.app = Harness.started_for(self)
        self.session = self.app.session

    # -- the page --------------------------------------------------------------------------------

    def notice(self):
        return self.session.execute("return document.querySelector('main > [role=alert]')?.textContent ?? null")

    def wait_notice(self, text, timeout=20):
        wait_until(lambda: self.notice() == text, timeout, f"the notice {text!r}", interval=0.05)

    def picked_pid(self):
        return self.session.execute("return document.querySelector('header select').value")

    def table_rows(self):
        return self.session.execute(
            "return [...document.querySelectorAll('tbody tr')].map((row) => "
            "  [...row.querySelectorAll('td')].slice(0, 4).map((cell) => cell.textContent));")

    def match_count(self):
        return self.session.execute("return document.querySelector('[data-testid=match-count]').textContent")

    def scanning(self):
        return self.session.execute("return document.querySelector('[role=progressbar]') !== null")

    def start_with_library_text(self, text):
        """Stores `text` as the library under the current marker and starts the page anew."""
        # The page stores its first library once it has drawn; writing ours before that would be
        # overwritten by it.
        wait_until(lambda: self.session.execute(f"return localStorage.getItem('{LIBRARY_KEY}') !== null"), 20,
                   "the page to store its first library")
        self.session.execute(
            "window.__pvOldPage = true;"
            "localStorage.setItem('pistonveil_vextor_version', '4.0.0');"
            f"localStorage.setItem('{LIBRARY_KEY}', arguments[0]); location.reload(); return null", text)
        wait_until(lambda: self.session.execute(
            "return window.__pvOldPage === undefined && document.readyState === 'complete'"), 20,
            "the page to load again")

    # -- the tests -------------------------------------------------------------------------------

    def test_a_game_that_exits_is_let_go_and_the_candidates_stay(self):
        game = StandInGame(GAME_NAME).__enter__()
        self.addCleanup(game.__exit__, None, None, None)
        self.app.click("header nav button", "Workshop")
        self.app.click("button[title='Refresh process list']", "")
        self.app.click("header select option", f"{GAME_NAME} (")
        wait_until(lambda: self.picked_pid() == str(game.pid), 10, "the stand-in game to be selected")
        self.assertTrue(self.session.execute(
            "return document.querySelector('header svg.animate-pulse') !== null"))

        field = self.session.execute(
            "const label = [...document.querySelectorAll('label')].find((l) => l.textContent === 'Target Value');"
            "return document.getElementById(label.htmlFor);")[ELEMENT_KEY]
        self.session.command("POST", f"/element/{field}/clear", {})
        self.session.command("POST", f"/element/{field}/value", {"text": str(game.values["int32"])})
        self.app.click("button", "First Scan")
        wait_until(lambda: not self.scanning() and self.table_rows(), 30, "the first scan's candidates")
        rows, count = self.table_rows(), self.match_count()
        self.assertIn(f"0x{game.slots['int32']:X}", [row[0] for row in rows])

        game.__exit__(None, None, None)
        self.wait_notice(f"{GAME_NAME} has exited.")
        self.assertEqual(self.picked_pid(), "")
        self.assertFalse(self.session.execute(
            "return document.querySelector('header svg.animate-pulse') !== null"))

        # Without a game the next scan is refused as it is pressed: nothing runs, the candidates stay.
        self.app.click("button", "Next Scan")
        self.assertFalse(self.scanning())
        self.app.click("button[title='Refresh process list']", "")
        wait_until(lambda: self.session.execute(
            "return ![...document.querySelectorAll('header select option')]"
            ".some((o) => o.textContent.startsWith(arguments[0]))", GAME_NAME), 10, "the game to leave the list")
        self.assertEqual(self.table_rows(), rows)
        self.assertEqual(self.match_count(), count)

    def test_a_damaged_library_is_set_aside_and_bad_entries_are_dropped(self):
        damaged = '[{"id":"mine","title":"Hollow Kni'
        self.start_with_library_text(damaged)
        self.wait_notice(SET_ASIDE)
        self.assertEqual(self.session.execute(f"return localStorage.getItem('{LIBRARY_KEY}.unreadable')"), damaged)
        stored = json.loads(self.session.execute(f"return localStorage.getItem('{LIBRARY_KEY}')"))
        self.assertEqual(len(stored), 26)

        # A bad cheat goes alone: its trainer stays with its other cheats.
        forged = {"id": "custom_1", "name": "Soul Reserve", "category": "Wealth & Commerce",
                  "cheat_type": "toggle", "is_enabled": False}
        own = {"id": "mine", "title": "Hollow Knight", "executable": "hollowknight.exe", "version": "1.0.0",
               "author": "You (Pistonveil Alchemist)", "cheats": [forged, {**forged, "name": {"text": "Geo"}}]}
        text = json.dumps([None, own])
        self.start_with_library_text(text)
        self.wait_notice(DROPPED)
        self.app.click("main aside button", "Hollow Knight")
        self.app.element("main [role=switch]", "Soul Reserve")
        self.assertEqual(json.loads(self.session.execute(f"return localStorage.getItem('{LIBRARY_KEY}')")),
                         [{**own, "cheats": [forged]}])
        self.assertEqual(self.session.execute(f"return localStorage.getItem('{LIBRARY_KEY}.unreadable')"), text)

    def test_a_damaged_library_too_large_to_set_aside_stays_stored_until_a_change(self):
        # Over half of the web view's storage quota: a copy of it does not fit beside it.
        damaged = '[{"id":"mine","title":"Hollow Knight","notes":"' + "x" * 3_000_000
        self.start_with_library_text(damaged)
        self.wait_notice(NOT_SET_ASIDE)
        self.app.element("main aside", "Palworld")
        stored_is_damaged = f"return localStorage.getItem('{LIBRARY_KEY}') === arguments[0]"
        self.assertTrue(self.session.execute(stored_is_damaged, damaged))
        # The player's first change replaces it, as the notice said.
        self.app.click("main button", "Delete")
        wait_until(lambda: not self.session.execute(stored_is_damaged, damaged), 10, "the library to be saved")
        stored = json.loads(self.session.execute(f"return localStorage.getItem('{LIBRARY_KEY}')"))
        self.assertEqual(len(stored), 25)


if __name__ == "__main__":
    unittest.main()
