"""Web sign-in in the real engine: the product site's page asks for a sign-in,
a modal window over the main window shows the identity provider's page
without the page API, and the first navigation of any kind to the callback
scheme answers the page with that URL and closes the window. Closing it is
the user's cancellation; its cookies are its own and outlive the window and
the process."""

import itertools
import json
import pathlib
import sqlite3
import unittest
from urllib.parse import quote

from e2e_session import (  # noqa: F401
    FOREIGN_HOST, SIGN_IN_HOSTS, SITE_HOST, launch, session, setUpModule, wait_for_page)
from ume_process import Ume, engine_processes, wait_until
from x_display import own_display
from x_windows import ask_to_close, drawn_frame, top_level_windows, transient_for, xprop

SCHEME = "ume-test-cb"
IDENTITY = f"https://{SIGN_IN_HOSTS[0]}"
COOKIE = "signed=kept; max-age=86400; secure; samesite=none"
TAGS = itertools.count()


class SignInWindows:
    """One launch of ume; the sign-ins its main page asks for."""

    def __init__(self, name, env=None):
        since = session().site.reports.mark()
        self.ume = launch(name, env=env)
        self.main = wait_for_page(since, path="/")
        self.pid = self.ume.only_pid()

    def restart(self):
        """The same home, once more."""
        self.ume.stop()
        since = session().site.reports.mark()
        env = {k: v for k, v in self.ume.env.items() if k != "UME_E2E_LAUNCH"}
        self.ume = Ume(self.ume.binary, env, self.ume.logs / "again")
        self.main = wait_for_page(since, path="/")
        self.pid = self.ume.only_pid()

    def start(self, url, scheme=SCHEME, page=None):
        """Asks for a sign-in from `page` (the main page); returns its tag."""
        tag = next(TAGS)
        script = f"""
          api.invoke('sign_in_with_web_session', {{ url: {json.dumps(url)}, callbackScheme: {json.dumps(scheme)} }})
            .then((value) => report({{ kind: 'sign-in', tag: {tag}, resolved: value }}),
                  (error) => report({{ kind: 'sign-in', tag: {tag}, rejected: String(error) }}));
          return true;"""
        outcome = session().site.run((page or self.main)["load"], script)
        assert outcome == {"resolved": True}, outcome
        return tag

    def answer(self, tag):
        report = session().site.reports.wait_for(
            lambda r: r.get("kind") == "sign-in" and r.get("tag") == tag,
            what=f"the answer of sign-in {tag}")
        return {k: report[k] for k in ("resolved", "rejected") if k in report}

    def sign_in_page(self, since, origin=IDENTITY, search=""):
        """The hello of a sign-in page: "/next" of `origin`, with `search`."""
        return session().site.reports.wait_for(
            lambda r: r.get("kind") == "hello" and r.get("path") == "/next"
            and r.get("pageOrigin") == origin and r.get("search") == search,
            since, what=f"the sign-in page {origin}/next{search}")

    def windows(self):
        return top_level_windows(self.pid)

    def main_window(self):
        return wait_until(lambda: next((w for w in self.windows() if transient_for(w) is None), None),
                          "the main window")

    def sign_in_window(self):
        return wait_until(lambda: next((w for w in self.windows() if transient_for(w)), None),
                          "a sign-in window")

    def wait_for_windows(self, count):
        wait_until(lambda: len(self.windows()) == count, f"{count} window(s) of the application")


