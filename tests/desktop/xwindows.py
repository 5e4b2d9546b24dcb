"""What the tests of the real program ask the X server and tell the window manager: the
managed windows, their titles, and keys typed into the focused one."""
import os
import re
import subprocess
import time


def run(*cmd, check=True, **kw):
    return subprocess.run(cmd, env=os.environ, capture_output=True, text=True, check=check, **kw).stdout


def clients():
    """Window ids of the managed windows, bottom to top."""
    out = run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]


def prop(window, name):
    return run("xprop", "-id", hex(window), name, check=False)


def title(window):
    m = re.search(r'= "(.*)"', prop(window, "_NET_WM_NAME"))
    return m.group(1) if m else ""


def window_titled(text, timeout=10.0, prefix=False, other_than=None):
    """The window titled `text` (or, with `prefix`, whose title starts with it), other than
    the window `other_than`."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for w in clients():
            if w != other_than and (title(w) == text or (prefix and title(w).startswith(text))):
                return w
        time.sleep(0.1)
    raise AssertionError(f"no window titled {text!r}; shown: {[title(w) for w in clients()]}")


def key(*keys):
    run("xdotool", "key", "--delay", "120", *keys)
    time.sleep(0.5)
