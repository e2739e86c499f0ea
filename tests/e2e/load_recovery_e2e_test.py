"""Recovery from loads that do not finish and from web processes that end, in
the real engine. The load watchdog's first timeout is 45 seconds of real time,
so the launches that wait for it start together and wait side by side."""

import os
import signal
import unittest
from urllib.parse import quote

from e2e_session import FOREIGN_HOST, SIGN_IN_HOSTS, SITE_HOST, session, setUpModule  # noqa: F401
from e2e_session import wait_for_page, wait_until_polling
from hook_log import launch_observed
from ume_process import engine_processes, wait_until

SITE = f"https://{SITE_HOST}"
SLOW_RECOVERY = "app://localhost/index.html?recover=slow&attempt=1"
CRASH_RECOVERY = "app://localhost/index.html?recover=webkit-crash"
SLOW_LINE = f"{SITE_HOST} did not finish loading in time; back to the start screen (attempt 1)"
# Past the first watchdog's 45 seconds, with room for a loaded machine.
WATCHDOG_GUARD = 120


class Launch:
    """One launch with a hook log of its own."""

    def __init__(self, name):
        # Beside the others: a bus of its own.
        self.ume, self.log = launch_observed(name, own_bus=True)

    def main_loads(self, event):
        return [e["url"] for e in self.log.entries()
                if e["kind"] == "page-load" and e["webview"] == "main" and e["event"] == event]

    def wait_for_main_page(self, url, guard=60):
        """Until the main window shows `url` (its load committed: the start
        screen may leave it again before it finishes)."""
        wait_until(lambda: url in self.main_loads("started"), f"the main window on {url}", guard)

    def stderr(self):
        return (self.ume.logs / "first.err").read_text(errors="replace")


def wait_out_a_watchdog_armed_now():
    """Arms a first watchdog in a launch of its own, by a load that never
    ends, and waits until it has acted. A first watchdog armed earlier, in any
    launch, waits as long on the same machine: it would have acted before."""
    since = session().site.reports.mark()
    hourglass = Launch(f"hourglass-{os.urandom(4).hex()}")
    try:
        page = wait_for_page(since, path="/")
        session().site.start(page["load"], "location.assign('/hang');")
        hourglass.wait_for_main_page(SLOW_RECOVERY, WATCHDOG_GUARD)
    finally:
        hourglass.ume.stop()


