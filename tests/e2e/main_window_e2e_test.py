"""ume in real windows: the main window, the page API, deep links, process
termination. The shared launch helpers are in e2e_session."""

import os
import signal
import unittest

from e2e_session import (ARTEFACTS, REFUSED, SITE_HOST, OneUmeTestCase, launch, session,
                         setUpModule, wait_for_page)  # noqa: F401
from ume_process import (engine_processes, pixels, screen_geometry, screenshot,
                         viewable_windows, wait_until)
from x_display import own_display
from x_windows import drawn_frame, top_level_windows, xprop

# The colours of the fixture page's edge stripes.
PAGE_LEFT_EDGE, PAGE_RIGHT_EDGE = "e63946", "2a9d8f"
PAGE_TOP_EDGE, PAGE_BOTTOM_EDGE = "e9c46a", "264653"


class RunningApplication(unittest.TestCase):
    """One launch with a deep link, shared by the checks that leave it running."""

    @classmethod
    def setUpClass(cls):
        cls.since = session().site.reports.mark()
        cls.ume = launch("running", ["ume://first"])
        cls.top = wait_for_page(cls.since, path="/")

    @classmethod
    def tearDownClass(cls):
        cls.ume.stop()

    def run_in(self, page, script):
        return session().site.run(page["load"], script)

    def latest_page(self, agent="top"):
        """The hello of the latest load of `agent` in this launch (pages of the
        launches before it may still be reporting): the page a test may drive."""
        return wait_until(lambda: session().site.reports.latest(
            lambda r: r.get("kind") == "hello" and r.get("agent") == agent, self.since),
            f"a load of {agent}")

    def test_main_window_fills_the_work_area(self):
        pid = self.ume.only_pid()
        windows = wait_until(lambda: viewable_windows(pid), "the main window")
        self.assertEqual(len(windows), 1)
        # Without a window manager the work area is the whole screen.
        left, top, width, height = screen_geometry()
        right, bottom = left + width - 1, top + height - 1
        x, y, w, h = windows[0]
        self.assertTrue(x <= left and y <= top and x + w > right and y + h > bottom,
                        f"window {windows[0]} does not cover the work area")

        # The page's edge stripes lie on the work area's edges, its top below
        # the title bar: the whole window is on screen and nothing of it is cut.
        shot = ARTEFACTS / "main-window.png"
        middle_x, middle_y = left + width // 2, top + height // 2
        down_the_middle = [(middle_x, row) for row in range(top, middle_y, 4)]
        seen = {}

        def edges_painted():
            screenshot(shot)
            colours = pixels(shot, [(left, middle_y), (right, middle_y), (middle_x, bottom),
                                    *down_the_middle])
            seen.update(left=colours[0], right=colours[1], bottom=colours[2],
                        top=PAGE_TOP_EDGE in colours[3:])
            return seen == {"left": PAGE_LEFT_EDGE, "right": PAGE_RIGHT_EDGE,
                            "bottom": PAGE_BOTTOM_EDGE, "top": True}

        try:
            wait_until(edges_painted, "the page's edges at the work area's edges")
        except AssertionError:
            self.fail(f"the work area's edges show {seen} (see {shot})")

    def test_the_main_window_keeps_its_minimum_size_where_the_screen_allows(self):
        window = wait_until(lambda: list(top_level_windows(self.ume.only_pid())), "the main window")[0]
        self.assertIn("minimum size: 800 by 600", xprop(window, "WM_NORMAL_HINTS"))

    def test_native_capability_list_is_sealed_and_in_the_main_frame_only(self):
        sealed = {"present": True, "enumerable": False, "configurable": False,
                  "writable": False, "frozen": True, "isList": True}
        self.assertEqual(self.top["firstLook"], sealed)
        for frame in ("same-origin-frame", "cross-origin-frame"):
            with self.subTest(frame=frame):
                hello = wait_for_page(self.since, agent=frame)
                self.assertTrue(hello["hasApi"])
                self.assertEqual(hello["firstLook"], {"present": False})

        since = session().site.reports.mark()
        session().site.start(self.latest_page()["load"], "location.assign('/next');")
        after = wait_for_page(since, path="/next")
        self.assertEqual(after["firstLook"], sealed)
        self.assertEqual(self.run_in(after, "return await api.invoke('update_state');"),
                         {"resolved": None})

    def test_update_state_answers_null(self):
        answer = self.run_in(self.latest_page(), "return await api.invoke('update_state');")
        self.assertEqual(answer, {"resolved": None})

    def test_granted_command_without_handler_is_not_found(self):
        command = "plugin:menu|set_as_help_menu_for_nsapp"
        answer = self.run_in(self.latest_page(), f"return await api.invoke('{command}');")
        self.assertEqual(answer, {"rejected": f"command {command} not found"})

    def test_cross_origin_frame_is_refused(self):
        frame = self.latest_page("cross-origin-frame")
        self.assertEqual(frame["pageOrigin"], f"https://{SITE_HOST}:8443")
        for command in ("update_state", "plugin:deep-link|get_current"):
            with self.subTest(command=command):
                answer = self.run_in(frame, f"return await api.invoke('{command}');")
                self.assertEqual(answer, {"rejected": REFUSED.format(command)})

    def test_opener_refuses_file_url(self):
        answer = self.run_in(self.latest_page(),
                             "return await api.invoke('plugin:shell|open', "
                             "{ path: 'file:///etc/hostname' });")
        self.assertIn("rejected", answer)
        self.assertIn('"file"', answer["rejected"])

    def test_deep_links_of_this_and_a_second_launch_reach_the_page(self):
        top = self.latest_page()
        listen_to_deep_links(top)
        since = session().site.reports.mark()
        self.assertEqual(self.run_in(top, "await api.event.emit('deep-link-ready'); return true;"),
                         {"resolved": True})
        wait_for_deep_link(top, "ume://first", since, "the launch's deep link")

        since = session().site.reports.mark()
        self.assertEqual(self.ume.launch_again(["ume://second"]), 0)
        wait_for_deep_link(top, "ume://second", since, "the second launch's link")
        self.assertEqual(len(self.ume.pids()), 1)


