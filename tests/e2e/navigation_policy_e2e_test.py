"""Where navigations go, in the real engine, on the loopback product site: the
main window keeps the product site, hands other hosts and mail links to the
system before any request leaves for them, lets frames of other hosts load,
refuses frames of the shell's own pages, and opens print windows and sign-in
popups. What the
system was handed is recorded in the launch's home (system_opener.py); what the
site was asked for, in the fixture's hits."""

import os
import unittest
from urllib.parse import quote

from e2e_session import (FOREIGN_HOST, SIGN_IN_HOSTS, SITE_HOST, session,  # noqa: F401
                         setUpModule, wait_for_page, wait_until_polling)
from hook_log import launch_observed
from ume_process import wait_until

SITE = f"https://{SITE_HOST}"
FOREIGN = f"https://{FOREIGN_HOST}"
START_SCREEN = "app://localhost/index.html"

# What a page sees of the document of its last frame.
LAST_FRAME_SEEN = """
const frames = document.querySelectorAll('iframe');
const frame = frames[frames.length - 1];
return frame.contentDocument ? frame.contentWindow.location.href : 'another origin';
"""


def with_frame(address, framed):
    """`address` (a page of the site fixture) holding one more frame, at
    `framed`: the page's load, and so its hello, waits for that frame's."""
    return f"{address}{'&' if '?' in address else '?'}with-frame={quote(framed, safe='')}"