class LoadRecovery(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The first load of the site fails; later ones are answered.
        with session().site.dropping("/"):
            cls.failing = Launch("first-load-fails")
            cls.failing.log.wait_for("the failed first load", kind="page-load", webview="main",
                                     url=f"{SITE}/", event="failed")
        since = session().site.reports.mark()
        cls.hanging = Launch("site-never-answers")
        cls.hanging_page = wait_for_page(since, path="/")
        session().site.start(cls.hanging_page["load"], "location.assign('/hang');")
        since = session().site.reports.mark()
        cls.quiet = Launch("quiet-navigations")
        cls.quiet_page = wait_for_page(since, path="/")
        since = session().site.reports.mark()
        cls.abandoning = Launch("abandoned-navigations")
        cls.abandoning_page = wait_for_page(since, path="/")

    @classmethod
    def tearDownClass(cls):
        for each in (cls.failing, cls.hanging, cls.quiet, cls.abandoning):
            each.ume.stop()

    def test_a_site_that_never_answers_brings_the_window_back_to_the_start_screen(self):
        self.hanging.wait_for_main_page(SLOW_RECOVERY, WATCHDOG_GUARD)
        self.assertIn(SLOW_LINE, self.hanging.stderr().splitlines())

    def test_a_failed_first_load_is_no_loaded_site(self):
        # The watchdog the failed navigation armed still acts: nothing disarmed it.
        self.failing.wait_for_main_page(SLOW_RECOVERY, WATCHDOG_GUARD)
        loads = [(e["url"], e["event"]) for e in self.failing.log.entries()
                 if e["kind"] == "page-load" and e["webview"] == "main"]
        before = loads[:loads.index((SLOW_RECOVERY, "started"))]
        self.assertIn((f"{SITE}/", "failed"), before)
        # No error page took its place (it would load under the failed address).
        self.assertEqual([load for load in before if load[0].startswith(SITE)],
                         [(f"{SITE}/", "failed")])
        self.assertIn(SLOW_LINE, self.failing.stderr().splitlines())

    def test_print_windows_and_fragments_arm_no_watchdog(self):
        site = session().site
        token = os.urandom(4).hex()
        since = site.reports.mark()
        # The main window's next page asks for the print window as a click would.
        site.start(self.quiet_page["load"], f"location.assign('/next?open=%2Fprint%2F{token}');")
        page = wait_for_page(since, path="/next")
        wait_for_page(since, path=f"/print/{token}")
        answer = site.run(page["load"], """
const link = document.createElement('a');
link.href = '#part';
document.body.appendChild(link);
link.click();
return location.href;""")
        self.assertEqual(answer, {"resolved": f"{SITE}/next?open=%2Fprint%2F{token}#part"})
        wait_out_a_watchdog_armed_now()
        self.assertNotIn("did not finish loading in time", self.quiet.stderr())
        self.assertNotIn(SLOW_RECOVERY, self.quiet.main_loads("started"))
        self.assertEqual(site.run(page["load"], "return location.href;"), answer)

    def test_navigations_that_end_without_a_document_leave_the_page_in_place(self):
        site, launch, load = session().site, self.abandoning, self.abandoning_page["load"]
        token = os.urandom(4).hex()
        away = f"https://{FOREIGN_HOST}/away-{token}"
        # (what, the script that navigates, where the navigation was going)
        navigations = [
            ("a download", "const link = document.createElement('a');"
             " link.href = '/attachment'; document.body.appendChild(link); link.click();",
             f"{SITE}/attachment"),
            ("a 204", "location.assign('/status/204');", f"{SITE}/status/204"),
            ("a 205", "location.assign('/status/205');", f"{SITE}/status/205"),
            ("a type the engine does not show",
             "location.assign('/status/200?type=application%2Fx-ume-unknown');",
             f"{SITE}/status/200?type=application%2Fx-ume-unknown"),
            ("a redirect handed to the system",
             f"location.assign('/redirect?to={quote(away, safe='')}');", away),
            ("a redirect refused",
             f"location.assign('/redirect?to=%2Frefused-{token}');", f"{SITE}/refused-{token}"),
        ]
        for what, script, going_to in navigations:
            with self.subTest(what):
                site.start(load, script)
                launch.log.wait_for(f"the end of {what}", kind="page-load", webview="main",
                                    url=going_to, event="abandoned")
                wait_until_polling(load)
        self.assertIn(away, launch.ume.opened_by_system())
        # A load that hangs, cancelled once its request has left by a newer
        # navigation that loads nothing (the hook observer changes the fragment).
        hanging = f"{SITE}/hang?cancel-{token}"
        site.start(load, f"location.assign('/hang?cancel-{token}');")
        launch.log.wait_for("the end of the hanging load", kind="page-load", webview="main",
                            url=hanging, event="abandoned")
        wait_until_polling(load)
        wait_out_a_watchdog_armed_now()
        self.assertNotIn("did not finish loading in time", launch.stderr())
        self.assertNotIn(SLOW_RECOVERY, launch.main_loads("started"))
        self.assertEqual(site.run(load, "return location.href;"), {"resolved": f"{SITE}/#cancel"})


class CrashLoop(unittest.TestCase):
    """Alone: the launches waiting for watchdogs are not running beside it."""

    def test_one_web_process_that_held_three_windows_ends_once(self):
        site = session().site
        since = site.reports.mark()
        launch = Launch("one-process-three-windows")
        self.addCleanup(launch.ume.stop)
        page = wait_for_page(since, path="/")
        # The main window's page opens a print window, then a sign-in popup.
        token = os.urandom(4).hex()
        print_page = f"{SITE}/print/{token}"
        sign_in_page = f"https://{SIGN_IN_HOSTS[0]}/frame?{token}"
        webviews = ["main"]
        for opened in (print_page, sign_in_page):
            since = site.reports.mark()
            site.start(page["load"], f"location.assign('/next?open={quote(opened, safe='')}');")
            page = wait_for_page(since, path="/next")
            webviews.append(launch.log.wait_for(f"the load of {opened}", kind="page-load",
                                                url=opened, event="finished")["webview"])
        pid = launch.ume.only_pid()
        # The windows a page opens share its web process.
        web = engine_processes(pid, "Web")
        self.assertEqual(len(web), 1, web)

        def loads():
            return {webview: [e["url"] for e in launch.log.entries() if e["kind"] == "page-load"
                              and e["webview"] == webview and e["event"] == "finished"]
                    for webview in webviews}
        before = loads()
        os.kill(web[0], signal.SIGKILL)
        wait_until(lambda: all(len(after) > len(before[webview])
                               for webview, after in loads().items()), "every window back")
        self.assertEqual({webview: urls[-1] for webview, urls in loads().items()},
                         {webview: urls[-1] for webview, urls in before.items()})
        terminated = [line for line in launch.stderr().splitlines()
                      if line.startswith("WebKit content process terminated")]
        self.assertEqual(terminated, ["WebKit content process terminated (crash loop: false)"])

    def test_three_terminations_within_a_minute_end_on_the_crash_recovery_address(self):
        since = session().site.reports.mark()
        crashing = Launch("crash-loop")
        self.addCleanup(crashing.ume.stop)
        wait_for_page(since, path="/")
        pid = crashing.ume.only_pid()
        landed = []
        for round in range(3):
            loads = len(crashing.main_loads("finished"))
            web = wait_until(lambda: engine_processes(pid, "Web"), "a web process")
            for process in web:
                os.kill(process, signal.SIGKILL)
            wait_until(lambda: len(crashing.main_loads("finished")) > loads,
                       f"the main window back after termination {round + 1}")
            landed.append(crashing.main_loads("finished")[-1])
        self.assertEqual(landed, [f"{SITE}/", f"{SITE}/", CRASH_RECOVERY])
        terminated = [line for line in crashing.stderr().splitlines()
                      if line.startswith("WebKit content process terminated")]
        self.assertEqual(terminated, ["WebKit content process terminated (crash loop: false)"] * 2
                         + ["WebKit content process terminated (crash loop: true)"])


if __name__ == "__main__":
    unittest.main()
