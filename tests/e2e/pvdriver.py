"""End-to-end harness for the real program: a private X display (Xvfb), WebKitWebDriver, and the
program started by the driver in a temporary home. Python standard library only.

    from pvdriver import Harness

    with Harness() as app:                      # Xvfb, driver, session, window found
        app.session.execute("return document.readyState")
        app.invoke("list_frozen_cmd")           # {"ok": value} or {"error": text}
        app.click("button", "Refresh")          # the first button whose text holds "Refresh"
        app.screenshot("dashboard")             # PNG under the e2e output folder
        app.close_window()                      # as a user would; then app.exit_status()

Environment: PV_PROGRAM (the program), PV_E2E_OUT (screenshots and logs; default ./e2e-out).
"""

import base64
import ctypes
import ctypes.util
import json
import os
import shutil
import socket
import subprocess
import tempfile
import time
import urllib.error
import urllib.request

APPLICATION_NAME = "Pistonveil"  # what the program gives g_set_application_name
WINDOW_TITLE = "Pistonveil - Steampunk Game Trainer & Creator"
ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"
# How long one driver call may take before the driver counts as hung. Generous: on a busy machine
# a screenshot alone has taken over 30 s.
REPLY_LIMIT = 120


class HarnessError(Exception):
    pass


# Every wait is for a state, and its caller names how long that state may take on an idle
# machine. The limit only tells a hang from a slow machine, so every wait allows PATIENCE times
# the named time: a loaded two-core machine (where a screenshot alone has taken over 30 s) never
# runs into one, and a hang still ends.
PATIENCE = 10


def wait_until(condition, timeout, what, interval=0.1):
    """Polls condition() until it returns a true value, which is returned; raises after
    PATIENCE times `timeout` seconds."""
    limit = timeout * PATIENCE
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise HarnessError(f"timed out after {limit} s waiting for {what}")
        time.sleep(interval)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def output_folder():
    folder = os.environ.get("PV_E2E_OUT", os.path.join(os.getcwd(), "e2e-out"))
    os.makedirs(folder, exist_ok=True)
    return folder


class Display:
    """A private Xvfb server; `env` is the environment that points at it."""

    def __init__(self, width=1920, height=1080):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number:
            self.process.kill()
            raise HarnessError("Xvfb did not start")
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)

    def stop(self):
        stop_process(self.process)


def stop_process(process, grace=5):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


class Session:
    """One W3C WebDriver session: plain HTTP calls to the driver."""

    def __init__(self, port, capabilities, timeout=60):
        self.base = f"http://127.0.0.1:{port}"
        answer = self.call("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}}, timeout=timeout)
        self.id = answer["sessionId"]

    def call(self, method, path, body=None, timeout=REPLY_LIMIT):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as reply:
                return json.load(reply)["value"]
        except urllib.error.HTTPError as error:
            detail = error.read().decode(errors="replace")
            raise HarnessError(f"{method} {path} failed with {error.code}: {detail}") from None

    def command(self, method, path, body=None, timeout=REPLY_LIMIT):
        return self.call(method, f"/session/{self.id}{path}", body, timeout)

    def url(self):
        return self.command("GET", "/url")

    def title(self):
        """The page's document.title (the window's own title: Harness.window_title)."""
        return self.command("GET", "/title")

    def execute(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args, timeout=REPLY_LIMIT):
        """Runs `script` with a callback as its last argument; answers what it passes to the callback."""
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)}, timeout=timeout)

    def find(self, css):
        return self.command("POST", "/element", {"using": "css selector", "value": css})[ELEMENT_KEY]

    def find_all(self, css):
        return [e[ELEMENT_KEY] for e in self.command("POST", "/elements", {"using": "css selector", "value": css})]

    def wait_for(self, css, timeout=15):
        def found():
            elements = self.find_all(css)
            return elements[0] if elements else None
        return wait_until(found, timeout, f"an element {css}")

    def wait_for_text(self, css, text, timeout=15):
        """The first element matching css whose text contains `text`, waited for."""
        def found():
            answer = self.execute(
                "const [css, text] = arguments;"
                "return [...document.querySelectorAll(css)].find((e) => e.textContent.includes(text)) ?? null;",
                css, text)
            return answer[ELEMENT_KEY] if answer else None
        return wait_until(found, timeout, f"{css} with the text {text!r}")

    def click(self, element):
        self.command("POST", f"/element/{element}/click", {})

    def text(self, element):
        return self.command("GET", f"/element/{element}/text")

    def screenshot_png(self):
        return base64.b64decode(self.command("GET", "/screenshot"))

    def delete(self):
        try:
            self.call("DELETE", f"/session/{self.id}", timeout=15)
        except (HarnessError, OSError):
            pass


