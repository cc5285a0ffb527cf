"""The catalogue browser of the real program: with no catalogue service in reach it lists and
installs the built-in trainers; the test build, whose catalogue is on loopback at the port that the
test gives it and which trusts a test authority, lists a local HTTPS catalogue's index and installs
a trainer from it."""

import json
import os
import sys
import threading
import unittest

from pvdriver import Harness, wait_until

sys.path.insert(0, os.path.join(os.environ["PV_SOURCE_DIR"], "tests", "cloud"))
import catalogue_server  # noqa: E402  (the catalogue client's own stand-in service)

LIBRARY_KEY = "pistonveil_trainers_v4_vextor"


class Browser:
    """The catalogue browser's page as the user sees it, through the harness's WebDriver session."""

    def __init__(self, app):
        self.app = app
        self.session = app.session

    def settle(self):
        """Waits two animation frames, so that what React has committed is drawn and its effects ran."""
        self.session.execute_async(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done(null)))")

    def screenshot(self, name):
        self.settle()
        self.app.screenshot(name)

    def open_tab(self, label):
        self.app.click("header nav button", label)

    def active_tab(self):
        return self.session.execute("return document.querySelector('header nav [aria-pressed=true]').textContent")

    def status(self):
        return self.session.execute("return document.querySelector(\"[data-part='status']\")?.textContent ?? null")

    def wait_for_status(self, line, timeout=30):
        wait_until(lambda: self.status() == line, timeout, f"the status line {line!r} (it reads {self.status()!r})")

    def cards(self):
        """(title, badge, button text) of every card shown."""
        return [tuple(card) for card in self.session.execute(
            "return [...document.querySelectorAll('article')].map((card) => ["
            "  card.getAttribute('aria-label'),"
            "  [...card.querySelectorAll('span')].find((s) => s.textContent.endsWith(' Cheats'))?.textContent,"
            "  card.querySelector('button').textContent])")]

    def network_line(self):
        return self.session.execute(
            "return [...document.querySelectorAll('span')]"
            "  .find((s) => s.textContent.startsWith('Central Aether Network'))?.textContent ?? null")

    def entry_script(self):
        """The text of the page's own module script."""
        return self.session.execute_async(
            "const done = arguments[0];"
            "fetch(document.querySelector('script[type=module]').src)"
            "  .then((reply) => reply.text()).then(done, (error) => done(String(error)))")

    def install(self, title):
        self.app.click(f"article[aria-label={json.dumps(title)}] button", "")
        wait_until(lambda: "Dashboard" in self.active_tab(), 20, "the dashboard after the install")
        # The root stores its library in an effect after the screen has changed.
        wait_until(lambda: self.library()[0]["title"] == title, 20, f"{title!r} first in the stored library")

    def library(self):
        return json.loads(self.session.execute("return localStorage.getItem(arguments[0])", LIBRARY_KEY))


class WithoutCatalogue(unittest.TestCase):
    """The shipped build: its catalogue host does not exist, so the built-in list answers."""

    def test_lists_the_built_in_trainers_and_installs_one_without_a_download(self):
        with Harness() as app:
            app.wait_for_page()
            page = Browser(app)
            # A fresh library is the whole built-in catalogue; the root writes it again once it has
            # drawn, so the test changes it only after that.
            app.element("header nav button", "Aether Cloud")
            page.settle()
            built_in = page.library()
            self.assertEqual(len(built_in), 26)
            # Leave one built-in trainer out of the library, so that the browser offers it.
            far_cry = next(trainer for trainer in built_in if trainer["id"] == "far_cry_6")
            app.session.execute("localStorage.setItem(arguments[0], JSON.stringify(arguments[1])); return null",
                                LIBRARY_KEY, [trainer for trainer in built_in if trainer["id"] != "far_cry_6"])
            # The driver's refresh answers once the new document has loaded.
            app.session.command("POST", "/refresh", {})
            app.wait_for_page()
            page.open_tab("Aether Cloud")
            page.wait_for_status(f"Showing {len(built_in)} matching games")
            self.assertEqual(page.network_line(), "Central Aether Network • catalogue.pistonveil.invalid")
            cards = page.cards()
            self.assertEqual([title for title, _, _ in cards], [trainer["title"] for trainer in built_in])
            self.assertEqual(cards[built_in.index(far_cry)],
                             (far_cry["title"], f"{len(far_cry['cheats'])} Cheats", "Get Trainer"))
            self.assertEqual({button for title, _, button in cards if title != far_cry["title"]}, {"Installed"})
            page.screenshot("catalogue-browser-built-in")

            page.install(far_cry["title"])
            library = page.library()
            self.assertEqual(library[0], far_cry)
            self.assertEqual([trainer["id"] for trainer in library[1:]],
                             [trainer["id"] for trainer in built_in if trainer["id"] != "far_cry_6"])


