"""Updates in the real application: the background pass installs a signed
update over the running bundle and tells the page; the page's install-now
restarts, with or without an update, and answers a failed download without
restarting. Each test runs its own copy of the test build's bundle against a
loopback update service of its own."""

import base64
import io
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

from e2e_session import BINARY, launch, session, setUpModule as start_session, wait_for_page
from ume_process import GUARD_SECONDS, engine_processes, is_alive, wait_until

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "fixtures" / "update_server"))
from update_server import UpdateServer  # noqa: E402

RUNNING_VERSION = "0.1.24"
NEW_VERSION = "0.2.0"
MANIFEST_PATH = f"/api/desktop/update/linux/x86_64/{RUNNING_VERSION}"
ARCHIVE_PATH = "/archives/update.tar.gz"
MARKER = "resources/update-marker"
# The first pass waits 20 s after the setup, then for the site to load.
FIRST_PASS_GUARD = 20 + 60

LISTEN = """
await api.event.listen('ume://update-ready', (e) =>
  report({ kind: 'update-ready', payload: e.payload }));
return true;
"""

_work = None


def setUpModule():
    global _work
    start_session()
    _work = tempfile.TemporaryDirectory(prefix="ume-updates-")


def tearDownModule():
    _work.cleanup()


def header(request, name):
    """The value of a recorded request's header `name` (any case), or None."""
    return next((v for n, v in request["headers"] if n.lower() == name.lower()), None)


class Signer:
    """A minisign key pair made by Debian's tool, and signatures by it."""

    def __init__(self, folder):
        self.folder = pathlib.Path(folder)
        self.public, self.secret = self.folder / "key.pub", self.folder / "key.sec"
        subprocess.run(["minisign", "-G", "-W", "-p", self.public, "-s", self.secret],
                       check=True, capture_output=True)

    def public_key(self):
        return base64.b64encode(self.public.read_bytes()).decode()

    def sign(self, data):
        message = self.folder / "message"
        message.write_bytes(data)
        subprocess.run(["minisign", "-S", "-s", self.secret, "-m", message],
                       check=True, capture_output=True)
        return base64.b64encode(message.with_name("message.minisig").read_bytes()).decode()


def bundle_archive(bundle, marker, executable_mode=None):
    """A .tar.gz of the bundle folder as it stands, with `marker` in its marker file and, when
    given, `executable_mode` as the mode of its executable."""
    executable = f"{bundle.name}/bin/{pathlib.Path(BINARY).name}"

    def with_mode(info):
        if info.name == executable and executable_mode is not None:
            info.mode = executable_mode
        return info

    buffer = io.BytesIO()
    with tarfile.open(fileobj=buffer, mode="w:gz", compresslevel=1) as archive:
        archive.add(bundle, arcname=bundle.name, filter=with_mode)
        data = marker.encode()
        entry = tarfile.TarInfo(f"{bundle.name}/{MARKER}")
        entry.size, entry.mode = len(data), 0o644
        archive.addfile(entry, io.BytesIO(data))
    return buffer.getvalue()


