"""scripts/install-desktop against a built bundle, in a home of its own: the
desktop then names ume as the handler of ume: links and finds its icons, and
--remove takes back exactly what it added.

    UME_BUNDLE_DIR=build/ume.app python3 -m unittest install_desktop_test
"""

import os
import pathlib
import subprocess
import tempfile
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "install-desktop"
BUNDLE = pathlib.Path(os.environ["UME_BUNDLE_DIR"])
SCHEME = "x-scheme-handler/ume"
OTHER_ASSOCIATIONS = "[Default Applications]\nx-scheme-handler/other=other.desktop;\n"


class InstallDesktop(unittest.TestCase):
    def setUp(self):
        home = tempfile.TemporaryDirectory(prefix="ume-desktop-")
        self.addCleanup(home.cleanup)
        self.home = pathlib.Path(home.name)
        self.data = self.home / "data"
        self.mimeapps = self.home / "config" / "mimeapps.list"
        self.mimeapps.parent.mkdir()
        self.mimeapps.write_text(OTHER_ASSOCIATIONS)
        self.env = {**os.environ, "HOME": str(self.home), "XDG_DATA_HOME": str(self.data),
                    "XDG_CONFIG_HOME": str(self.mimeapps.parent), "LC_ALL": "C"}

    def run_script(self, *args, check=True):
        return subprocess.run([str(SCRIPT), *args], env=self.env, capture_output=True,
                              text=True, check=check, timeout=60)

    def default_handler(self):
        """What GIO, which the desktop asks, names as the scheme's default handler."""
        answer = subprocess.run(["gio", "mime", SCHEME], env=self.env, capture_output=True,
                                text=True, check=True, timeout=60).stdout
        first = answer.splitlines()[0]
        return first.rsplit(": ", 1)[1] if first.startswith("Default application") else None

    def installed_icons(self):
        return sorted(p.relative_to(self.data).as_posix()
                      for p in self.data.glob("icons/hicolor/*/apps/ume.png"))

    def test_registers_the_scheme_handler_and_every_icon_size(self):
        self.run_script(str(BUNDLE))
        self.assertEqual(self.default_handler(), "ume.desktop")
        self.assertEqual((self.data / "applications" / "ume.desktop").read_bytes(),
                         (BUNDLE / "resources" / "applications" / "ume.desktop").read_bytes())
        shipped = sorted(p.stem for p in (BUNDLE / "resources" / "icons").glob("*x*.png")
                         if "@" not in p.stem)
        self.assertIn("48x48", shipped)
        self.assertEqual(self.installed_icons(),
                         [f"icons/hicolor/{size}/apps/ume.png" for size in shipped])

    def test_remove_takes_back_only_what_it_added(self):
        self.run_script(str(BUNDLE))
        self.run_script("--remove")
        self.assertIsNone(self.default_handler())
        self.assertFalse((self.data / "applications" / "ume.desktop").exists())
        self.assertEqual(self.installed_icons(), [])
        self.assertIn("x-scheme-handler/other=other.desktop;", self.mimeapps.read_text())
        self.assertNotIn("ume.desktop", self.mimeapps.read_text())

    def test_remove_keeps_other_handlers_of_the_scheme(self):
        self.mimeapps.write_text(f"[Added Associations]\n{SCHEME}=first.desktop;ume.desktop;"
                                 "last.desktop;\n")
        self.run_script("--remove")
        self.assertEqual(self.mimeapps.read_text(),
                         f"[Added Associations]\n{SCHEME}=first.desktop;last.desktop;\n")

    def test_refuses_a_folder_that_holds_no_built_bundle(self):
        ended = self.run_script(str(self.home / "nothing-here.app"), check=False)
        self.assertEqual(ended.returncode, 1)
        self.assertIn("no built ume in", ended.stderr)
        self.assertEqual(self.mimeapps.read_text(), OTHER_ASSOCIATIONS)


if __name__ == "__main__":
    unittest.main()
