"""The dashboard of the real program against the test target standing in for a game: the library
finds the running game, hooks to it, writes a counter, holds a value and patches code; a held value
still shows its switch on after the screen was left, and a cheat without a memory location changes
nothing."""

import json
import os
import time
import unittest

from pvdriver import Harness, HarnessError, wait_until
from stand_in_game import StandInGame

# The name carries this run's pid and the title's first word is too short to match by, so a game
# of another run on the same machine is never taken for this one.
GAME = f"BrassworkSiege-{os.getpid()}-Win64-Shipping.exe"
LOCKED_VALUE = 4242
NO_LOCATION = ("\"{}\" has no memory location yet, so nothing was changed in the game. "
               "Find its value with the Workshop or the Alchemist Wizard.")


def trainer_for(game):
    int32 = hex(game.slots["int32"])
    return {
        "id": "brasswork_siege",
        "title": "The Brasswork Siege",
        "executable": GAME,
        "version": "0.9.2",
        "author": "Test Bench",
        "cover_url": "",
        "cheats": [
            {"id": "bs_gold", "name": "Gold Reserve", "description": "Coins in the war chest.",
             "category": "Wealth & Commerce", "cheat_type": "nixiecounter", "hotkey": "Num 1",
             "is_enabled": False, "pointer_base": int32, "value": game.values["int32"]},
            {"id": "bs_lock", "name": "Locked Gold", "description": "Keeps the war chest full.",
             "category": "Wealth & Commerce", "cheat_type": "toggle", "hotkey": "Num 2",
             "is_enabled": False, "pointer_base": int32, "value": LOCKED_VALUE},
            {"id": "bs_cannons", "name": "Silent Cannons", "description": "Skips the routine that counts shots.",
             "category": "Arsenal & Supplies", "cheat_type": "toggle", "hotkey": "Num 3",
             "is_enabled": False, "aob": game.layout["code"], "patch_enable": "90 90 90 90"},
            # As the built-in trainers carry them: neither a pattern nor an address.
            {"id": "bs_arrows", "name": "Infinite Arrows", "description": "Vextor Verified: Infinite Arrows",
             "category": "Arsenal & Supplies", "cheat_type": "toggle", "hotkey": "Num 4",
             "is_enabled": False, "value": None, "min_value": None, "max_value": None, "step": None},
            # An address from an earlier run of the game: nothing is mapped there now.
            {"id": "bs_lost", "name": "Lost Lock", "description": "Held gold in a run long gone.",
             "category": "Wealth & Commerce", "cheat_type": "toggle", "hotkey": "Num 6",
             "is_enabled": False, "pointer_base": "0x10", "value": LOCKED_VALUE},
            {"id": "bs_speed", "name": "March Speed", "description": "Vextor Verified: March Speed",
             "category": "Locomotion & Physics", "cheat_type": "gauge", "hotkey": "Num 5",
             "is_enabled": False, "value": 1, "min_value": 0.5, "max_value": 5, "step": 0.25},
        ],
    }