class _XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_window(display_name, window_id):
    """Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW)."""
    xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(_XEvent)]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise HarnessError(f"cannot open display {display_name}")
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        xlib.XSendEvent(display, window_id, 0, 0, ctypes.byref(event))
        xlib.XFlush(display)
    finally:
        xlib.XCloseDisplay(display)


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class ScreenReader:
    """Reads pixels of an X screen directly (a few milliseconds a picture, fast enough to catch each
    frame of a window's first second)."""

    def __init__(self, display_name):
        self.xlib = xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XGetImage.restype = ctypes.POINTER(_XImage)
        xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise HarnessError(f"cannot open display {display_name}")
        self.root = xlib.XDefaultRootWindow(self.display)

    def pixels(self, x, y, width, height, step=1):
        """The (red, green, blue) of every `step`-th pixel in both directions of the rectangle, by rows."""
        image = self.xlib.XGetImage(self.display, self.root, x, y, width, height, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise HarnessError("cannot read the screen")
        try:
            row_bytes = image.contents.bytes_per_line
            data = ctypes.string_at(image.contents.data, row_bytes * height)
        finally:
            self.xlib.XDestroyImage(image)
        # 32 bits a pixel, blue first (the layout of Xvfb's 24-bit screens).
        return [(data[at + 2], data[at + 1], data[at])
                for row in range(0, height, step)
                for at in range(row * row_bytes, row * row_bytes + width * 4, step * 4)]

    def close(self):
        self.xlib.XCloseDisplay(self.display)


def process_children(pid):
    """Pids of the direct children of `pid`, from /proc."""
    found = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(name))
    return found


def process_name(pid):
    try:
        with open(f"/proc/{pid}/comm") as name:
            return name.read().strip()
    except OSError:
        return ""


