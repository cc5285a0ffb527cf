"""The test target program (tests/memory/target) as a stand-in game for end-to-end tests.

    with StandInGame("pv_e2e_game") as game:    # started under that process name
        game.slots["int32"]                      # the slot's address
        game.layout["code"]                      # anything else of its first line, as read
        game.command("set int32 5")              # one line in, its one answer line out

    StandInGame("pv_bench_game", args=["--resident-mb", "64"])   # with options of the target

Environment: PV_TEST_TARGET (the target program).
"""

import json
import os
import shutil
import subprocess
import tempfile


class StandInGame:
    def __init__(self, name, target=None, args=()):
        self.target = target or os.environ.get("PV_TEST_TARGET")
        if not self.target or not os.access(self.target, os.X_OK):
            raise RuntimeError(f"no test target program (PV_TEST_TARGET={self.target!r})")
        self.name = name
        self.args = list(args)
        self.process = None
        self.folder = None

    def __enter__(self):
        # A process list names the target after the file it was started from, so a link renames it.
        self.folder = tempfile.mkdtemp(prefix="pv-e2e-game-")
        link = os.path.join(self.folder, self.name)
        os.symlink(self.target, link)
        self.process = subprocess.Popen([link, *self.args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        start = json.loads(self.process.stdout.readline())
        self.layout = start
        self.pid = start["pid"]
        self.slots = start["slots"]
        self.values = start["values"]
        return self

    def __exit__(self, *exc):
        if self.process.poll() is None:
            try:
                self.command("exit")
                self.process.wait(5)
            except (OSError, ValueError, subprocess.TimeoutExpired):
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.folder, ignore_errors=True)
        return False

    def command(self, line):
        """Sends one command line and answers the target's answer line; raises when it is an error."""
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if not answer or answer.startswith("error"):
            raise RuntimeError(f"the target answered {answer!r} to {line!r}")
        return answer