SUMMARIES = [
    {"id": "brass_golem", "title": "Brass Golem Arena", "executable": "BrassGolem.exe", "version": "2.1",
     "author": "Loopback Guild", "cheats_count": 2, "cover_url": None},
    {"id": "steam_frontier", "title": "Steam Frontier", "executable": "SteamFrontier-Win64-Shipping.exe",
     "version": "0.9", "author": "", "cheats_count": 0},
    {"id": "aether_skies", "title": "Aether Skies", "executable": "AetherSkies.exe", "version": "1.0",
     "author": "Loopback Guild", "cheats_count": 7},
]
GOLEM = {
    "id": "brass_golem", "title": "Brass Golem Arena", "executable": "BrassGolem.exe", "version": "2.1",
    "author": "Loopback Guild",
    "cheats": [
        {"id": "golem_god", "name": "Unbreakable Plating", "category": "Vigor & Defense",
         "cheat_type": "toggle", "is_enabled": False, "hotkey": "Num 1"},
        {"id": "golem_coins", "name": "Cog Purse", "category": "Wealth & Commerce",
         "cheat_type": "nixiecounter", "is_enabled": False, "value": 5000},
    ],
}
JSON_HEADERS = {"Content-Type": "application/json"}
PLAN = {
    "/api/v1/trainers/index.json": {
        "headers": JSON_HEADERS,
        "body": json.dumps({"version": "1", "updated_at": "2026-01-01", "games_count": 3, "trainers": SUMMARIES}),
    },
    "/api/v1/trainers/brass_golem.json": {"headers": JSON_HEADERS, "body": json.dumps(GOLEM)},
    "*": {"status": 404, "reason": "Not Found"},
}


class WithLocalCatalogue(unittest.TestCase):
    """The test build against a local HTTPS catalogue issued by the authority it trusts."""

    def setUp(self):
        folder = os.environ["PV_CATALOGUE_CA_DIR"]
        os.makedirs(folder, exist_ok=True)
        catalogue_server.make_certificates(folder)
        context = catalogue_server.ssl.SSLContext(catalogue_server.ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, "ip.pem"), os.path.join(folder, "ip.key"))
        self.requests = []
        # The stand-in reports each request through its module's `emit`; keep them here instead.
        original_emit = catalogue_server.emit
        catalogue_server.emit = self.requests.append
        self.addCleanup(setattr, catalogue_server, "emit", original_emit)
        server = catalogue_server.Server("https", PLAN, {}, context)
        # The test build reads its catalogue's port from here, so every run serves on a free port
        # of its own.
        self.port = server.server_address[1]
        os.environ["PV_CATALOGUE_TEST_PORT"] = str(self.port)
        self.addCleanup(os.environ.pop, "PV_CATALOGUE_TEST_PORT", None)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)

    def test_lists_the_service_index_and_installs_a_downloaded_trainer(self):
        with Harness(program=os.environ["PV_CATALOGUE_TEST_PROGRAM"]) as app:
            app.wait_for_page()
            page = Browser(app)
            page.open_tab("Aether Cloud")
            page.wait_for_status("Showing 3 matching games")
            self.assertEqual(page.network_line(), "Central Aether Network • 127.0.0.1")
            # The page's own address for the service, which it reads when the core brings nothing.
            self.assertIn(f"https://127.0.0.1:{self.port}/api/v1", page.entry_script())
            self.assertEqual(page.cards(), [
                ("Brass Golem Arena", "2 Cheats", "Get Trainer"),
                ("Steam Frontier", "5 Cheats", "Get Trainer"),
                ("Aether Skies", "7 Cheats", "Get Trainer"),
            ])
            page.screenshot("catalogue-browser-local-service")

            page.install("Brass Golem Arena")
            installed = page.library()[0]
            self.assertEqual({key: installed[key] for key in ("id", "title", "executable", "version", "author")},
                             {key: GOLEM[key] for key in ("id", "title", "executable", "version", "author")})
            self.assertEqual([(cheat["id"], cheat["name"], cheat["value"]) for cheat in installed["cheats"]],
                             [("golem_god", "Unbreakable Plating", None), ("golem_coins", "Cog Purse", 5000)])
        self.assertEqual([request["path"] for request in self.requests],
                         ["/api/v1/trainers/index.json", "/api/v1/trainers/brass_golem.json"])


if __name__ == "__main__":
    unittest.main()
