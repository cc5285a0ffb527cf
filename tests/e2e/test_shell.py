"""The real program under Xvfb, driven through WebKitWebDriver: window, entry page, bridge, exit."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from pvdriver import APPLICATION_NAME, WINDOW_TITLE, Display, Harness, ScreenReader, output_folder, wait_until

THEME_DARKEST = (0x0E, 0x10, 0x13)  # what the window shows before the page has drawn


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

    def test_keeps_its_process_name(self):
        # As ps, top and `pgrep pistonveil` see it: the main thread's name is the process's.
        pid = self.app.program_pid()
        self.assertIsNotNone(pid)
        with open(f"/proc/{pid}/comm") as comm:
            self.assertEqual(comm.read().strip(), os.path.basename(self.app.program)[:15])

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


class ApplicationWindow(unittest.TestCase):
    """The window behaves as an application's, not as a browser's tab."""

    def setUp(self):
        self.app = Harness.started_for(self)
        self.session = self.app.session
        self.session.execute("window.__menus = 0;"
                             "document.addEventListener('contextmenu', () => { window.__menus += 1; });"
                             "return null")

    def right_click(self, css):
        """Right-clicks the middle of the first element matching css; answers once the page saw it."""
        seen = self.session.execute("return window.__menus")
        x, y, _, _ = self.app.window_geometry()
        left, top = self.session.execute(
            "const box = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)]", css)
        self.app.x_tool("xdotool", "mousemove", str(x + left), str(y + top), "click", "3")
        wait_until(lambda: self.session.execute("return window.__menus") > seen, 20, f"a right-click on {css}")
        # The web view shows its menu as it hands the page's event back: one more round trip through
        # the web view and the menu would be on the screen.
        self.session.execute("return null")

    def test_the_page_has_no_browser_context_menu_and_a_text_field_keeps_its_own(self):
        windows = self.app.visible_windows()
        self.right_click("main h1, main h2")
        self.assertEqual(self.app.visible_windows() - windows, set())
        self.right_click("input")
        menu = wait_until(lambda: self.app.visible_windows() - windows, 20, "the text field's menu")
        self.app.screen_shot("text-field-menu")
        self.app.press_key(next(iter(menu)), "Escape")

    def test_script_dialogs_carry_the_program_name_and_answer_the_page(self):
        # (the page's call, the key pressed, what the call answers)
        cases = [
            ("confirm('Reset every trainer?')", "Return", True),
            ("confirm('Reset every trainer?')", "Escape", False),
            ("alert('Please select a target game process in the top bar first.')", "Return", None),
        ]
        for call, key, answer in cases:
            with self.subTest(call=call, key=key):
                windows = self.app.visible_windows()
                self.session.execute(f"window.__answer = 'pending'; setTimeout(() => {{ window.__answer = {call}; }});"
                                     "return null")
                dialog = wait_until(lambda: self.app.visible_windows() - windows, 20, "the dialog")
                self.assertEqual([self.app.window_title(int(window)) for window in dialog], [APPLICATION_NAME])
                self.assertEqual(self.session.command("GET", "/alert/text"), call.split("'")[1])
                self.app.press_key(next(iter(dialog)), key)
                wait_until(lambda: not (self.app.visible_windows() & dialog), 20, "the dialog to close")
                self.assertEqual(self.session.execute("return window.__answer ?? null"), answer)


class FirstFrame(unittest.TestCase):
    def test_the_window_is_dark_from_its_first_frame_until_the_page_draws(self):
        display = Display()
        self.addCleanup(display.stop)
        home = tempfile.mkdtemp(prefix="pv-e2e-frame-")
        self.addCleanup(shutil.rmtree, home, True)
        screen = ScreenReader(display.name)
        self.addCleanup(screen.close)
        env = dict(display.env, HOME=home, XDG_DATA_HOME=os.path.join(home, "data"),
                   XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        program = subprocess.Popen([os.environ["PV_PROGRAM"]], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.addCleanup(program.wait)
        self.addCleanup(program.terminate)
        frames = []

        def page_drawn():
            # Every 20th pixel of twelve rows across the window's place on the screen (centred), a few
            # milliseconds a picture, so that no frame goes by unseen; the screen is black before.
            left, top = (1920 - 1180) // 2, (1080 - 780) // 2
            pixels = [pixel for row in range(5, 780, 65)
                      for pixel in screen.pixels(left, top + row, 1180, 1, step=20)]
            if any(pixel != (0, 0, 0) for pixel in pixels):
                frames.append(pixels)
            # Drawn: more than the background in most of the window.
            return sum(pixel != THEME_DARKEST and pixel != (0, 0, 0) for pixel in pixels) > len(pixels) // 2

        wait_until(page_drawn, 120, "the page to be drawn", interval=0.01)
        # The rows are read one after the other, so the window may appear between two of them: the
        # first picture can hold the black screen beside the window.
        self.assertEqual(set(frames[0]) - {(0, 0, 0)}, {THEME_DARKEST})
        light = [index for index, pixels in enumerate(frames)
                 if sum(min(pixel) > 200 for pixel in pixels) > len(pixels) // 2]
        self.assertEqual(light, [], f"light frames of {len(frames)}")


class LostWebProcess(unittest.TestCase):
    def test_the_page_comes_back_once_and_then_a_message_stands_in_the_window(self):
        app = Harness.started_for(self)
        first = wait_until(app.web_processes, 20, "the web process")
        os.kill(first[0], signal.SIGKILL)

        def log():
            with open(app.log_file()) as text:
                return text.read()

        # Back: a new web process whose page sends its commands again.
        wait_until(lambda: "reloading the page" in log() and "invoke " in log().split("reloading the page")[1],
                   60, "the reloaded page's commands")
        second = app.web_processes()
        self.assertTrue(second and second[0] != first[0], second)
        app.screen_shot("page-reloaded")

        os.kill(second[0], signal.SIGKILL)
        wait_until(lambda: "it is not reloaded" in log(), 60, "the second end")
        self.assertEqual(app.find_window(), app.window_id)
        self.assertEqual(app.web_processes(), [])
        app.screen_shot("page-lost")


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
