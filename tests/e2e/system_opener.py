"""Stands in for the system's default handlers of web, mail and telephone links
in a launch's home: the application hands such URLs to the system, which
starts this recorder, so a test reads what was handed over instead of a browser
opening."""

import pathlib
import stat

SCHEMES = ("http", "https", "mailto", "tel")


def install(home):
    """Makes the recorder the default handler for every launch that uses `home`
    as its data and configuration home; returns the file it writes to."""
    home = pathlib.Path(home)
    record = home / "opened-by-system.txt"
    recorder = home / "record-opened"
    recorder.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{record}'\n")
    recorder.chmod(recorder.stat().st_mode | stat.S_IXUSR)
    applications = home / "data" / "applications"
    applications.mkdir(parents=True, exist_ok=True)
    mime_types = ";".join(f"x-scheme-handler/{scheme}" for scheme in SCHEMES)
    (applications / "ume-e2e-opener.desktop").write_text(
        "[Desktop Entry]\nType=Application\nName=Recorder\n"
        f"Exec={recorder} %u\nMimeType={mime_types};\nNoDisplay=true\n")
    config = home / "config"
    config.mkdir(parents=True, exist_ok=True)
    (config / "mimeapps.list").write_text(
        "[Default Applications]\n"
        + "".join(f"x-scheme-handler/{scheme}=ume-e2e-opener.desktop\n" for scheme in SCHEMES))
    return record


def opened(record):
    """The URLs handed to the system so far, in order."""
    record = pathlib.Path(record)
    return record.read_text().splitlines() if record.exists() else []