class NavigationPolicy(unittest.TestCase):
    """One launch shared by the checks; each leaves the main window on a site
    page with the test agent in `cls.page`."""

    @classmethod
    def setUpClass(cls):
        since = session().site.reports.mark()
        cls.ume, cls.log = launch_observed("navigation-policy")
        # The start screen checks the site and hands the window over to it.
        cls.page = wait_for_page(since, path="/")

    @classmethod
    def tearDownClass(cls):
        cls.ume.stop()

    def run_in_page(self, script):
        answer = session().site.run(self.page["load"], script)
        self.assertIn("resolved", answer, answer)
        return answer["resolved"]

    def go_framing(self, framed):
        """Sends the main window to a site page that frames `framed`; returns its hello."""
        since = session().site.reports.mark()
        session().site.start(self.page["load"],
                             f"location.assign({with_frame('/next', framed)!r});")
        type(self).page = wait_for_page(since, path="/next")
        return self.page

    def open_window(self, address, path=None):
        """Has the main window's page ask for a window on `address`, as a click
        would (the engine opens no window a script asks for on its own);
        returns the hello of the opened page (at `path`, by default the
        address). The main window moves to "/next"."""
        since = session().site.reports.mark()
        session().site.start(self.page["load"],
                             f"location.assign('/next?open={quote(address, safe='')}');")
        type(self).page = wait_for_page(since, path="/next")
        return wait_for_page(since, path=path or address)

    def wait_opened(self, url):
        wait_until(lambda: url in self.ume.opened_by_system(), f"{url} handed to the system")

    def test_a_frame_of_another_host_loads_but_the_main_frame_never_goes_there(self):
        token = os.urandom(4).hex()
        since = session().site.reports.mark()
        self.run_in_page(f"""
const frame = document.createElement('iframe');
frame.src = '{FOREIGN}/frame?agent=foreign-{token}';
document.body.appendChild(frame);""")
        framed = wait_for_page(since, agent=f"foreign-{token}")
        self.assertEqual(framed["pageOrigin"], FOREIGN)
        # A host of its own for each main-frame attempt: no request reaches it.
        hits = session().site.hits.mark()
        for how, script in (
                ("link", "const a = document.createElement('a'); a.href = url;"
                         " document.body.appendChild(a); a.click();"),
                ("assign", "location.assign(url);")):
            host = f"{how}-{token}.{FOREIGN_HOST}"
            url = f"https://{host}/frame?agent=main-{token}"
            self.run_in_page(f"const url = '{url}'; {script} return true;")
            self.wait_opened(url)
            wait_until_polling(self.page["load"])
            # Still the product page, and it answers.
            self.assertEqual(self.run_in_page("return location.origin;"), SITE)
            self.assertEqual(session().site.hits.matching(lambda h: h["host"] == host, hits), [])
        # Handed to the system, the frame would have been there before the links above.
        self.assertNotIn(f"{FOREIGN}/frame?agent=foreign-{token}", self.ume.opened_by_system())
        # No document came (each refused request ended the navigation).
        main_loads = [e for e in self.log.entries() if e["kind"] == "page-load"
                      and e["webview"] == "main" and e["event"] != "abandoned"]
        self.assertFalse([e for e in main_loads if FOREIGN_HOST in e["url"]], main_loads)

    def test_a_mail_frame_is_handed_to_the_system_and_does_not_navigate(self):
        url = f"mailto:someone@{FOREIGN_HOST}?subject={os.urandom(4).hex()}"
        self.go_framing(url)
        self.assertEqual(self.run_in_page(LAST_FRAME_SEEN), "about:blank")
        self.wait_opened(url)

    def test_srcdoc_and_data_frames_load(self):
        token = os.urandom(4).hex()
        said = self.run_in_page(f"""
const heard = [];
const both = new Promise((resolve) => addEventListener('message', (event) => {{
  heard.push(event.data);
  if (heard.length === 2) resolve();
}}));
const say = (what) => `<script>parent.postMessage('${{what}}-{token}', '*')<\\/script>`;
for (const attributes of [{{srcdoc: say('srcdoc')}},
                          {{src: 'data:text/html,' + encodeURIComponent(say('data'))}}]) {{
  const frame = document.createElement('iframe');
  Object.assign(frame, attributes);
  document.body.appendChild(frame);
}}
await both;
return heard.sort();""")
        self.assertEqual(said, [f"data-{token}", f"srcdoc-{token}"])

    def test_a_frame_of_the_start_screen_is_refused(self):
        hits = session().site.hits.mark()
        url = f"{START_SCREEN}?framed={os.urandom(4).hex()}"
        self.assert_start_screen_never_ran(self.go_framing(url), hits)
        self.log.wait_for("the frame's navigation", kind="navigation", url=url, frame="sub")

    def test_a_print_page_opens_a_print_window_of_its_own_size(self):
        token = os.urandom(4).hex()
        printed = self.open_window(f"/print/{token}")
        self.assertEqual(printed["pageOrigin"], SITE)
        self.log.wait_for("the print page's load", kind="page-load", webview="print-0",
                          url=f"{SITE}/print/{token}", event="finished")
        # The page API names the window it is in, in the window's next document too.
        label = "return api.window.currentWindow().label;"
        self.assertEqual(session().site.run(printed["load"], label), {"resolved": "print-0"})
        since = session().site.reports.mark()
        session().site.start(printed["load"], "location.reload();")
        reloaded = wait_for_page(since, path=f"/print/{token}")
        self.assertEqual(session().site.run(reloaded["load"], label), {"resolved": "print-0"})
        # Its page's viewport: the window's inner size, below its title bar.
        viewport = "return [innerWidth, innerHeight];"
        try:
            wait_until(lambda: session().site.run(reloaded["load"], viewport)
                       == {"resolved": [900, 1000]}, "the print window's size")
        except AssertionError:
            self.fail(f"the print page's viewport is {session().site.run(reloaded['load'], viewport)}")
        # No page of the site opens a window of its own outside /print/.
        since = session().site.reports.mark()
        session().site.start(self.page["load"],
                             f"location.assign('/next?open={quote(f'/next?not-print={token}', safe='')}');")
        type(self).page = wait_for_page(since, path="/next")
        self.log.wait_for("the refused request", kind="new-window",
                          url=f"{SITE}/next?not-print={token}")
        # The window the page got from window.open closes once it is refused.
        wait_until(lambda: session().site.run(self.page["load"], "return window.opened.closed;")
                   == {"resolved": True}, "the refused window to close")
        self.assertFalse(session().site.hits.matching(lambda h: h["query"] == f"not-print={token}"))

    def assert_start_screen_never_ran(self, page, hits):
        """`page`, loaded, framed the start screen: its frame kept its first,
        empty document, and no start screen asked the site for its health (one
        that ran would have asked before its frame, and so the page, loaded;
        the page asks once it has said that it did)."""
        self.assertEqual(session().site.run(page["load"], LAST_FRAME_SEEN),
                         {"resolved": "about:blank"})
        token = os.urandom(4).hex()
        self.assertEqual(session().site.run(
            page["load"], f"await fetch('/api/health?after={token}'); return true;"),
            {"resolved": True})
        health = session().site.hits.matching(lambda h: h["path"] == "/api/health", hits)
        self.assertEqual([h["query"] for h in health], [f"after={token}"])

    def test_a_site_page_in_a_print_window_cannot_frame_the_start_screen(self):
        token = os.urandom(4).hex()
        hits = session().site.hits.mark()
        printed = self.open_window(with_frame(f"/print/frames-{token}", f"{START_SCREEN}?{token}"),
                                   path=f"/print/frames-{token}")
        self.assert_start_screen_never_ran(printed, hits)

    def close_when_done(self, page, url):
        """Closes the window of `page` (opened for `url`) at the end of the test:
        the agents of every page it holds would go on asking the site for work."""
        def close():
            window = self.log.wait_for("the opened page's load", kind="page-load", url=url,
                                       event="finished")["webview"]
            session().site.start(page["load"], "window.close();")
            self.log.wait_for("the window's end", kind="window", window=window, event="destroyed")
        self.addCleanup(close)

    def assert_frames_load_in(self, page, *addresses):
        """`page` frames each address (whose query ends in "agent=<name>"): each
        one loads, and none is handed to the system."""
        since = session().site.reports.mark()
        answer = session().site.run(page["load"], f"""
for (const src of {list(addresses)!r}) {{
  const frame = document.createElement('iframe');
  frame.src = src;
  document.body.appendChild(frame);
}}
return true;""")
        self.assertEqual(answer, {"resolved": True})
        for address in addresses:
            wait_for_page(since, agent=address.rpartition("agent=")[2])
            self.assertNotIn(address, self.ume.opened_by_system())

    def test_a_print_window_judges_its_frames_by_scheme_alone(self):
        token = os.urandom(4).hex()
        printed = self.open_window(f"/print/{token}")
        self.close_when_done(printed, f"{SITE}/print/{token}")
        self.assert_frames_load_in(printed, f"{FOREIGN}/frame?agent=printed-foreign-{token}",
                                   f"https://{SITE_HOST}:8443/frame?agent=printed-port-{token}")

    def test_a_sign_in_popup_judges_its_frames_by_scheme_alone(self):
        token = os.urandom(4).hex()
        address = f"https://{SIGN_IN_HOSTS[0]}/frame?frames={token}"
        signing_in = self.open_window(address, path="/frame")
        self.close_when_done(signing_in, address)
        self.assert_frames_load_in(signing_in, f"{SITE}/frame?agent=popup-site-{token}",
                                   f"{FOREIGN}/frame?agent=popup-foreign-{token}")

    def test_a_sign_in_page_opens_in_a_popup_and_cannot_frame_the_start_screen(self):
        provider = f"https://{SIGN_IN_HOSTS[0]}"
        token = os.urandom(4).hex()
        hits = session().site.hits.mark()
        address = with_frame(f"{provider}/frame?sign-in={token}", f"{START_SCREEN}?{token}")
        signing_in = self.open_window(address, path="/frame")
        self.assertEqual(signing_in["pageOrigin"], provider)
        # The shell's hook log is written apart from the page's report: it may come second.
        load = self.log.wait_for("the sign-in page's load", kind="page-load", url=address)
        self.assertTrue(load["webview"].startswith("popup-"), load)
        self.assertEqual(session().site.run(signing_in["load"],
                                            "return api.window.currentWindow().label;"),
                         {"resolved": load["webview"]})
        self.assert_start_screen_never_ran(signing_in, hits)

if __name__ == "__main__":
    unittest.main()
