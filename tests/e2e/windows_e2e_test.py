"""Webviews and windows in the real engine: what the shell hears of
navigations (a server redirect, window.open with and without features), a
second window with a parent and a data folder of its own, the window icon and
the user's languages. The test program's hook observer (hook_observer.hpp)
writes what the shell heard to a file these tests read."""

import pathlib
import unittest
from urllib.parse import quote

from e2e_session import (ARTEFACTS, SIGN_IN_HOSTS, launch, session,  # noqa: F401
                         setUpModule, wait_for_page)
from hook_log import HookLog
from ume_process import GUARD_SECONDS, wait_until
from x_display import own_display
from x_windows import (activate, active_window, ask_to_close, click, is_minimised, managed_windows,
                       minimise, top_level_windows, topmost_window, transient_for,
                       window_geometry, window_of_class, xprop)


class WindowsAndRequests(unittest.TestCase):
    """One launch with the hook observer, shared by the checks that drive it.
    Each check leaves the main window on the site's "/"."""

    @classmethod
    def setUpClass(cls):
        folder = pathlib.Path(session().work.name, "windows-e2e")
        folder.mkdir()
        cls.log = HookLog(folder / "hooks.jsonl")
        cls.second_data = folder / "second-data"
        cls.since = session().site.reports.mark()
        cls.ume = launch("windows", env={"UME_E2E_HOOK_LOG": str(cls.log.path),
                                         "UME_E2E_SECOND_DATA": str(cls.second_data)})
        wait_for_page(cls.since, path="/")
        cls.pid = cls.ume.only_pid()

    @classmethod
    def tearDownClass(cls):
        cls.ume.stop()

    def main_page(self):
        """The main window's page: the only one of this launch at "/"."""
        return wait_until(lambda: session().site.reports.latest(
            lambda r: r.get("kind") == "hello" and r.get("agent") == "top" and r.get("path") == "/",
            self.since), "the main window's page")

    def main_page_going(self, address):
        """Sends the main window's page to `address` (a path of the site) and
        returns the new page's hello; the window goes back to "/" at the end."""
        since = session().site.reports.mark()
        session().site.start(self.main_page()["load"], f"location.assign('{address}');")
        page = wait_for_page(since, path="/next")
        self.addCleanup(self.back_home, page)
        return page

    def main_page_opening(self, address, features=""):
        """The main window's page that opens `address` in a new window as after a click."""
        return self.main_page_going(f"/next?open={quote(address, safe='')}"
                                    f"&features={quote(features, safe='')}")

    def back_home(self, page):
        since = session().site.reports.mark()
        session().site.start(page["load"], "location.assign('/');")
        wait_for_page(since, path="/")

    def run_in(self, page, script):
        answer = session().site.run(page["load"], script)
        self.assertIn("resolved", answer, answer)
        return answer["resolved"]

    def test_a_server_redirect_is_marked(self):
        landed = self.main_page_going("/redirect?to=%2Fnext%3Fredirected")
        site = landed["pageOrigin"]
        first = self.log.wait_for("the request before the redirect", kind="navigation",
                                  url=f"{site}/redirect?to=%2Fnext%3Fredirected")
        second = self.log.wait_for("the redirected request", kind="navigation",
                                   url=f"{site}/next?redirected")
        self.assertFalse(first["redirect"])
        self.assertTrue(second["redirect"])
        self.assertEqual(second["webview"], "main")
        self.log.wait_for("the redirected page's load", kind="page-load", webview="main",
                          url=f"{site}/next?redirected", event="finished")

    def test_window_open_features_arrive_and_the_popup_opens_and_closes(self):
        opener = self.main_page_opening("/popup-sized", "width=420,height=360,left=50,top=60")
        site = opener["pageOrigin"]
        request = self.log.wait_for("the sized request", kind="new-window",
                                    url=f"{site}/popup-sized")
        self.assertEqual((request["webview"], request["size"], request["position"]),
                         ("main", [420, 360], [50, 60]))
        self.log.wait_for("the popup's page", kind="page-load", webview="opened-1",
                          url=f"{site}/popup-sized", event="finished")
        popup = wait_until(lambda: next((w for w, title in top_level_windows(self.pid).items()
                                         if title == "popup"), None), "the popup window")
        self.assertEqual(window_geometry(popup)[2:], (420, 360))
        self.assertIn("Icon (32 x 32)", xprop(popup, "_NET_WM_ICON"))

        self.run_in(opener, "window.opened.close(); return true;")
        self.log.wait_for("the popup's end", kind="window", window="opened-1", event="destroyed")

    def test_window_open_without_features_reports_none(self):
        opener = self.main_page_opening("/popup-plain")
        plain = self.log.wait_for("the plain request", kind="new-window",
                                  url=f"{opener['pageOrigin']}/popup-plain")
        self.assertEqual((plain["size"], plain["position"]), (None, None))
        self.run_in(opener, "window.opened.close(); return true;")

    def test_second_window_with_parent_and_own_data_folder_opens_and_closes(self):
        since = session().site.reports.mark()
        opener = self.main_page_opening("/second")
        site = opener["pageOrigin"]
        second_page = session().site.reports.wait_for(
            lambda r: r.get("kind") == "hello" and r.get("path") == "/next"
            and r["load"] != opener["load"], since, what="the second window's page")
        # The only window of the application that stays above another is the
        # second one, and the other is the main window.
        def second_and_parent():
            windows = top_level_windows(self.pid)
            return next(((w, transient_for(w)) for w in windows if transient_for(w) in windows), None)

        second, parent = wait_until(second_and_parent, "a window over the main window")
        self.assertEqual(len(top_level_windows(self.pid)), 2)
        self.assertIn("_NET_WM_STATE_MODAL", xprop(second, "_NET_WM_STATE"))

        self.run_in(second_page, "document.cookie = 'kept=yes; max-age=86400'; return true;")
        wait_until(lambda: (self.second_data / "cookies.sqlite").exists(),
                   "the second window's cookies in its own folder")

        session().site.start(second_page["load"], "location.assign('/close');")
        self.log.wait_for("the refused callback", kind="navigation", webview="second",
                          url=f"{site}/close")
        self.log.wait_for("the second window's end", kind="window", window="second",
                          event="destroyed")
        wait_until(lambda: list(top_level_windows(self.pid)) == [parent], "the second window to go")

    def test_the_main_window_has_the_application_icon(self):
        windows = wait_until(lambda: top_level_windows(self.pid), "the main window")
        self.assertIn("Icon (32 x 32)", xprop(next(iter(windows)), "_NET_WM_ICON"))