class Updates(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(dir=_work.name, prefix=self.id().split(".")[-1]))
        source = pathlib.Path(BINARY).resolve().parents[1]
        self.bundle = self.folder / "install" / source.name
        shutil.copytree(source, self.bundle, symlinks=True)
        self.binary = self.bundle / "bin" / pathlib.Path(BINARY).name
        self.signer = Signer(self.folder)
        self.server = UpdateServer(self.folder / "server")
        self.port = self.server.start()
        self.addCleanup(self.server.stop)

    def offer_update(self, archive_status=200, executable_mode=None):
        archive = bundle_archive(self.bundle, NEW_VERSION, executable_mode)
        (self.folder / "update.tar.gz").write_bytes(archive)
        manifest = {"version": NEW_VERSION, "platforms": {"linux-x86_64-app": {
            "url": f"https://127.0.0.1:{self.port}{ARCHIVE_PATH}",
            "signature": self.signer.sign(archive)}}}
        self.server.set_routes({
            MANIFEST_PATH: {"status": 200, "headers": {"Content-Type": "application/json"},
                            "body": json.dumps(manifest)},
            ARCHIVE_PATH: {"status": archive_status,
                           "body_file": str(self.folder / "update.tar.gz")}})

    def offer_nothing(self):
        self.server.set_routes({MANIFEST_PATH: {"status": 204}})

    def start(self, name):
        since = session().site.reports.mark()
        ume = launch(name, binary=str(self.binary), env={
            "UME_E2E_UPDATE_HOST": f"127.0.0.1:{self.port}",
            "UME_E2E_UPDATE_PUBLIC_KEY": self.signer.public_key(),
            "UME_E2E_UPDATE_CA": str(self.server.ca_file),
            # The updater reaches its service directly, not through the site's proxy.
            "no_proxy": "127.0.0.1", "NO_PROXY": "127.0.0.1"})
        self.addCleanup(ume.stop)
        return ume, wait_for_page(since, path="/")

    def marker(self):
        path = self.bundle / MARKER
        return path.read_text() if path.exists() else None

    def leftovers(self):
        return sorted(p.name for p in self.bundle.parent.iterdir() if p.name != self.bundle.name
                      and not p.name.endswith(".update-lock"))

    def test_the_background_pass_installs_and_tells_the_page(self):
        self.offer_update()
        ume, page = self.start("background-update")
        self.assertEqual(session().site.run(page["load"], LISTEN), {"resolved": True})
        heard_since = session().site.reports.mark()
        line = f"ume {NEW_VERSION} installed; it runs at the next launch"
        wait_until(lambda: line in (ume.logs / "first.err").read_text(),
                   "the installed line", guard=FIRST_PASS_GUARD)
        self.assertEqual(self.marker(), NEW_VERSION)
        self.assertEqual(self.leftovers(), [])
        session().site.reports.wait_for(
            lambda r: r.get("kind") == "update-ready" and r.get("payload") == NEW_VERSION,
            heard_since, what="the update-ready event")
        self.assertEqual(session().site.run(page["load"], "return await api.invoke('update_state');"),
                         {"resolved": NEW_VERSION})
        # The running process goes on with its old code: no restart.
        self.assertIsNone(ume.first.poll())
        requests = self.server.requests()
        manifest = next(r for r in requests if r["path"] == MANIFEST_PATH)
        archive = next(r for r in requests if r["path"] == ARCHIVE_PATH)
        self.assertEqual(header(manifest, "Accept"), "application/json")
        self.assertEqual(header(archive, "Accept"), "application/octet-stream")
        self.assertEqual(header(archive, "User-Agent"), f"ume-updater/{RUNNING_VERSION}")

    def install_now(self, name):
        ume, page = self.start(name)
        old_pid = ume.only_pid()
        old_engine = engine_processes(old_pid, "Network") + engine_processes(old_pid, "Web")
        since = session().site.reports.mark()
        # Whatever answer the old page got would be reported before its process ended.
        session().site.start(page["load"], "api.invoke('install_update_now').then("
                             "(value) => report({kind: 'install answered', value}),"
                             " (error) => report({kind: 'install answered', error: String(error)}));")
        wait_for_page(since, path="/")
        self.assertEqual(ume.first.wait(timeout=GUARD_SECONDS), 0)
        self.assertNotEqual(ume.only_pid(), old_pid)
        wait_until(lambda: not any(is_alive(p) for p in old_engine), "the old page's processes to end")
        self.assertEqual(session().site.reports.matching(
            lambda r: r.get("kind") == "install answered", since), [])

    def test_install_now_restarts_when_there_is_no_update(self):
        self.offer_nothing()
        self.install_now("install-now-nothing")
        self.assertIsNone(self.marker())
        self.assertFalse(any(r["path"] == ARCHIVE_PATH for r in self.server.requests()))

    def test_install_now_installs_then_restarts_into_the_new_bundle(self):
        self.offer_update()
        self.install_now("install-now-update")
        self.assertEqual(self.marker(), NEW_VERSION)
        self.assertEqual(self.leftovers(), [])

    def assert_install_now_refused(self, name, error):
        ume, page = self.start(name)
        answer = session().site.run(page["load"], "return await api.invoke('install_update_now');")
        self.assertEqual(answer, {"rejected": error})
        self.assertIsNone(ume.first.poll())
        self.assertIsNone(self.marker())
        self.assertEqual(self.leftovers(), [])

    def test_install_now_answers_a_failed_download_and_keeps_running(self):
        self.offer_update(archive_status=404)
        self.assert_install_now_refused(
            "install-now-404", "`Download request failed with status: 404 Not Found`")

    def test_install_now_refuses_a_bundle_whose_executable_could_not_start(self):
        self.offer_update(executable_mode=0o644)
        executable = f"{self.bundle.name}/bin/{self.binary.name}"
        self.assert_install_now_refused(
            "install-now-not-executable",
            f"the update archive's {executable} cannot be run by this user: "
            "Permission denied (os error 13)")
        self.assertTrue(os.access(self.binary, os.X_OK))


if __name__ == "__main__":
    unittest.main()