class Dashboard(unittest.TestCase):
    def setUp(self):
        self.game = StandInGame(GAME).__enter__()
        self.addCleanup(self.game.__exit__, None, None, None)
        self.app = Harness.started_for(self)
        # The page stores its first library once it has drawn; writing ours before that would
        # be overwritten by it.
        wait_until(lambda: self.app.session.execute(
            "return localStorage.getItem('pistonveil_trainers_v4_vextor') !== null"), 20,
            "the page to store its first library")
        # The library lives in local storage; the reloaded page reads it as the player's own. The
        # old page carries a mark, so its last moments are not taken for the reloaded one.
        self.app.session.execute(
            "window.__pvBeforeReload = true;"
            "localStorage.setItem('pistonveil_vextor_version', '4.0.0');"
            "localStorage.setItem('pistonveil_trainers_v4_vextor', arguments[0]); location.reload(); return null",
            json.dumps([trainer_for(self.game)]))
        wait_until(self.reloaded, 20, "the page to load again")
        self.record_toasts()

    def reloaded(self):
        try:
            return self.app.session.execute(
                "return document.readyState === 'complete' && window.__pvBeforeReload === undefined")
        except HarnessError:
            return False  # the driver has no page to run in while the old one unloads

    def int32(self):
        return int(self.game.command("get int32"))

    def code(self, count):
        return self.game.command(f"read {self.game.slots['code']} {count}")

    def page_text(self):
        return self.app.session.execute("return document.body.innerText")

    def record_toasts(self):
        # Every toast the page shows is noted as it appears, so a short one is not missed while a
        # busy machine answers the driver slowly.
        self.app.session.execute(
            "const shown = (window.__pvToasts = []);"
            "let last = null;"
            "const note = () => {"
            "  const text = document.querySelector('[role=status]')?.textContent ?? null;"
            "  if (text !== last && text !== null) shown.push(text);"
            "  last = text;"
            "};"
            "new MutationObserver(note).observe(document.body, {subtree: true, childList: true, characterData: true});"
            "note();")

    def wait_for_toast(self, text, timeout=15):
        """Waits for `text` among the toasts shown since the last one waited for."""
        found = ("const shown = window.__pvToasts, at = shown.indexOf(arguments[0]);"
                 "if (at < 0) return false; shown.splice(0, at + 1); return true;")
        wait_until(lambda: self.app.session.execute(found, text), timeout, f"the toast {text!r}")

    def element(self, script, *args):
        found = self.app.session.execute(script, *args)
        if not found:
            raise HarnessError(f"no element for {script!r} {args!r}")
        return next(iter(found.values()))

    def switch(self, name):
        return self.element("return [...document.querySelectorAll('[role=switch]')]"
                            ".find((e) => e.textContent.includes(arguments[0])) ?? null", name)

    def preset(self, number):
        # The label groups digits by the page's locale: compare the digits only.
        return self.element("return [...document.querySelectorAll('button')].find((e) => "
                            "e.textContent.startsWith('+') && e.textContent.replace(/\\D/g, '') === arguments[0]) ?? null",
                            str(number))

    def checked(self, name):
        return self.app.session.execute(
            "return [...document.querySelectorAll('[role=switch]')]"
            ".find((e) => e.textContent.includes(arguments[0]))?.getAttribute('aria-checked') ?? null", name)

    def show_tab(self, label):
        self.app.session.click(self.element(
            "return [...document.querySelectorAll('header nav button')]"
            ".find((e) => e.textContent.includes(arguments[0])) ?? null", label))

    def frozen_ids(self):
        return [entry["id"] for entry in self.app.invoke("list_frozen_cmd")["ok"]]

    def wait_for_attached(self):
        attached = f"Attached to {GAME} (PID {self.game.pid})"
        wait_until(lambda: "● Running" in self.page_text() and attached in self.page_text(), 20,
                   "the library to find the running game")

    def picked_pid(self):
        return self.app.session.execute("return document.querySelector('select[aria-label=\"Target process\"]').value")

    def test_hooks_to_the_game_writes_holds_and_patches_it(self):
        pid = self.game.pid
        self.wait_for_attached()
        self.assertEqual(self.picked_pid(), str(pid))

        # A process picked by hand gives way to the shown trainer's game at the next refresh. The one
        # picked is this test's own, which outlives the test: one that ended meanwhile would be
        # dropped from the list without a hook.
        other = self.element("return [...document.querySelectorAll('select[aria-label=\"Target process\"] option')]"
                             ".find((o) => o.value === arguments[0]) ?? null", str(os.getpid()))
        self.app.session.click(other)
        wait_until(lambda: self.picked_pid() not in ("", str(pid)), 5, "a process picked by hand")
        self.wait_for_toast(f"Auto-hooked to {GAME} (PID: {pid})", timeout=12)
        self.assertEqual(self.picked_pid(), str(pid))

        self.app.session.click(self.preset(100000))
        self.wait_for_toast("Injected value 100000 into Gold Reserve")
        self.assertEqual(self.int32(), 100000)

        # The game changes the value by itself; the switch holds it against that, and lets it go.
        self.game.command("tick int32 20")
        self.app.session.click(self.switch("Locked Gold"))
        self.wait_for_toast("Active: Locked Gold")
        # Between two passes of the freezer (50 ms) the game adds 1 every 20 ms, so a held value
        # reads as the frozen one or a few above it; a poll for the exact value can keep missing
        # the moment just after a pass.
        held = lambda v: LOCKED_VALUE <= v < LOCKED_VALUE + 25
        wait_until(lambda: held(self.int32()), 5, "the frozen value")
        samples = []
        for _ in range(20):
            time.sleep(0.1)
            samples.append(self.int32())
        self.assertTrue(all(held(v) for v in samples), samples)
        self.app.session.click(self.switch("Locked Gold"))
        self.wait_for_toast("Deactivated: Locked Gold")
        wait_until(lambda: self.int32() > LOCKED_VALUE + 50, 10, "the released value to move again")
        self.game.command("tick stop")

        original = self.code(4)
        self.app.session.click(self.switch("Silent Cannons"))
        self.wait_for_toast("Active: Silent Cannons")
        self.assertEqual(self.code(4), "90909090")
        time.sleep(0.5)  # the web view's picture lags its document by a frame or two
        self.app.screenshot("dashboard")
        self.app.session.click(self.switch("Silent Cannons"))
        self.wait_for_toast("Deactivated: Silent Cannons")
        self.assertEqual(self.code(4), original)
        self.assertEqual(self.app.session.execute(
            "return [...document.querySelectorAll('[role=switch]')].map((e) => e.getAttribute('aria-checked'))"),
            ["false", "false", "false", "false"])

    def test_a_held_value_shows_its_switch_on_after_leaving_and_one_press_releases_it(self):
        self.wait_for_attached()
        self.game.command("tick int32 20")
        self.app.session.click(self.switch("Locked Gold"))
        self.wait_for_toast("Active: Locked Gold")
        held = lambda v: LOCKED_VALUE <= v < LOCKED_VALUE + 25
        wait_until(lambda: held(self.int32()), 5, "the frozen value")

        self.show_tab("Workshop")
        wait_until(lambda: "live memory inspector" in self.page_text().lower(), 10, "the workshop")
        self.show_tab("Dashboard")
        wait_until(lambda: self.checked("Locked Gold") == "true", 10, "the held value's switch to show on")
        self.assertIn("bs_lock", self.frozen_ids())
        self.assertTrue(held(self.int32()))

        self.app.session.click(self.switch("Locked Gold"))
        self.wait_for_toast("Deactivated: Locked Gold")
        self.assertEqual(self.checked("Locked Gold"), "false")
        self.assertNotIn("bs_lock", self.frozen_ids())
        wait_until(lambda: self.int32() > LOCKED_VALUE + 50, 10, "the released value to move again")
        self.game.command("tick stop")

    def test_a_switch_whose_address_the_game_lacks_stays_off(self):
        self.wait_for_attached()
        self.app.session.click(self.switch("Lost Lock"))
        self.wait_for_toast(f'Could not activate "Lost Lock": its address 0x10 is not in {GAME}\'s memory.')
        self.assertEqual(self.checked("Lost Lock"), "false")
        self.assertEqual(self.frozen_ids(), [])

    def test_a_game_that_exits_turns_the_switches_it_held_off(self):
        self.wait_for_attached()
        self.app.session.click(self.switch("Locked Gold"))
        self.wait_for_toast("Active: Locked Gold")
        self.assertEqual(self.frozen_ids(), ["bs_lock"])
        self.game.__exit__(None, None, None)
        wait_until(lambda: self.checked("Locked Gold") == "false", 20, "the switch to go off")
        wait_until(lambda: self.frozen_ids() == [], 10, "the frozen value to be released")

    def test_a_cheat_without_a_memory_location_changes_nothing(self):
        self.wait_for_attached()
        value, code = self.int32(), self.code(4)
        self.app.session.click(self.switch("Infinite Arrows"))
        self.wait_for_toast(NO_LOCATION.format("Infinite Arrows"))
        self.assertEqual(self.checked("Infinite Arrows"), "false")

        raise_speed = self.element("return [...document.querySelectorAll('button[title=\"Increase valve pressure\"]')]"
                                   ".find((e) => e.closest('.brass-plate').textContent.includes('March Speed')) ?? null")
        self.app.session.click(raise_speed)
        self.wait_for_toast(NO_LOCATION.format("March Speed"))
        self.assertIn("1.00x", self.page_text())
        self.assertNotIn("1.25x", self.page_text())

        self.assertEqual(self.frozen_ids(), [])
        self.assertEqual((self.int32(), self.code(4)), (value, code))


if __name__ == "__main__":
    unittest.main()
