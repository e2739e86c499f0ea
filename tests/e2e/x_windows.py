"""The run's top-level windows as X sees them, what a window manager would
send them (the run's display has no window manager of its own), and the
user's clicks, made through the XTEST extension (libXtst comes with
x11-utils)."""

import ctypes
import re
import subprocess

_xlib = ctypes.CDLL("libX11.so.6")
_xlib.XOpenDisplay.restype = ctypes.c_void_p
_xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
_xlib.XInternAtom.restype = ctypes.c_ulong
_xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.c_void_p]
_xlib.XFlush.argtypes = [ctypes.c_void_p]
_xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

_xtst = ctypes.CDLL("libXtst.so.6")
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]

_CLIENT_MESSAGE = 33
_LEFT_BUTTON = 1
_CURRENT_SCREEN = -1


def xprop(window, *names):
    return subprocess.run(["xprop", "-id", window, *names], capture_output=True, text=True).stdout


def top_level_windows(pid):
    """{window id: title} of the mapped top-level windows of process `pid`."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], check=True,
                          capture_output=True, text=True).stdout
    found = {}
    for window in re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M):
        if not re.search(rf"_NET_WM_PID\(CARDINAL\) = {pid}$", xprop(window, "_NET_WM_PID").strip()):
            continue
        state = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        title = re.search(r'^_NET_WM_NAME\(\w+\) = "(.*)"$', xprop(window, "_NET_WM_NAME"), re.M)
        if "IsViewable" in state:
            found[window] = title.group(1) if title else ""
    return found


def transient_for(window):
    """The window id `window` stays above, or None."""
    parent = re.search(r"window id # (0x[0-9a-f]+)", xprop(window, "WM_TRANSIENT_FOR"))
    return parent.group(1) if parent else None


def window_geometry(window):
    info = subprocess.run(["xwininfo", "-id", window], check=True, capture_output=True, text=True).stdout
    return tuple(int(re.search(rf"^\s*{name}:\s*(-?\d+)", info, re.M).group(1))
                 for name in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    # XEvent is 24 longs wide.
    _fields_ = [("message", _ClientMessage), ("pad", ctypes.c_long * 24)]


def ask_to_close(window):
    """Sends the window the window manager's WM_DELETE_WINDOW, as its close button would."""
    display = _xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("no X display")
    try:
        event = _Event()
        message = event.message
        message.type = _CLIENT_MESSAGE
        message.window = int(window, 16)
        message.message_type = _xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
        message.format = 32
        message.data[0] = _xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        message.data[1] = 0  # CurrentTime
        _xlib.XSendEvent(display, message.window, 0, 0, ctypes.byref(event))
        _xlib.XFlush(display)
    finally:
        _xlib.XCloseDisplay(display)


def click(x, y):
    """The user clicks the left button at (x, y) of the screen."""
    display = _xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("no X display")
    try:
        _xtst.XTestFakeMotionEvent(display, _CURRENT_SCREEN, x, y, 0)
        _xtst.XTestFakeButtonEvent(display, _LEFT_BUTTON, True, 0)
        _xtst.XTestFakeButtonEvent(display, _LEFT_BUTTON, False, 0)
        _xlib.XFlush(display)
    finally:
        _xlib.XCloseDisplay(display)
