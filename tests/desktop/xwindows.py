"""What the tests of the real program ask the X server and tell the window manager: the
managed windows, their titles, and keys typed into the focused one; the wait for what a loaded
machine shows late, a test's command line, and the end of the program a test class started."""
import argparse
import os
import re
import shutil
import subprocess
import time
import unittest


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


def transient_for(window):
    """The window `window` is owned by (WM_TRANSIENT_FOR), or None."""
    m = re.search(r"window id # (0x[0-9a-f]+)", prop(window, "WM_TRANSIENT_FOR"))
    return int(m.group(1), 16) if m else None


def shown():
    """The titles of the managed windows, bottom to top, for messages."""
    return [title(w) for w in clients()]


def wait_for(condition, what, timeout=10.0, seen=None, transient=()):
    """Polls `condition` until it gives something true and returns that; fails, saying what it
    waited for and what was shown (`seen()`, by default the managed windows' titles), after
    `timeout` seconds. An exception of the `transient` kinds is a "not yet": the accessibility
    tree changes under a reader, who asks again."""
    deadline = time.time() + timeout
    while True:
        try:
            found = condition()
        except transient:
            found = None
        if found:
            return found
        if time.time() > deadline:
            raise AssertionError(f"timed out after {timeout:g} s waiting for {what}; shown: {(seen or shown)()}")
        time.sleep(0.1)


def window_titled(text, timeout=10.0, prefix=False, other_than=None):
    """The window titled `text` (or, with `prefix`, whose title starts with it), other than
    the window `other_than`."""
    def find():
        return next((w for w in clients()
                     if w != other_than and (title(w) == text or (prefix and title(w).startswith(text)))), None)
    return wait_for(find, f"a window titled {text!r}", timeout)


def closed(window, timeout=10.0):
    """Waits until `window` is no longer shown."""
    wait_for(lambda: window not in clients(), f"{title(window)!r} to close", timeout)


def settled_stack(timeout=10.0):
    """Waits until the stacking order and the active window stay the same for three polls in a
    row (what the window manager does after an activation is done) and returns the order."""
    seen = []

    def steady():
        seen.append((clients(), run("xprop", "-root", "_NET_ACTIVE_WINDOW", check=False)))
        return seen[-1][0] if len(seen) >= 3 and seen[-1] == seen[-2] == seen[-3] else None
    return wait_for(steady, "the windows to stay in one order", timeout)


def picture(window):
    """The window's pixels as the X server shows them."""
    return subprocess.run(["import", "-window", hex(window), "rgb:-"], env=os.environ, capture_output=True,
                          check=True).stdout


def shows_a_change(window, before, what, timeout=10.0):
    """Waits until `window` shows something other than the picture `before` and has stopped
    changing (two pictures in a row alike): for what opens inside a window, out of the window
    manager's sight."""
    last = [None]

    def changed_and_still():
        now = picture(window)
        done = now != before and now == last[0]
        last[0] = now
        return done
    wait_for(changed_and_still, what, timeout)


def popup_shown():
    """A shown window of the program's that the window manager does not manage (it sets its own
    place, as a menu does)."""
    for w in re.findall(r"^\s+(0x[0-9a-f]+)", run("xwininfo", "-root", "-children"), re.M):
        info = run("xwininfo", "-id", w, check=False)
        if "Override Redirect State: yes" in info and "IsViewable" in info and "zavodemo" in prop(int(w, 16), "WM_CLASS"):
            return int(w, 16)
    return None


def key(*keys):
    """Types `keys` into the focused window. X delivers them in order, so what the program does
    with them is waited for by what the caller expects to see."""
    run("xdotool", "key", "--delay", "120", *keys)


class ProgramTest(unittest.TestCase):
    """A test class whose set-up starts the program as `cls.app` in the scratch folder
    `cls.work`, its output in `cls.log`: the end kills it and removes the folder."""

    @classmethod
    def tearDownClass(cls):
        cls.app.kill()
        cls.app.wait()
        cls.log.close()
        shutil.rmtree(cls.work, ignore_errors=True)


def arguments(required=(), optional=()):
    """A test's command line: --session DIR (the xsession.sh fixture's folder, whose display the
    test then uses), --program and --sample (made absolute), and the `required` and `optional`
    options named; gives them and the rest, for unittest."""
    parser = argparse.ArgumentParser()
    for option in ("--session", "--program", "--sample", *required):
        parser.add_argument(option, required=True)
    for option in optional:
        parser.add_argument(option)
    args, rest = parser.parse_known_args()
    args.program, args.sample = os.path.abspath(args.program), os.path.abspath(args.sample)
    with open(os.path.join(args.session, "display")) as f:
        os.environ["DISPLAY"] = f.read().strip()
    return args, rest
