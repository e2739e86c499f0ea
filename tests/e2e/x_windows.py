"""The run's top-level windows as X sees them, what a window manager would
send them (the run's display has no window manager of its own), and, on a
display that has one, what it shows of them and what a user asks of it; the
user's clicks go through the XTEST extension (libXtst)."""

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
_xlib.XDefaultRootWindow.restype = ctypes.c_ulong
_xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]

_CLIENT_MESSAGE = 33
_SUBSTRUCTURE_NOTIFY = 1 << 19
_SUBSTRUCTURE_REDIRECT = 1 << 20
_ICONIC_STATE = 3
_FROM_PAGER = 2  # the source of an _NET_ACTIVE_WINDOW request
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


def drawn_frame(window, drawn_width):
    """(x, y, width, height) of what is drawn of `window`, whose drawn width
    is `drawn_width`. Without a window manager GTK puts a transparent border
    of its own, as wide on every side, around a window it decorates itself;
    the X window's geometry includes it."""
    x, y, width, height = window_geometry(window)
    border = (width - drawn_width) // 2
    return x + border, y + border, width - 2 * border, height - 2 * border


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    # XEvent is 24 longs wide.
    _fields_ = [("message", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _send_client_message(window, message_type, data, to_root=False):
    """Sends `window` a client message of `message_type` with up to five longs
    of `data`; with `to_root`, to the root window about `window`, as the
    desktop's conventions ask of requests to the window manager."""
    display = _xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("no X display")
    try:
        event = _Event()
        message = event.message
        message.type = _CLIENT_MESSAGE
        message.window = int(window, 16)
        message.message_type = _xlib.XInternAtom(display, message_type, 0)
        message.format = 32
        for index, value in enumerate(data):
            message.data[index] = value
        if to_root:
            _xlib.XSendEvent(display, _xlib.XDefaultRootWindow(display), 0,
                             _SUBSTRUCTURE_REDIRECT | _SUBSTRUCTURE_NOTIFY, ctypes.byref(event))
        else:
            _xlib.XSendEvent(display, message.window, 0, 0, ctypes.byref(event))
        _xlib.XFlush(display)
    finally:
        _xlib.XCloseDisplay(display)


def _atom(name):
    display = _xlib.XOpenDisplay(None)
    try:
        return _xlib.XInternAtom(display, name, 0)
    finally:
        _xlib.XCloseDisplay(display)


def ask_to_close(window):
    """Sends the window the window manager's WM_DELETE_WINDOW, as its close button would."""
    _send_client_message(window, b"WM_PROTOCOLS", [_atom(b"WM_DELETE_WINDOW"), 0])  # CurrentTime


# What a window manager shows of the windows it manages (the display's own
# has none: see x_display for one that does).

def _root_windows(name):
    """The window ids a root window property lists, in its order."""
    value = subprocess.run(["xprop", "-root", name], capture_output=True, text=True).stdout
    return re.findall(r"0x[0-9a-f]+", value.partition("#")[2])


def managed_windows(pid):
    """The windows of process `pid` that the window manager manages."""
    return [w for w in _root_windows("_NET_CLIENT_LIST")
            if re.search(rf"= {pid}$", xprop(w, "_NET_WM_PID").strip())]


def window_of_class(name):
    """The managed window whose WM_CLASS instance is `name`, or None."""
    return next((w for w in _root_windows("_NET_CLIENT_LIST")
                 if f'"{name}"' in xprop(w, "WM_CLASS")), None)


def active_window():
    found = _root_windows("_NET_ACTIVE_WINDOW")
    return found[0] if found else None


def topmost_window():
    """The managed window on top of the others."""
    stacking = _root_windows("_NET_CLIENT_LIST_STACKING")
    return stacking[-1] if stacking else None


def is_minimised(window):
    return ("Iconic" in xprop(window, "WM_STATE")
            and "_NET_WM_STATE_HIDDEN" in xprop(window, "_NET_WM_STATE"))


def minimise(window):
    """Asks the window manager to minimise `window`, as its title bar's button would."""
    _send_client_message(window, b"WM_CHANGE_STATE", [_ICONIC_STATE], to_root=True)


def click(x, y):
    """A real click of the first button at (x, y) of the screen, through XTest."""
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


def activate(window):
    """Asks the window manager to bring `window` forward, as a task bar would."""
    _send_client_message(window, b"_NET_ACTIVE_WINDOW", [_FROM_PAGER, 0], to_root=True)
