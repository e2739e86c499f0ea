"""The main window appears before the engine starts the web process of its
first page: that process's start would otherwise compete with the window for
the processor and hold it back."""

import ctypes
import os
import subprocess
import time
import unittest

from e2e_session import launch, setUpModule  # noqa: F401
from ume_process import GUARD_SECONDS, engine_processes, wait_until

_xlib = ctypes.CDLL("libX11.so.6")
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
_xlib.XPending.argtypes = [ctypes.c_void_p]
_xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_MAP_NOTIFY = 19


class _MapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class _Event(ctypes.Union):
    # XEvent is 24 longs wide.
    _fields_ = [("type", ctypes.c_int), ("map", _MapEvent), ("pad", ctypes.c_long * 24)]


def now():
    """The clock the kernel dates a process's start by."""
    return time.clock_gettime(time.CLOCK_BOOTTIME)


def started_no_later_than(pid):
    """The end of the clock tick in which process `pid` started."""
    with open(f"/proc/{pid}/stat") as stat:
        text = stat.read()
    ticks = int(text[text.rindex(")") + 2:].split()[19])
    return (ticks + 1) / os.sysconf("SC_CLK_TCK")


def owner_of(window):
    owner = subprocess.run(["xprop", "-id", hex(window), "_NET_WM_PID"],
                           capture_output=True, text=True).stdout
    return int(owner.rsplit("=", 1)[1]) if "=" in owner else None


class TopLevelMaps:
    """Top-level windows as the X server maps them, each with a moment before
    which it was not mapped yet: when the look before the one that saw it began."""

    def __init__(self):
        self.display = _xlib.XOpenDisplay(None)
        _xlib.XSelectInput(self.display, _xlib.XDefaultRootWindow(self.display),
                           _SUBSTRUCTURE_NOTIFY_MASK)
        self.last_look = now()
        self.seen = []  # (window, its owner's pid, not mapped before)

    def look(self):
        began = now()
        event = _Event()
        while _xlib.XPending(self.display) > 0:
            _xlib.XNextEvent(self.display, ctypes.byref(event))
            if event.type == _MAP_NOTIFY and not event.map.override_redirect:
                window = event.map.window
                self.seen.append((window, owner_of(window), self.last_look))
        self.last_look = began

    def first_of(self, pid):
        """(window, not mapped before) of the first window of `pid` mapped, once one is."""
        deadline = time.monotonic() + GUARD_SECONDS
        while time.monotonic() < deadline:
            self.look()
            for window, owner, before in self.seen:
                if owner == pid:
                    return window, before
            time.sleep(0.0005)
        raise AssertionError(f"gave up waiting for a window of process {pid}")

    def close(self):
        _xlib.XCloseDisplay(self.display)


class WindowBeforePage(unittest.TestCase):
    def test_the_web_process_starts_after_the_main_window_is_mapped(self):
        maps = TopLevelMaps()
        self.addCleanup(maps.close)
        ume = launch("window-before-page")
        self.addCleanup(ume.stop)
        _, not_mapped_before = maps.first_of(ume.first.pid)

        web = wait_until(lambda: engine_processes(ume.first.pid, "Web"), "the page's web process")
        started = min(started_no_later_than(pid) for pid in web)
        self.assertGreaterEqual(started, not_mapped_before,
                                f"the web process started {not_mapped_before - started:.3f} s or "
                                "more before the main window was mapped")


if __name__ == "__main__":
    unittest.main(verbosity=2)
