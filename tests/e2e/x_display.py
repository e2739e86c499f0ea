"""A display of a test's own: an Xvfb screen of the size the test needs and,
where it asks, a real window manager (Debian's metacity) on it. The run's own
display has no window manager and one size; tests that need otherwise start
one here, and the X tools and the application they start use it while the
test holds it."""

import contextlib
import os
import subprocess

from ume_process import wait_until


def _has_window_manager():
    """A window manager that follows the desktop's conventions names itself on the root window."""
    root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                          capture_output=True, text=True).stdout
    return "window id #" in root


def _start_window_manager(logs):
    """metacity on the current display, its output in `logs` (a folder) or nowhere."""
    # A window as large as the screen stays a window, not made full-screen.
    command = ["metacity", "--sm-disable", "--compositor=none", "--no-force-fullscreen"]
    if not logs:
        return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.join(logs, "metacity.log"), "ab") as output:
        return subprocess.Popen(command, stdout=output, stderr=output)


@contextlib.contextmanager
def own_display(width, height, window_manager=False, logs=None):
    """Sets DISPLAY to a new Xvfb screen of `width` x `height` while the
    context lasts (a test holds it with `self.enterContext`, so that what it
    starts there ends first); with `window_manager`, metacity runs on it (its
    output in `logs`, a folder)."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                               f"{width}x{height}x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as numbers:
        number = numbers.readline().strip()
    previous = os.environ.get("DISPLAY")
    os.environ["DISPLAY"] = f":{number}"
    manager = None
    try:
        if not number:
            raise AssertionError("Xvfb did not start")
        if window_manager:
            manager = _start_window_manager(logs)
            wait_until(_has_window_manager, "the window manager")
        yield os.environ["DISPLAY"]
    finally:
        for process in (manager, server):
            if process is not None:
                process.terminate()
                process.wait()
        if previous is None:
            os.environ.pop("DISPLAY", None)
        else:
            os.environ["DISPLAY"] = previous
