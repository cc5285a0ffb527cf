"""The real program under Xvfb, driven through WebKitWebDriver: window, entry page, bridge, exit."""

import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from pvdriver import WINDOW_TITLE, Display, Harness, output_folder, wait_until


class RunningProgram(unittest.TestCase):
    def setUp(self):
        self.app = Harness.started_for(self)

    def test_opens_its_window_centred_with_its_title_and_size(self):
        self.assertEqual(self.app.window_title(), WINDOW_TITLE)
        x, y, width, height = self.app.window_geometry()
        self.assertEqual((width, height), (1180, 780))
        self.assertEqual((x, y), ((1920 - 1180) // 2, (1080 - 780) // 2))
        # The page's title does not become the window's.
        self.assertNotEqual(self.app.session.title(), WINDOW_TITLE)

    def test_cannot_be_made_smaller_than_its_minimum(self):
        self.app.x_tool("xdotool", "windowsize", str(self.app.window_id), "500", "400")
        time.sleep(0.5)
        _, _, width, height = self.app.window_geometry()
        self.assertGreaterEqual(width, 960)
        self.assertGreaterEqual(height, 640)

    def test_zoom_keys_and_wheel_leave_the_page_size_unchanged(self):
        size = "return [window.innerWidth, window.innerHeight, window.devicePixelRatio]"
        before = self.app.session.execute(size)
        window = str(self.app.window_id)
        self.app.x_tool("xdotool", "windowfocus", "--sync", window)
        self.app.x_tool("xdotool", "key", "--window", window, "ctrl+plus", "ctrl+equal", "ctrl+minus")
        self.app.x_tool("xdotool", "mousemove", "--window", window, "400", "300",
                        "keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl")
        time.sleep(0.5)
        self.assertEqual(self.app.session.execute(size), before)

    def test_loads_the_entry_page_from_its_own_origin(self):
        self.assertTrue(self.app.session.url().startswith("pistonveil://localhost/"), self.app.session.url())
        self.assertTrue(self.app.session.execute("return document.getElementById('root') !== null"))
        self.assertTrue(self.app.session.execute("return window.isSecureContext"))
        path = self.app.screenshot("entry-page")
        with open(path, "rb") as picture:
            self.assertEqual(picture.read(8), b"\x89PNG\r\n\x1a\n")

    def test_answers_commands_through_the_bridge(self):
        cases = [
            ("list_frozen_cmd", None, {"ok": []}),
            ("unfreeze_value_cmd", {"id": "nothing"}, {"ok": False}),
            ("read_memory_cmd", {"pid": 1, "address": 4096, "size": 0}, {"ok": None}),
            ("get_modules_cmd", {"pid": "12"},
             {"error": 'invalid args `pid` for command `get_modules_cmd`: invalid type: string "12", expected u32'}),
            ("write_memory_int32_cmd", {"pid": 1, "address": 4096, "value": 2147483648},
             {"error": "invalid args `value` for command `write_memory_int32_cmd`: "
                       "invalid value: integer `2147483648`, expected i32"}),
            ("get_modules_cmd", None,
             {"error": "invalid args `pid` for command `get_modules_cmd`: "
                       "command get_modules_cmd missing required key pid"}),
            ("First_Scan_Cmd", {}, {"error": "Command First_Scan_Cmd not found"}),
        ]
        for command, args, answer in cases:
            with self.subTest(command=command, args=args):
                self.assertEqual(self.app.invoke(command, args), answer)

    def test_sends_a_typed_array_as_a_bytes_payload(self):
        answer = self.app.session.execute_async(
            "const done = arguments[0];"
            "window.__PISTONVEIL__.invoke('get_modules_cmd', new Uint8Array([1, 2, 3]))"
            "  .then((ok) => done({ok}), (error) => done({error, type: typeof error}));")
        self.assertEqual(answer, {
            "error": "invalid args `pid` for command `get_modules_cmd`: command get_modules_cmd expected a value "
                     "for key pid but the IPC call used a bytes payload",
            "type": "string"})

    def test_a_catalogue_command_answers_later(self):
        answer = self.app.invoke("fetch_cloud_trainer_cmd", {"gameId": 5})
        self.assertEqual(answer, {"error": "invalid args `gameId` for command `fetch_cloud_trainer_cmd`: "
                                           "invalid type: integer `5`, expected a string"})

    def test_serves_its_files_with_their_content_type(self):
        answers = self.app.session.execute_async(
            "const done = arguments[0];"
            "Promise.all(['/', '/dashboard', '/favicon.svg', '/assets/'].map((path) => fetch(path)"
            "  .then(async (reply) => [path, reply.status, reply.headers.get('content-type'), await reply.text()])))"
            "  .then(done, (error) => done(String(error)));")
        entry = answers[0][3]
        self.assertIn('<div id="root">', entry)
        for path, status, content_type, body in answers:
            with self.subTest(path=path):
                self.assertEqual(status, 200)
                self.assertEqual(content_type, "image/svg+xml" if path == "/favicon.svg" else "text/html")
                if path != "/favicon.svg":
                    self.assertEqual(body, entry)

    def test_does_not_navigate_away_from_its_own_origin(self):
        before = self.app.session.url()
        # A link to another site, a file (what dropping a file on a web view opens) and a new window.
        for script in ("window.location.href = 'https://example.invalid/'",
                       "window.location.href = 'file:///etc/hostname'",
                       "window.open('https://example.invalid/popup')"):
            with self.subTest(script=script):
                self.app.session.execute(script + "; return null")
                time.sleep(0.5)
                self.assertEqual(self.app.session.url(), before)
        self.assertEqual(self.app.invoke("list_frozen_cmd"), {"ok": []})

    def test_loads_no_frame_of_another_origin(self):
        # Such a frame could reach the bridge's message handler; it never gets a document.
        answer = self.app.session.execute_async(
            "const done = arguments[0];"
            "window.addEventListener('message', (event) => done(String(event.data)));"
            "const frame = document.createElement('iframe');"
            "frame.src = 'data:text/html,' + encodeURIComponent('<script>parent.postMessage(\"loaded\", \"*\")</' + 'script>');"
            "document.body.appendChild(frame);"
            "setTimeout(() => done('not loaded'), 2000);")
        self.assertEqual(answer, "not loaded")

    def test_answers_no_command_for_a_page_of_another_origin(self):
        self.app.session.command("POST", "/url", {"url": "about:blank"})
        wait_until(lambda: self.app.session.url() == "about:blank", 10, "the blank page")
        # Such a page gets no bridge object, but it can reach the channel beneath it.
        self.assertTrue(self.app.session.execute("return window.__PISTONVEIL__ === undefined"))
        answer = self.app.session.execute_async(
            "const done = arguments[0];"
            "window.webkit.messageHandlers.pistonveil.postMessage(JSON.stringify({cmd: 'list_frozen_cmd', args: {}}))"
            "  .then((ok) => done({ok}), (error) => done({error: error instanceof Error ? error.message : error}));")
        self.assertEqual(answer, {"error": "Command list_frozen_cmd is only answered for the application's own pages"})

    def test_closing_the_window_ends_the_program_with_status_0(self):
        self.app.close_window()
        self.assertEqual(self.app.exit_status(), 0)
        with open(self.app.log_file()) as log:
            first = log.readline()
        self.assertRegex(first, r"^\[\d{4}-\d\d-\d\d\]\[\d\d:\d\d:\d\d\]\[(ERROR|WARN|INFO|DEBUG|TRACE)\]\[[^\]]+\] ")


class Restart(unittest.TestCase):
    def test_local_storage_survives_a_restart(self):
        home = tempfile.mkdtemp(prefix="pv-e2e-home-")
        self.addCleanup(shutil.rmtree, home, True)
        with Harness(home=home) as first:
            first.wait_for_page()
            first.session.execute("localStorage.setItem('pv-e2e', 'kept'); return null")
            first.close_window()
            self.assertEqual(first.exit_status(), 0)
        with Harness(home=home) as second:
            second.wait_for_page()
            self.assertEqual(second.session.execute("return localStorage.getItem('pv-e2e')"), "kept")


class FatalStart(unittest.TestCase):
    def test_fails_with_status_101_and_the_fatal_text(self):
        # (what is wrong, whether a display is there, what makes the data folder, the text after
        # the fatal one): no display; a file where the log folder's parent should be.
        cases = [
            ("no display", False, None, ""),
            ("log folder blocked", True, "file", "cannot create the log folder "),
        ]
        for what, with_display, data, detail in cases:
            with self.subTest(what=what):
                home = tempfile.mkdtemp(prefix="pv-e2e-fatal-")
                self.addCleanup(shutil.rmtree, home, True)
                env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
                if with_display:
                    display = Display()
                    self.addCleanup(display.stop)
                    env["DISPLAY"] = display.name
                data_home = os.path.join(home, "data")
                if data == "file":
                    os.makedirs(data_home)
                    with open(os.path.join(data_home, "app.tarnwick.pistonveil"), "w") as blocker:
                        blocker.write("a file where a folder should be")
                env.update(HOME=home, XDG_DATA_HOME=data_home)
                result = subprocess.run([os.environ["PV_PROGRAM"]], env=env, capture_output=True, text=True,
                                        timeout=60)
                self.assertEqual(result.returncode, 101, result.stderr)
                self.assertRegex(result.stderr,
                                 r"thread 'main' failed at src/lib/startup\.cpp:\d+:\d+:\n"
                                 r"error while running Pistonveil application: " + re.escape(detail))


if __name__ == "__main__":
    unittest.main()