class Harness:
    """Starts everything for one test and tears it all down again (a context manager)."""

    def __init__(self, program=None, home=None, startup_timeout=60):
        """`home`: a folder to run in and keep (to start the program twice in the same home);
        by default a fresh temporary one that is removed afterwards."""
        self.program = program or os.environ.get("PV_PROGRAM")
        self.given_home = home
        if not self.program or not os.access(self.program, os.X_OK):
            raise HarnessError(f"no program to test (PV_PROGRAM={self.program!r})")
        self.startup_timeout = startup_timeout
        self.display = None
        self.driver = None
        self.session = None
        self.window_id = None
        self.home = None

    # -- start and stop ------------------------------------------------------------------------

    @classmethod
    def started_for(cls, test, **options):
        """A harness started for `test` (a unittest.TestCase), its page loaded; it is torn down
        when the test ends, however it ends."""
        app = cls(**options)
        test.addCleanup(app.stop)
        app.start()
        app.wait_for_page()
        return app

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.stop()
            raise
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        self.home = self.given_home or tempfile.mkdtemp(prefix="pv-e2e-")
        for name in ("exit-status", "program-stderr"):
            if os.path.exists(os.path.join(self.home, name)):
                os.remove(os.path.join(self.home, name))
        self.status_file = os.path.join(self.home, "exit-status")
        self.stderr_file = os.path.join(self.home, "program-stderr")
        # The driver starts the program through this wrapper, which records how the program ended.
        self.wrapper = os.path.join(self.home, "run-program")
        with open(self.wrapper, "w") as script:
            script.write("#!/bin/sh\n"
                         f"'{self.program}' \"$@\" 2>>'{self.stderr_file}'\n"
                         f"echo $? > '{self.status_file}'\n")
        os.chmod(self.wrapper, 0o755)

        self.display = Display()
        env = dict(self.display.env, HOME=self.home,
                   XDG_DATA_HOME=os.path.join(self.home, "data"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                   XDG_CONFIG_HOME=os.path.join(self.home, "config"))
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        port = free_port()
        self.driver_log = open(os.path.join(self.home, "driver.log"), "w")
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={port}"], env=env,
                                       stdout=self.driver_log, stderr=subprocess.STDOUT)
        wait_until(lambda: self._driver_ready(port), 20, "WebKitWebDriver to listen")
        self.session = Session(port, {
            "browserName": APPLICATION_NAME,
            "webkitgtk:browserOptions": {"binary": self.wrapper, "args": []},
        }, timeout=self.startup_timeout)
        self.window_id = wait_until(self.find_window, 20, f"a window titled {WINDOW_TITLE!r}")

    @staticmethod
    def _driver_ready(port):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/status", timeout=2) as reply:
                return json.load(reply)["value"].get("ready", True)
        except OSError:
            return False

    def stop(self):
        if self.session is not None:
            self.session.delete()
            self.session = None
        stop_process(self.driver)
        if getattr(self, "driver_log", None):
            self.driver_log.close()
        if self.display is not None:
            self.display.stop()
        if self.home:
            # The last run's logs stay in the output folder for a look after a failure.
            keep = os.path.join(output_folder(), "last-run")
            shutil.rmtree(keep, ignore_errors=True)
            shutil.copytree(self.home, keep, ignore=shutil.ignore_patterns("cache", "run-program"),
                            ignore_dangling_symlinks=True, dirs_exist_ok=True)
            if not self.given_home:
                shutil.rmtree(self.home, ignore_errors=True)
            self.home = None

    # -- the window ----------------------------------------------------------------------------

    def x_tool(self, *args):
        result = subprocess.run(list(args), env=self.display.env, capture_output=True, text=True, timeout=10)
        return result.stdout if result.returncode == 0 else ""

    def find_window(self):
        """The program's top-level window with the configured title, as an X window id, or None."""
        for line in self.x_tool("xdotool", "search", "--onlyvisible", "--name", "^Pistonveil").split():
            window = int(line)
            if self.window_title(window) == WINDOW_TITLE:
                return window
        return None

    def window_title(self, window=None):
        out = self.x_tool("xprop", "-id", str(window or self.window_id), "-notype", "_NET_WM_NAME", "WM_NAME")
        for line in out.splitlines():
            if " = " in line and not line.strip().endswith("not found."):
                return json.loads(line.split(" = ", 1)[1])
        return None

    def window_geometry(self):
        """(x, y, width, height) of the window on the screen."""
        out = self.x_tool("xwininfo", "-id", str(self.window_id))
        fields = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def close_window(self):
        send_delete_window(self.display.name, self.window_id)

    def visible_windows(self):
        """Ids of the screen's mapped top-level windows (the program's window, its dialogs and menus)."""
        return set(self.x_tool("xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--class", "").split())

    def press_key(self, window, key):
        """Gives `window` the keyboard and presses `key` (X key name) as a user would."""
        self.x_tool("xdotool", "windowfocus", "--sync", str(window))
        self.x_tool("xdotool", "key", key)

    def web_processes(self):
        """Pids of the program's own web processes."""
        program = self.program_pid()
        return [] if program is None else [child for child in process_children(program)
                                           if process_name(child).startswith("WebKitWebProces")]

    def exit_status(self, timeout=20):
        """The program's exit status once it has ended."""
        def ended():
            try:
                with open(self.status_file) as status:
                    text = status.read().strip()
                return text or None
            except FileNotFoundError:
                return None
        return int(wait_until(ended, timeout, "the program to end"))

    def program_stderr(self):
        try:
            with open(self.stderr_file) as err:
                return err.read()
        except FileNotFoundError:
            return ""

    def program_pid(self):
        """The process id of the program the driver started (a child of the wrapper), or None."""
        program = os.path.realpath(self.program)
        pending = [self.driver.pid]
        while pending:
            pid = pending.pop()
            try:
                if os.path.realpath(f"/proc/{pid}/exe") == program:
                    return pid
            except OSError:
                continue  # a process that ended meanwhile
            pending.extend(process_children(pid))
        return None

    def log_file(self):
        return os.path.join(self.home, "data", "app.tarnwick.pistonveil", "logs", "Pistonveil.log")

    # -- the page ------------------------------------------------------------------------------

    def invoke(self, command, args=None, timeout=REPLY_LIMIT):
        """Sends a command through the page's bridge: {"ok": answer} or {"error": rejection}."""
        return self.session.execute_async(
            "const [cmd, args, done] = arguments;"
            "const call = args === null ? window.__PISTONVEIL__.invoke(cmd)"
            "                           : window.__PISTONVEIL__.invoke(cmd, args);"
            "call.then((ok) => done({ok}), (error) => done({error}));",
            command, args, timeout=timeout)

    def element(self, css, text):
        """The first element matching css whose text contains `text`, waited for."""
        return self.session.wait_for_text(css, text)

    def click(self, css, text):
        """Clicks the first element matching css whose text contains `text`, once it is there."""
        self.session.click(self.element(css, text))

    def wait_for_page(self, timeout=20):
        wait_until(lambda: self.session.execute("return document.readyState") == "complete", timeout,
                   "the page to load")

    def screenshot(self, name):
        """Saves the web view's picture as <name>.png in the output folder; answers its path."""
        path = os.path.join(output_folder(), f"{name}.png")
        with open(path, "wb") as picture:
            picture.write(self.session.screenshot_png())
        return path

    def screen_shot(self, name):
        """Saves the whole X screen (window frame included) as <name>.png; answers its path."""
        path = os.path.join(output_folder(), f"{name}.png")
        subprocess.run(["import", "-window", "root", path], env=self.display.env, check=True, timeout=30)
        return path
