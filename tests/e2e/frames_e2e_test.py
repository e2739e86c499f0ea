"""Which frame navigates, in the real engine. The web-process extension puts
each navigation's request to the shell before it leaves, so the shell's
navigation hook hears a sub-frame's navigation as a sub-frame's and the main
frame's as the main frame's, each before its request reaches the site; a
request the hook refuses never reaches it. The test program's hook observer
(hook_observer.hpp) writes what the hook heard to a file, and refuses paths
that begin with "/refused"."""

import os
import unittest

from e2e_session import (SITE_HOST, session, setUpModule, wait_for_page,  # noqa: F401
                         wait_until_polling)
from hook_log import launch_observed

SITE = f"https://{SITE_HOST}"
# Another origin of the same site fixture.
OTHER_ORIGIN = f"https://{SITE_HOST}:8443"
LINK_CLICKED = 0  # NavigationType::Link, as the observer writes it


class LogAtEachHit:
    """Keeps with each request the site receives the hook log as it stood
    when the request arrived."""

    def __init__(self, hits, log):
        self.hits = hits
        self.log = log
        self.add = hits.add
        hits.add = self._add

    def _add(self, hit):
        self.add(dict(hit, log=self.log.entries()))

    def close(self):
        del self.hits.add


class FramesInTheRealEngine(unittest.TestCase):
    """One launch shared by the checks; each leaves the main frame on a page
    with the test agent in `cls.page`."""

    @classmethod
    def setUpClass(cls):
        since = session().site.reports.mark()
        cls.ume, cls.log = launch_observed("frames")
        cls.witness = LogAtEachHit(session().site.hits, cls.log)
        cls.page = wait_for_page(since, path="/")

    @classmethod
    def tearDownClass(cls):
        cls.ume.stop()
        cls.witness.close()

    def run_in_page(self, script):
        self.assertEqual(session().site.run(self.page["load"], script + "\nreturn true;"),
                         {"resolved": True})

    def hit(self, path, query, since):
        return session().site.hits.wait_for(
            lambda h: h["path"] == path and h["query"] == query, since, what=f"{path}?{query}")

    def navigations_to(self, url, entries):
        return [e for e in entries if e["kind"] == "navigation" and e["url"] == url]

    def assert_reported_before(self, hit, url, frame):
        heard = self.navigations_to(url, hit["log"])
        self.assertEqual(len(heard), 1, f"the hook heard {url} {len(heard)} times before its request")
        self.assertEqual(heard[0]["frame"], frame)
        self.assertEqual(heard[0]["webview"], "main")
        return heard[0]

    def test_a_main_frame_navigation_is_heard_as_main_before_its_request_leaves(self):
        token = os.urandom(4).hex()
        since, hits = session().site.reports.mark(), session().site.hits.mark()
        # A link the page clicks: the kind of navigation comes from the
        # engine's decision, the frame from the request; the hook hears both at once.
        session().site.start(self.page["load"], f"""
const link = document.createElement('a');
link.href = '/next?main={token}';
document.body.appendChild(link);
link.click();""")
        hit = self.hit("/next", f"main={token}", hits)
        heard = self.assert_reported_before(hit, f"{SITE}/next?main={token}", "main")
        self.assertEqual(heard["type"], LINK_CLICKED)
        self.assertFalse(heard["redirect"])
        type(self).page = wait_for_page(since, path="/next")

    def test_sub_frame_navigations_are_heard_as_sub_frames_before_their_requests_leave(self):
        token = os.urandom(4).hex()
        hits = session().site.hits.mark()
        since = session().site.reports.mark()
        self.run_in_page(f"""
for (const src of ['/frame?agent=same-{token}', '{OTHER_ORIGIN}/frame?agent=other-{token}']) {{
  const frame = document.createElement('iframe');
  frame.src = src;
  document.body.appendChild(frame);
}}""")
        for origin, agent in ((SITE, f"same-{token}"), (OTHER_ORIGIN, f"other-{token}")):
            hit = self.hit("/frame", f"agent={agent}", hits)
            self.assert_reported_before(hit, f"{origin}/frame?agent={agent}", "sub")
        # A frame that navigates itself.
        wait_for_page(since, agent=f"same-{token}")
        self.run_in_page(f"""
const frame = [...document.querySelectorAll('iframe')].find((f) => f.src.includes('same-{token}'));
frame.contentWindow.location.assign('/frame?agent=moved-{token}');""")
        hit = self.hit("/frame", f"agent=moved-{token}", hits)
        self.assert_reported_before(hit, f"{SITE}/frame?agent=moved-{token}", "sub")

    def test_a_refused_request_never_reaches_the_site_and_the_frame_keeps_its_document(self):
        token = os.urandom(4).hex()
        hits = session().site.hits.mark()
        log_mark = len(self.log.entries())
        main_url, sub_url = f"{SITE}/refused-main-{token}", f"{SITE}/refused-sub-{token}"
        self.run_in_page(f"""
const frame = document.createElement('iframe');
frame.src = '/refused-sub-{token}';
document.body.appendChild(frame);
location.assign('/refused-main-{token}');""")
        self.log.wait_for("the refused main-frame navigation", url=main_url, frame="main")
        self.log.wait_for("the refused sub-frame navigation", url=sub_url, frame="sub")
        wait_until_polling(self.page["load"])
        # The page is still there and answers.
        answer = session().site.run(self.page["load"], "return location.pathname;")
        self.assertEqual(answer, {"resolved": self.page["path"]})
        # A request made after the refused ones has come; they have not.
        self.run_in_page(f"await fetch('/api/health?after={token}');")
        self.hit("/api/health", f"after={token}", hits)
        refused = session().site.hits.matching(lambda h: h["path"].startswith("/refused"), hits)
        self.assertEqual(refused, [])
        # A refusal is no failed page load: the main frame's navigation ended
        # without a document, and the frame's is not reported at all.
        abandoned = self.log.wait_for("the end of the refused navigation", kind="page-load",
                                      url=main_url, event="abandoned")
        self.assertEqual(abandoned["webview"], "main")
        loads = [e for e in self.log.entries()[log_mark:] if e["kind"] == "page-load"]
        self.assertEqual(loads, [abandoned])


if __name__ == "__main__":
    unittest.main()