class WebSignIn(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.app = SignInWindows("web-sign-in")

    @classmethod
    def tearDownClass(cls):
        cls.app.ume.stop()

    def tearDown(self):
        self.app.wait_for_windows(1)

    def test_a_server_redirect_to_the_callback_answers_with_its_url(self):
        callback = f"{SCHEME}://done?code=1"
        tag = self.app.start(f"{IDENTITY}/redirect?to={quote(callback, safe='')}")
        self.assertEqual(self.app.answer(tag), {"resolved": callback})

    def test_the_window_is_modal_over_the_main_window_without_the_page_api(self):
        since = session().site.reports.mark()
        tag = self.app.start(f"{IDENTITY}/next")
        page = self.app.sign_in_page(since)
        self.assertFalse(page["hasApi"])
        self.assertEqual(page["firstLook"], {"present": False})
        window = self.app.sign_in_window()
        self.assertEqual(transient_for(window), self.app.main_window())
        self.assertIn("_NET_WM_STATE_MODAL", xprop(window, "_NET_WM_STATE"))
        self.assertIn("= _NET_WM_WINDOW_TYPE_DIALOG", xprop(window, "_NET_WM_WINDOW_TYPE"))
        # Straight to the command scheme, as a hostile page would.
        forged = session().site.run(page["load"], """
          const response = await fetch('ipc://localhost/update_state', { method: 'POST', body: '{}' });
          return response.status;""")
        self.assertNotEqual(forged, {"resolved": 200})
        # The main page goes on meanwhile.
        self.assertEqual(session().site.run(self.app.main["load"],
                                            "return await api.invoke('update_state');"),
                         {"resolved": None})
        session().site.start(page["load"], f"location.assign('{SCHEME}://done?code=2');")
        self.assertEqual(self.app.answer(tag), {"resolved": f"{SCHEME}://done?code=2"})
        self.app.wait_for_windows(1)

    def test_a_form_sent_to_the_callback_answers_with_its_url(self):
        since = session().site.reports.mark()
        tag = self.app.start(f"{IDENTITY}/next?form")
        page = self.app.sign_in_page(since, search="?form")
        session().site.start(page["load"], f"""
          const form = document.createElement('form');
          form.method = 'post';
          form.action = '{SCHEME}://done?code=3';
          form.innerHTML = '<input name="secret" value="not in the answer">';
          document.body.append(form);
          form.submit();""")
        self.assertEqual(self.app.answer(tag), {"resolved": f"{SCHEME}://done?code=3"})

    def test_closing_the_window_answers_cancelled_and_releases_its_web_process(self):
        # An earlier sign-in's web process may still be on its way out.
        before = set(engine_processes(self.app.pid, "Web"))
        since = session().site.reports.mark()
        tag = self.app.start(f"{IDENTITY}/next")
        self.app.sign_in_page(since)
        sign_in_process = set(engine_processes(self.app.pid, "Web")) - before
        self.assertTrue(sign_in_process, "the sign-in page has no web process of its own")
        ask_to_close(self.app.sign_in_window())
        self.assertEqual(self.app.answer(tag), {"rejected": "cancelled"})
        wait_until(lambda: not sign_in_process & set(engine_processes(self.app.pid, "Web")),
                   "the sign-in page's web process to end")

    def test_a_page_that_closes_its_window_answers_cancelled(self):
        since = session().site.reports.mark()
        tag = self.app.start(f"{IDENTITY}/next?closing")
        page = self.app.sign_in_page(since, search="?closing")
        session().site.start(page["load"], "window.close();")
        self.assertEqual(self.app.answer(tag), {"rejected": "cancelled"})

    def test_a_certificate_the_application_does_not_trust_is_never_accepted(self):
        # The fixture's certificate covers the host, but nothing trusts it for this one.
        host = f"untrusted.{FOREIGN_HOST}"
        handshakes = session().site.handshakes
        since = handshakes.mark()
        tag = self.app.start(f"https://{host}/next")
        handshakes.wait_for(lambda h: h == {"host": host, "done": False}, since,
                            what="the sign-in window's handshake, refused")
        ask_to_close(self.app.sign_in_window())
        self.assertEqual(self.app.answer(tag), {"rejected": "cancelled"})
        # The window is gone; no handshake for the host was ever done, and no request came.
        self.assertEqual(handshakes.matching(lambda h: h == {"host": host, "done": True}, since), [])
        self.assertEqual(session().site.hits.matching(lambda h: h["host"] == host), [])

    def test_two_sign_ins_in_flight_each_get_their_own_answer(self):
        since = session().site.reports.mark()
        first = self.app.start(f"{IDENTITY}/next?first", scheme="first-cb")
        second = self.app.start(f"{IDENTITY}/next?second", scheme="second-cb")
        pages = [self.app.sign_in_page(since, search=search) for search in ("?first", "?second")]
        self.app.wait_for_windows(3)
        session().site.start(pages[1]["load"], "location.assign('second-cb://two');")
        self.assertEqual(self.app.answer(second), {"resolved": "second-cb://two"})
        session().site.start(pages[0]["load"], "location.assign('first-cb://one');")
        self.assertEqual(self.app.answer(first), {"resolved": "first-cb://one"})


class SignInSession(unittest.TestCase):
    """The sign-in window's website data: kept between sign-ins and launches,
    never shared with the main window."""

    def setUp(self):
        self.app = SignInWindows("sign-in-session")
        self.addCleanup(lambda: self.app.ume.stop())

    def sign_in_cookies(self):
        """The cookies a sign-in page of the product site's host sees."""
        since = session().site.reports.mark()
        tag = self.app.start(f"https://{SITE_HOST}/next")
        page = self.app.sign_in_page(since, origin=f"https://{SITE_HOST}")
        cookies = session().site.run(page["load"], "return document.cookie;")["resolved"]
        return tag, page, cookies

    def test_cookies_of_a_sign_in_stay_with_the_sign_in_windows(self):
        tag, page, cookies = self.sign_in_cookies()
        self.assertNotIn("signed=kept", cookies)
        session().site.run(page["load"], f"document.cookie = '{COOKIE}'; return true;")
        session().site.start(page["load"], f"location.assign('{SCHEME}://done');")
        self.assertEqual(self.app.answer(tag), {"resolved": f"{SCHEME}://done"})
        store = pathlib.Path(self.app.ume.env["XDG_DATA_HOME"])
        jar = next(store.glob("*/web-auth-session/cookies.sqlite"))
        wait_until(lambda: _has_cookie(jar, "signed"), "the cookie in the sign-in window's own jar")

        tag, page, cookies = self.sign_in_cookies()
        self.assertIn("signed=kept", cookies)
        ask_to_close(self.app.sign_in_window())
        self.assertEqual(self.app.answer(tag), {"rejected": "cancelled"})
        self.assertNotIn("signed=kept", session().site.run(
            self.app.main["load"], "return document.cookie;")["resolved"])

        self.app.restart()
        tag, page, cookies = self.sign_in_cookies()
        self.assertIn("signed=kept", cookies)
        ask_to_close(self.app.sign_in_window())
        self.assertEqual(self.app.answer(tag), {"rejected": "cancelled"})


class SmallScreen(unittest.TestCase):
    def test_the_window_with_its_title_bar_fits_an_800x600_screen(self):
        width, height = 800, 600
        self.enterContext(own_display(width, height))
        app = SignInWindows("sign-in-small-screen")
        self.addCleanup(app.ume.stop)
        since = session().site.reports.mark()
        app.start(f"{IDENTITY}/next")
        app.sign_in_page(since)
        # 520 wide, as it asks; its title bar, with the Cancel button, on top.
        x, y, w, h = drawn_frame(app.sign_in_window(), 520)
        self.assertTrue(0 <= x and x + w <= width and 0 <= y and y + h <= height,
                        f"the sign-in window at {(x, y, w, h)} leaves the screen")


def _has_cookie(jar, name):
    # Without taking a lock: the engine writes a cookie once, giving up on a
    # database another process has locked.
    try:
        with sqlite3.connect(f"file:{jar}?mode=ro&immutable=1", uri=True) as db:
            return db.execute("SELECT count(*) FROM moz_cookies WHERE name = ?", (name,)).fetchone()[0] > 0
    except sqlite3.Error:
        return False


if __name__ == "__main__":
    unittest.main(verbosity=2)
