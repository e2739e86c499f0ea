"""A user's clicks, made through XTEST, on links that open a new window: in the
main window and in a print window, a web, mail or telephone link goes to the
system's default handler once, and the engine asks for no new window."""

import json
import os
import unittest
from urllib.parse import quote

from e2e_session import FOREIGN_HOST, session, setUpModule, wait_for_page  # noqa: F401
from hook_log import launch_observed
from ume_process import screen_geometry, wait_until
from x_windows import click, top_level_windows, window_geometry

# A link over the whole of the page's window, laid out before the script
# answers: a click anywhere in the window lands on it.
ADD_LINK = """
const link = document.createElement('a');
link.id = 'covering-link';
link.href = {href};
link.target = '_blank';
link.textContent = 'link';
link.style.cssText = 'position: fixed; inset: 0; z-index: 2147483647; background: #ffd166';
document.body.appendChild(link);
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return link.getBoundingClientRect().width > 0;
"""
REMOVE_LINK = "document.getElementById('covering-link').remove(); return true;"


def centre_on_screen(window):
    """The middle of the part of `window` that lies on the screen."""
    x, y, width, height = window_geometry(window)
    _, _, screen_width, screen_height = screen_geometry()
    left, top = max(x, 0), max(y, 0)
    right, bottom = min(x + width, screen_width), min(y + height, screen_height)
    return (left + right) // 2, (top + bottom) // 2


class LinkClicks(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        since = session().site.reports.mark()
        cls.ume, cls.log = launch_observed("link-clicks")
        cls.page = wait_for_page(since, path="/")
        cls.pid = cls.ume.only_pid()
        cls.main_window = wait_until(lambda: next(iter(top_level_windows(cls.pid)), None),
                                     "the main window")

    @classmethod
    def tearDownClass(cls):
        cls.ume.stop()

    def run_in(self, page, script):
        answer = session().site.run(page["load"], script)
        self.assertIn("resolved", answer, answer)
        return answer["resolved"]

    def assert_clicked_links_go_to_the_system(self, page, window):
        token = os.urandom(4).hex()
        links = [f"https://{FOREIGN_HOST}/clicked-{token}",
                 f"mailto:someone@{FOREIGN_HOST}?subject={token}",
                 f"tel:+1555{int(token, 16) % 10 ** 7:07d}"]
        for href in links:
            with self.subTest(href=href):
                self.assertTrue(self.run_in(page, ADD_LINK.format(href=json.dumps(href))))
                click(*centre_on_screen(window))
                wait_until(lambda: href in self.ume.opened_by_system(), f"{href} handed over")
                self.assertTrue(self.run_in(page, REMOVE_LINK))
        # Once each; a new-window request would have been heard before the hand-over.
        opened = self.ume.opened_by_system()
        self.assertEqual({href: opened.count(href) for href in links}, dict.fromkeys(links, 1))
        self.assertEqual([e for e in self.log.entries() if e["kind"] == "new-window"
                          and any(href == e["url"] for href in links)], [])

    def test_links_clicked_in_the_main_window(self):
        self.assert_clicked_links_go_to_the_system(self.page, self.main_window)

    def test_links_clicked_in_a_print_window(self):
        token = os.urandom(4).hex()
        since = session().site.reports.mark()
        session().site.start(self.page["load"],
                             f"location.assign('/next?open={quote(f'/print/{token}', safe='')}');")
        type(self).page = wait_for_page(since, path="/next")
        printed = wait_for_page(since, path=f"/print/{token}")
        window = wait_until(lambda: next((w for w in top_level_windows(self.pid)
                                          if w != self.main_window), None), "the print window")
        # It lies over the main window, where the other test clicks.
        self.addCleanup(wait_until, lambda: window not in top_level_windows(self.pid),
                        "the print window to close")
        self.addCleanup(session().site.start, printed["load"], "window.close();")
        self.assert_clicked_links_go_to_the_system(printed, window)


if __name__ == "__main__":
    unittest.main(verbosity=2)