class ClosingTheMainWindow(unittest.TestCase):
    def test_ends_ume_with_every_window_it_opened(self):
        # The test program's hook observer opens the windows as clicks would.
        hooks = pathlib.Path(session().work.name, "closing-main.jsonl")
        ume = launch("closing-main", env={"UME_E2E_HOOK_LOG": str(hooks)})
        self.addCleanup(ume.stop)
        since = session().site.reports.mark()
        page = wait_for_page(since, path="/")
        pid = ume.only_pid()
        main = wait_until(lambda: list(top_level_windows(pid)), "the main window")[0]
        identity = f"https://{SIGN_IN_HOSTS[0]}"
        for opened, origin, path in (("/print/x", page["pageOrigin"], "/print/x"),
                                     (f"{identity}/next", identity, "/next")):
            since = session().site.reports.mark()
            session().site.start(page["load"],
                                 f"location.assign('/next?open={quote(opened, safe='')}');")
            page = wait_for_page(since, path="/next")
            session().site.reports.wait_for(
                lambda r: r.get("kind") == "hello" and r.get("pageOrigin") == origin
                and r.get("path") == path, since, what=f"the page {opened} in its window")
        wait_until(lambda: len(top_level_windows(pid)) == 3, "the main, print and popup windows")

        ask_to_close(main)
        self.assertEqual(ume.first.wait(timeout=GUARD_SECONDS), 0)


class BroughtForward(unittest.TestCase):
    """ume under a real window manager, behind another application's window."""

    def test_a_second_launch_brings_the_main_window_forward_with_or_without_links(self):
        self.enterContext(own_display(1280, 800, window_manager=True, logs=ARTEFACTS))
        since = session().site.reports.mark()
        ume = launch("brought-forward")
        self.addCleanup(ume.stop)
        wait_for_page(since, path="/")
        pid = ume.only_pid()
        main = wait_until(lambda: managed_windows(pid), "the main window")[0]
        # Another GTK application: a second ume on a bus of its own.
        other = launch("in-front", own_bus=True)
        self.addCleanup(other.stop)
        in_front = wait_until(lambda: managed_windows(other.only_pid()),
                              "the other application's window")[0]
        # The user worked in ume before turning to the other application.
        activate(main)
        wait_until(lambda: topmost_window() == main, "the main window in front")
        click(640, 400)
        for minimised, links in ((True, []), (False, ["ume://forward"])):
            with self.subTest(minimised=minimised, links=links):
                # Brought forward as a task bar would, then clicked: the user
                # works there now, later than in ume.
                activate(in_front)
                wait_until(lambda: active_window() == in_front == topmost_window(),
                           "the other application in front")
                x, y, w, h = window_geometry(in_front)
                click(x + w // 2, y + h // 2)
                if minimised:
                    minimise(main)
                    wait_until(lambda: is_minimised(main), "the main window minimised")
                self.assertEqual(ume.launch_again(links), 0)
                wait_until(lambda: (active_window() == main == topmost_window()
                                    and not is_minimised(main)),
                           "the main window in front, focused and not minimised")


class PrintWindowPlace(unittest.TestCase):
    def test_a_print_window_opens_dressed_in_the_middle_of_a_large_screen(self):
        width, height = 1920, 1200
        self.enterContext(own_display(width, height))
        ume = launch("print-window-place",
                     env={"UME_E2E_HOOK_LOG": str(pathlib.Path(session().work.name,
                                                               "print-window-place.jsonl"))})
        self.addCleanup(ume.stop)
        since = session().site.reports.mark()
        main = wait_for_page(since, path="/")
        pid = ume.only_pid()
        main_window = wait_until(lambda: list(top_level_windows(pid)), "the main window")[0]
        since = session().site.reports.mark()
        session().site.start(main["load"], "location.assign('/next?open=%2Fprint%2Fx');")
        wait_for_page(since, path="/print/x")
        printing = wait_until(lambda: [w for w in top_level_windows(pid) if w != main_window],
                              "the print window")[0]
        x, y, w, h = window_geometry(printing)
        self.assertEqual((abs(x + w / 2 - width / 2) <= 1, abs(y + h / 2 - height / 2) <= 1),
                         (True, True), f"print window at {(x, y, w, h)}")
        errors = (ume.logs / "first.err").read_text()
        self.assertNotIn("gtk_window_set_titlebar", errors)


class Languages(unittest.TestCase):
    def test_the_users_language_reaches_the_pages(self):
        since = session().site.reports.mark()
        ume = launch("japanese", env={"LANGUAGE": "ja", "LANG": "C.UTF-8", "LC_ALL": "",
                                      "LC_MESSAGES": ""})
        self.addCleanup(ume.stop)
        page = wait_for_page(since, path="/")
        answer = session().site.run(page["load"], "return navigator.languages;")
        self.assertEqual(answer, {"resolved": ["ja"]})


if __name__ == "__main__":
    unittest.main(verbosity=2)
