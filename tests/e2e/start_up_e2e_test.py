"""The main window as a user sees it open: the X window is made at the size
it is shown at, with no resize between, so it appears in one step."""

import pathlib
import re
import subprocess
import unittest

from e2e_session import launch, session, setUpModule, wait_for_page  # noqa: F401
from ume_process import viewable_windows, wait_until

# One event of xev's: its name, then the window it is about.
EVENT = re.compile(r"^(CreateNotify|ConfigureNotify|MapNotify) event,.*?\n\s+\S+ 0x[0-9a-f]+, "
                   r"window (0x[0-9a-f]+)(?:, \(-?\d+,-?\d+\), width (\d+), height (\d+))?",
                   re.M)


def events_of(log, window):
    """(kind, size or None) of each creation, configuration and mapping of `window`."""
    return [(kind, (int(width), int(height)) if width else None)
            for kind, which, width, height in EVENT.findall(log.read_text()) if which == window]


def window_of_process(log, pid):
    """The window of process `pid` that xev saw mapped, or None."""
    for kind, window, _, _ in EVENT.findall(log.read_text()):
        owner = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"],
                               capture_output=True, text=True).stdout
        if kind == "MapNotify" and owner.strip().endswith(f"= {pid}"):
            return window
    return None


class StartUp(unittest.TestCase):
    def test_the_main_window_is_made_at_the_size_it_is_shown_at(self):
        log = pathlib.Path(session().work.name, "start-up-x-events.txt")
        with open(log, "w") as out:
            watcher = subprocess.Popen(["xev", "-root", "-event", "substructure"], stdout=out)
        self.addCleanup(watcher.wait)
        self.addCleanup(watcher.terminate)

        since = session().site.reports.mark()
        ume = launch("start-up")
        self.addCleanup(ume.stop)
        wait_for_page(since, path="/")
        pid = ume.only_pid()
        shown = wait_until(lambda: viewable_windows(pid), "the main window")
        window = wait_until(lambda: window_of_process(log, pid), "the main window's mapping")

        events = events_of(log, window)
        kinds = [kind for kind, _ in events]
        self.assertEqual(kinds[0], "CreateNotify", events)
        before_shown = events[:kinds.index("MapNotify")]
        made_at = before_shown[0][1]
        self.assertEqual({size for _, size in before_shown}, {made_at},
                         f"resized before it was shown: {events}")
        self.assertEqual(made_at, shown[0][2:])


if __name__ == "__main__":
    unittest.main(verbosity=2)
