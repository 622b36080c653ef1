"""Runs `bureau kalender` for the calendar's tests and reads its --text output."""
import re
import subprocess
import sys
from datetime import date

LINE = re.compile(r"^(\d\d)\.(\d\d)\.(\d{4})  (\S+) +(.+?) +(\d+)(?:  (ja|nein))?$")


class Kalender:
    """The program as the tests call it: `bureau run kalender.lua ARGS`."""

    def __init__(self, argv):
        if len(argv) != 3:
            sys.exit(f"usage: {argv[0]} BUREAU KALENDER.LUA")
        self.bureau, self.script = argv[1], argv[2]

    def run(self, *args, env=None):
        return subprocess.run([self.bureau, "run", self.script, *args], capture_output=True, env=env)

    def ok(self, *args, env=None):
        done = self.run(*args, env=env)
        if done.returncode != 0:
            raise AssertionError(f"kalender {' '.join(args)}: exit {done.returncode}: {done.stderr.decode()}")
        return done.stdout

    def text(self, *args):
        """The day lines of --text: dicts of day, weekday, names, week, legal (None when not said)."""
        days = []
        for line in self.ok("--text", *args).decode("utf-8").splitlines():
            m = LINE.match(line)
            if m:
                d, mo, y, weekday, names, week, legal = m.groups()
                days.append({"day": date(int(y), int(mo), int(d)), "weekday": weekday,
                             "names": names.split(" / "), "week": int(week),
                             "legal": None if legal is None else legal == "ja"})
            elif re.match(r"^\d", line):
                raise AssertionError(f"unreadable line: {line!r}")
        return days
