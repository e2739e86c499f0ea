"""How ume's process lives and ends in real windows: a restart leaves nothing
behind, programs ume starts get SIGPIPE's default action, and ume ends cleanly
while a background thread still holds a handle and sleeps."""

import os
import pathlib
import unittest

from e2e_session import launch, session, setUpModule, wait_for_page  # noqa: F401
from ume_process import (GUARD_SECONDS, descendants, engine_processes, parent_of, process_ids,
                         wait_until)

SIGPIPE_BIT = 1 << (13 - 1)


def state_of(pid):
    """The one-letter state of a process ("Z" for a zombie), or None once it is gone."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_bytes()
    except OSError:
        return None
    return stat[stat.rindex(b")") + 2:].split()[0].decode()


def signal_masks(status_text):
    """The ignored and caught signal masks of a /proc/<pid>/status text."""
    masks = {}
    for line in status_text.splitlines():
        name, _, value = line.partition(":")
        if name in ("SigIgn", "SigCgt"):
            masks[name] = int(value.strip(), 16)
    return masks


def zombies_of(pid):
    return [p for p in process_ids() if parent_of(p) == pid and state_of(p) == "Z"]


class Restart(unittest.TestCase):
    def test_restart_ends_the_old_process_and_leaves_nothing_behind(self):
        since = session().site.reports.mark()
        ume = launch("restart-clean")
        self.addCleanup(ume.stop)
        page = wait_for_page(since, path="/")
        old_pid = ume.only_pid()
        old_engine = engine_processes(old_pid, "Network") + engine_processes(old_pid, "Web")
        self.assertTrue(old_engine, "no engine processes found")

        since, health_since = session().site.reports.mark(), session().site.hits.mark()
        # Whatever answer the old page got would be reported before its process ended.
        session().site.start(page["load"], "api.invoke('restart_app').then("
                             "(value) => report({kind: 'restart answered', value}),"
                             " (error) => report({kind: 'restart answered', error: String(error)}));")
        # The new process begins at the start screen (only it asks for the
        # health check) and leads to the site once more.
        session().site.hits.wait_for(lambda hit: hit["path"] == "/api/health", health_since,
                                     what="the start screen's health check")
        wait_for_page(since, path="/")

        # The old process went through its ordinary shutdown rather than
        # giving its place to the new program.
        self.assertEqual(ume.first.wait(timeout=GUARD_SECONDS), 0)
        new_pid = ume.only_pid()
        self.assertNotEqual(new_pid, old_pid)
        # Its engine processes ended and were reaped: not even zombies are left.
        wait_until(lambda: all(state_of(p) is None for p in old_engine),
                   "the old engine processes to be gone")
        # The old page's processes are gone: nothing of theirs is still on its way.
        self.assertEqual(session().site.reports.matching(
            lambda r: r.get("kind") == "restart answered", since), [])
        self.assertEqual(zombies_of(new_pid), [])
        new_engine = set(engine_processes(new_pid, "Network") + engine_processes(new_pid, "Web"))
        self.assertTrue(new_engine)
        self.assertEqual(set(descendants(new_pid)) - new_engine, set(),
                         "the new process has children other than its engine processes")


def launch_with_background_thread(name):
    """A launch whose test-only background thread has reported and sleeps;
    returns the launch, its first page's hello and the report file."""
    report = pathlib.Path(session().work.name, f"{name}-background.txt")
    since = session().site.reports.mark()
    ume = launch(name, env={"UME_E2E_BACKGROUND_REPORT": str(report)})
    page = wait_for_page(since, path="/")
    wait_until(lambda: report.exists() and "sleeping" in report.read_text(),
               "the background thread to sleep")
    return ume, page, report


class BackgroundThread(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ume, _, cls.report = launch_with_background_thread("background")
        cls.pid = cls.ume.only_pid()

    @classmethod
    def tearDownClass(cls):
        cls.ume.stop()

    def test_a_write_to_a_closed_pipe_fails_with_epipe(self):
        self.assertIn("closed pipe: EPIPE\n", self.report.read_text())

    def test_a_program_ume_starts_sees_sigpipe_at_its_default(self):
        child = signal_masks(self.report.read_text())
        self.assertIn("SigIgn", child, self.report.read_text())
        self.assertFalse(child["SigIgn"] & SIGPIPE_BIT, "SIGPIPE is ignored in ume's child")
        own = signal_masks(pathlib.Path(f"/proc/{self.pid}/status").read_text())
        self.assertFalse(own["SigIgn"] & SIGPIPE_BIT, "ume ignores SIGPIPE")
        self.assertTrue(own["SigCgt"] & SIGPIPE_BIT, "ume does not catch SIGPIPE")

    def test_the_thread_is_named(self):
        names = [pathlib.Path(f"/proc/{self.pid}/task/{task}/comm").read_text().strip()
                 for task in os.listdir(f"/proc/{self.pid}/task")]
        self.assertIn("ume-auto-update", names)


class CleanEnd(unittest.TestCase):
    def test_ume_ends_cleanly_while_a_sleeping_thread_holds_a_handle(self):
        ume, page, _ = launch_with_background_thread("clean-end")
        self.addCleanup(ume.stop)
        # Closing the only window ends the event loop; the thread wakes and
        # still calls the main thread, which no longer takes work.
        session().site.start(page["load"], "api.window.currentWindow().close();")
        self.assertEqual(ume.first.wait(timeout=GUARD_SECONDS), 0)
        log = (ume.logs / "first.err").read_text()
        for sign in ("CRITICAL", "abort", "Abort", "terminate called"):
            self.assertNotIn(sign, log)


if __name__ == "__main__":
    unittest.main(verbosity=2)
