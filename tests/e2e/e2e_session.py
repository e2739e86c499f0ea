"""What every end-to-end module shares: one loopback product site for the whole
run, and launches of the application with a home of their own.

The command that runs the modules starts the display and the bus. It reads:
  UME_E2E_BINARY     the test build of the application
  UME_E2E_SITE_HOST  the product site's host the build was made for
  UME_E2E_SIGN_IN_HOSTS  the identity provider's sign-in hosts of the build, comma-separated
  UME_E2E_ARTEFACTS  where screenshots and the application's logs go

A module starts it with `from e2e_session import setUpModule`.
"""

import atexit
import itertools
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

import system_opener
from site_fixture import Site
from ume_process import Ume, wait_until

BINARY = os.environ["UME_E2E_BINARY"]
SITE_HOST = os.environ["UME_E2E_SITE_HOST"]
SIGN_IN_HOSTS = os.environ["UME_E2E_SIGN_IN_HOSTS"].split(",")
# A host of no one's: the fixture answers for it as for every other.
FOREIGN_HOST = "elsewhere.test"
ARTEFACTS = pathlib.Path(os.environ["UME_E2E_ARTEFACTS"])

REFUSED = "Command {} not allowed by ACL"


class _Session:
    def __init__(self):
        self.work = tempfile.TemporaryDirectory(prefix="ume-e2e-")
        certificates = pathlib.Path(self.work.name, "certificates")
        certificates.mkdir()
        self.site = Site(certificates, SITE_HOST,
                         (FOREIGN_HOST, f"*.{FOREIGN_HOST}", "app.localhost", *SIGN_IN_HOSTS))
        ARTEFACTS.mkdir(parents=True, exist_ok=True)
        self.homes = itertools.count(1)

    def close(self):
        self.site.close()
        self.work.cleanup()


_current = None


def session():
    """The run's site and work folder, made on first use and kept to the end."""
    global _current
    if _current is None:
        _current = _Session()
        atexit.register(_current.close)
    return _current


def setUpModule():
    session()


def launch(name, args=(), env=None, own_bus=False, binary=None):
    """Starts the application with a home of its own, reaching the site through the fixture.
    `env` adds or replaces variables of its environment. What it hands to the
    system is recorded: `ume.opened_by_system()` lists it. The application is
    one instance per D-Bus session: a launch beside a running one needs a bus
    of its own (`own_bus`). `binary` runs another copy of the test build."""
    current = session()
    home = pathlib.Path(current.work.name, f"{next(current.homes)}-{name}")
    home.mkdir()
    environment = current.site.app_environment(home)
    environment.update(env or {})
    bus = None
    if own_bus:
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    record = system_opener.install(home)
    logs = ARTEFACTS / "logs" / home.name
    # A launch reads its own output: none left from an earlier run of the suite.
    shutil.rmtree(logs, ignore_errors=True)
    ume = Ume(binary or BINARY, environment, logs, args)
    ume.opened_by_system = lambda: system_opener.opened(record)
    if bus:
        ume.after_stop.append(lambda: (bus.terminate(), bus.wait(), bus.stdout.close()))
    return ume


def wait_until_polling(load):
    """Waits until the page of `load` has asked for its next action twice more:
    a navigation that began (even one then refused) gives up the page's
    pending requests, and an action already sent in answer to one is lost."""
    polls = session().site.hits.mark()
    wait_until(lambda: len(session().site.hits.matching(
        lambda h: h["path"] == "/action" and h["query"] == f"load={load}", polls)) >= 2,
        "the page polling again")


def wait_for_page(since, agent="top", path=None):
    """The hello of a page load that began after `since`."""
    return session().site.reports.wait_for(
        lambda r: r.get("kind") == "hello" and r.get("agent") == agent
        and (path is None or r.get("path") == path),
        since, what=f"a page load of {agent} {path or ''}")


class OneUmeTestCase(unittest.TestCase):
    """One ume for the whole class, named `ume_name`, with its top page in `top`."""

    ume_name = None

    @classmethod
    def setUpClass(cls):
        since = session().site.reports.mark()
        cls.ume = launch(cls.ume_name)
        cls.top = wait_for_page(since, path="/")

    @classmethod
    def tearDownClass(cls):
        cls.ume.stop()

    def run_in(self, page, script):
        return session().site.run(page["load"], script)
