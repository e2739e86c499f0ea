"""Application icons in real windows: the page switches the icon every window
shows (X11's _NET_WM_ICON) and back to ume's own, the choice survives a
restart, the bundle folder gets its custom icon and loses it, and an image
that is none is refused at once and reported at start-up."""

import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

from e2e_session import BINARY, launch, session, setUpModule, wait_for_page  # noqa: F401
from ume_process import wait_until

SOURCE = pathlib.Path(__file__).resolve().parents[2]
RESTORE_FAILED = "[app-icon] restore failed: app_icon_unreadable_asset"


def set_icon(name):
    argument = "null" if name is None else f"'{name}'"
    return f"return await api.invoke('set_native_app_icon', {{ iconName: {argument} }});"


STATUS = "return await api.invoke('native_app_icon_status');"


def status(current):
    return {"resolved": {"supported": True, "current": current}}


def icon_of(png):
    """_NET_WM_ICON's cardinals for a picture: width, height, then ARGB pixels."""
    size = subprocess.run(["identify", "-format", "%w %h", str(png)], check=True,
                          capture_output=True, text=True).stdout.split()
    rgba = subprocess.run(["convert", str(png), "-depth", "8", "rgba:-"], check=True,
                          capture_output=True).stdout
    pixels = [(rgba[i + 3] << 24) | (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2]
              for i in range(0, len(rgba), 4)]
    return [int(size[0]), int(size[1]), *pixels]


DEFAULT_ICON = icon_of(SOURCE / "icons" / "32x32.png")


def main_window_icon(pid):
    """The cardinals of the icon on the process's mapped window, or None."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], check=True,
                          capture_output=True, text=True).stdout
    for window in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
        owner = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"],
                               capture_output=True, text=True).stdout
        if not owner.strip().endswith(f"= {pid}"):
            continue
        if "IsViewable" not in subprocess.run(["xwininfo", "-id", window],
                                              capture_output=True, text=True).stdout:
            continue
        icon = subprocess.run(["xprop", "-id", window, "-len", str(1 << 22), "-notype", "32c",
                               "_NET_WM_ICON"],
                              capture_output=True, text=True).stdout
        if "=" not in icon:
            return None
        return [int(n) for n in icon.split("=", 1)[1].replace(",", " ").split()]
    return None


class AppIcons(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(dir=session().work.name, prefix="icons-"))
        source = pathlib.Path(BINARY).resolve().parents[1]
        # A bundle of its own: the tests change its folder and its images.
        self.bundle = self.folder / source.name
        shutil.copytree(source, self.bundle, symlinks=True)
        self.binary = self.bundle / "bin" / pathlib.Path(BINARY).name
        self.images = self.bundle / "resources" / "app-icons"
        self.data = self.folder / "data"

    def start(self, name):
        since = session().site.reports.mark()
        ume = launch(name, binary=str(self.binary), env={"XDG_DATA_HOME": str(self.data)})
        self.addCleanup(ume.stop)
        page = wait_for_page(since, path="/")
        return ume, page["load"]

    def wait_for_icon(self, ume, expected, what):
        wait_until(lambda: main_window_icon(ume.only_pid()) == expected, what)

    def choice_file(self):
        return next(self.data.glob("*/app-icon"), None)

    def test_the_page_switches_the_icon_and_the_choice_survives_a_restart(self):
        ume, load = self.start("icons")
        self.wait_for_icon(ume, DEFAULT_ICON, "ume's own icon")
        self.assertEqual(session().site.run(load, set_icon("moss")), status("moss"))
        self.wait_for_icon(ume, icon_of(self.images / "moss.png"), "the moss icon")
        self.assertEqual(self.choice_file().read_bytes(), b"moss")
        copy = self.bundle / ".folder-icon.png"
        self.assertEqual(copy.read_bytes(), (self.images / "moss.png").read_bytes())
        self.assertEqual((self.bundle / ".directory").read_text(),
                         f"[Desktop Entry]\nIcon={copy}\n")
        ume.stop()

        ume, load = self.start("icons-again")
        self.wait_for_icon(ume, icon_of(self.images / "moss.png"), "the restored moss icon")
        self.assertEqual(session().site.run(load, STATUS), status("moss"))
        self.assertEqual(session().site.run(load, set_icon(None)), status(None))
        self.wait_for_icon(ume, DEFAULT_ICON, "ume's own icon again")
        self.assertIsNone(self.choice_file())
        self.assertFalse(copy.exists())
        self.assertFalse((self.bundle / ".directory").exists())
        self.assertEqual(session().site.run(load, STATUS), status(None))

    def test_an_image_that_is_none_is_refused_and_reported_at_start_up(self):
        (self.images / "giant.png").write_bytes(b"not a picture at all")
        ume, load = self.start("corrupt-icon")
        self.assertEqual(session().site.run(load, set_icon("moss")), status("moss"))
        self.assertEqual(session().site.run(load, set_icon("giant")),
                         {"rejected": "app_icon_unreadable_asset"})
        self.assertEqual(session().site.run(load, STATUS), status("moss"))
        self.wait_for_icon(ume, icon_of(self.images / "moss.png"), "the moss icon kept")
        self.assertEqual(session().site.run(load, "return await api.invoke('set_native_app_icon', "
                                                  "{ iconName: 'Rose' });"),
                         {"rejected": "app_icon_invalid_name"})
        ume.stop()

        self.choice_file().write_bytes(b"giant")
        ume, _ = self.start("corrupt-icon-restored")
        self.wait_for_icon(ume, DEFAULT_ICON, "ume's own icon")
        errors = (ume.logs / "first.err").read_text()
        self.assertEqual(errors.count(RESTORE_FAILED), 1, errors)
        ume.stop()

        (self.images / "giant.png").unlink()
        ume, _ = self.start("missing-icon")
        self.wait_for_icon(ume, DEFAULT_ICON, "ume's own icon")
        self.assertNotIn("[app-icon]", (ume.logs / "first.err").read_text())
        self.assertEqual(self.choice_file().read_bytes(), b"giant")


if __name__ == "__main__":
    unittest.main()