def listen_to_deep_links(top):
    """Has the page `top` listen to "deep-link" and report each event."""
    listen = ("await api.event.listen('deep-link', (e) => "
              "report({ kind: 'event', event: e.event, payload: e.payload }));"
              "return true;")
    assert session().site.run(top["load"], listen) == {"resolved": True}


def wait_for_deep_link(top, url, since, what):
    session().site.reports.wait_for(
        lambda r: (r.get("kind") == "event" and r.get("load") == top["load"]
                   and r.get("event") == "deep-link" and r.get("payload") == url),
        since, what=what)


class SecondLaunchArguments(OneUmeTestCase):
    ume_name = "second-launch-arguments"

    def test_an_argument_that_is_not_utf8_is_refused_and_the_others_arrive(self):
        listen_to_deep_links(self.top)
        errors = self.ume.logs / "second.err"
        since = session().site.reports.mark()
        self.assertEqual(self.ume.launch_again(["ume://ok", b"ume://bad\xff", "ume://after"]), 0)
        for url in ("ume://ok", "ume://after"):
            wait_for_deep_link(self.top, url, since, f"{url} of the second launch")
        self.assertEqual(errors.read_bytes().decode(),
                         'ignored an argument that is not UTF-8 text: "ume://bad\\xFF"\n')


class SmallScreens(unittest.TestCase):
    def test_the_main_window_stays_within_a_screen_smaller_than_its_minimum(self):
        for width, height in ((800, 480), (800, 600), (640, 480)):
            with self.subTest(screen=f"{width}x{height}"), own_display(width, height):
                since = session().site.reports.mark()
                ume = launch(f"screen-{width}x{height}")
                self.addCleanup(ume.stop)
                wait_for_page(since, path="/")
                window = wait_until(lambda: list(top_level_windows(ume.only_pid())),
                                    "the main window")[0]
                # Without a window manager the work area is the whole screen.
                self.assertEqual(drawn_frame(window, width), (0, 0, width, height))
                ume.stop()


class ContentProcessTermination(unittest.TestCase):
    def test_killed_web_process_reloads_the_page(self):
        since = session().site.reports.mark()
        ume = launch("termination")
        self.addCleanup(ume.stop)
        before = wait_for_page(since, path="/")
        pid = ume.only_pid()
        web = engine_processes(pid, "Web")
        self.assertTrue(web, "no web content process found")

        since = session().site.reports.mark()
        for process in web:
            os.kill(process, signal.SIGKILL)
        after = wait_for_page(since, path="/")
        self.assertNotEqual(after["load"], before["load"])
        self.assertEqual(session().site.run(after["load"], "return await api.invoke('update_state');"),
                         {"resolved": None})
        self.assertEqual(ume.pids(), [pid])


if __name__ == "__main__":
    unittest.main(verbosity=2)
