"""Starting the application under test and looking at its processes and windows."""

import os
import pathlib
import re
import signal
import subprocess
import time

# Stops a wait that would otherwise hang; never a speed check.
GUARD_SECONDS = 60


def wait_until(condition, what, guard=GUARD_SECONDS):
    deadline = time.monotonic() + guard
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.1)


def _read(path):
    try:
        return pathlib.Path(path).read_bytes()
    except OSError:
        return None


def process_ids():
    return [int(entry) for entry in os.listdir("/proc") if entry.isdigit()]


def parent_of(pid):
    stat = _read(f"/proc/{pid}/stat")
    if stat is None:
        return None
    # The command name sits in parentheses and may hold spaces.
    return int(stat[stat.rindex(b")") + 2:].split()[1])


def command_name(pid):
    name = _read(f"/proc/{pid}/comm")
    return name.decode().strip() if name else None


def is_alive(pid):
    stat = _read(f"/proc/{pid}/stat")
    return stat is not None and stat[stat.rindex(b")") + 2:].split()[0] != b"Z"


def descendants(pid):
    parents = {p: parent_of(p) for p in process_ids()}
    found, frontier = [], [pid]
    while frontier:
        current = frontier.pop()
        children = [p for p, parent in parents.items() if parent == current]
        found += children
        frontier += children
    return found


def engine_processes(pid, kind):
    """The engine's helper processes of `pid`: kind "Web" or "Network"."""
    # Process names are cut to 15 bytes: "WebKitNetworkPr".
    prefix = f"WebKit{kind}Pr"
    return [p for p in descendants(pid) if (command_name(p) or "").startswith(prefix) and is_alive(p)]


class Ume:
    """One launch of the application, with a marker in its environment so that
    a process it starts in its own place is found as well."""

    def __init__(self, binary, env, logs, args=()):
        self.binary = os.path.realpath(binary)
        self.marker = os.urandom(8).hex()
        self.env = dict(env, UME_E2E_LAUNCH=self.marker)
        self.logs = pathlib.Path(logs)
        self.logs.mkdir(parents=True, exist_ok=True)
        # Called once the application has ended.
        self.after_stop = []
        self.first = self._spawn(args, "first")

    def _spawn(self, args, name):
        with open(self.logs / f"{name}.out", "ab") as out, open(self.logs / f"{name}.err", "ab") as err:
            return subprocess.Popen([self.binary, *args], env=self.env, stdout=out, stderr=err)

    def launch_again(self, args):
        """A second launch beside the running one; returns its exit status."""
        second = self._spawn(args, "second")
        try:
            return second.wait(timeout=GUARD_SECONDS)
        except subprocess.TimeoutExpired:
            second.kill()
            second.wait()
            raise AssertionError("the second launch did not end")

    def pids(self):
        """Every live process of this launch running the application."""
        marker = f"UME_E2E_LAUNCH={self.marker}".encode()
        found = []
        for pid in process_ids():
            try:
                if os.readlink(f"/proc/{pid}/exe") != self.binary:
                    continue
            except OSError:
                continue
            environ = _read(f"/proc/{pid}/environ") or b""
            if marker in environ.split(b"\0") and is_alive(pid):
                found.append(pid)
        return found

    def only_pid(self):
        pids = wait_until(lambda: self.pids(), "the application's process")
        assert len(pids) == 1, f"expected one application process, found {pids}"
        return pids[0]

    def stop(self):
        for pid in self.pids():
            os.kill(pid, signal.SIGTERM)
        try:
            wait_until(lambda: not self.pids(), "the application to end", guard=10)
        except AssertionError:
            for pid in self.pids():
                os.kill(pid, signal.SIGKILL)
        if self.first.poll() is None:
            self.first.kill()
            self.first.wait()
        for each in self.after_stop:
            each()


def _xwininfo(*args):
    return subprocess.run(["xwininfo", *args], check=True, capture_output=True, text=True).stdout


def _field(text, name):
    return int(re.search(rf"^\s*{re.escape(name)}:\s*(-?\d+)", text, re.M).group(1))


def geometry(info):
    return tuple(_field(info, name) for name in
                 ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def screenshot(path):
    subprocess.run(["import", "-window", "root", str(path)], check=True)


def pixels(image, points):
    """The colours at the points (x, y) of an image file, each as "rrggbb"."""
    spots = " ".join(f"%[hex:p{{{x},{y}}}]" for x, y in points)
    return subprocess.run(["convert", str(image), "-format", spots, "info:"],
                          check=True, capture_output=True, text=True).stdout.lower().split()


def screen_geometry():
    return geometry(_xwininfo("-root"))


def viewable_windows(pid):
    """(x, y, width, height) of each mapped top-level window of process `pid`."""
    tree = _xwininfo("-root", "-children")
    found = []
    for window in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
        owner = subprocess.run(["xprop", "-id", window, "_NET_WM_PID"],
                               capture_output=True, text=True).stdout
        if not re.search(rf"= {pid}$", owner.strip()):
            continue
        info = _xwininfo("-id", window)
        if "IsViewable" in info:
            found.append(geometry(info))
    return found
