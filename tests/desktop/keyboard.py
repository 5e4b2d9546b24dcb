#!/usr/bin/python3
"""The real program driven by the keyboard alone on a virtual display with a window manager,
read through the accessibility tree as a screen reader reads it: which window is active and
which control has the keyboard after each key.

    keyboard.py --session DIR --program zavodemo --sample zavodemo-sample-data

Starts a D-Bus session of its own (dbus-run-session), which starts the accessibility bus.
DIR is the xsession.sh fixture's folder (its `display` file names the display).
"""
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

import pyatspi

import xwindows
from xwindows import ProgramTest, clients, title, transient_for

ARGS = None
APP_ID = "org.zavo.zavodemo"
FRAME_TITLE = "ZAVO Printing Support Tools Demo"
PERSON_FORM = "Update Record ..."
RELATION_FORM = "Update Records..."
WINDOW_ROLES = (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG, pyatspi.ROLE_DOCUMENT_FRAME, pyatspi.ROLE_ALERT)


def x(*cmd):
    return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout


def keys(*names):
    x("xdotool", "key", "--delay", "80", *names)


def wait_for(probe, what, timeout=20.0):
    """Asks `probe` until it gives something true; fails with `what` and what the reader saw."""
    return xwindows.wait_for(probe, what, timeout, seen=snapshot, transient=Exception)


def application():
    return next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == APP_ID), None)


def children(acc):
    return [c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None]


class Node:
    """What the reader knows of one object: its role, name, window and place on the screen."""

    def __init__(self, acc, window):
        self.acc, self.role, self.name, self.window = acc, acc.getRoleName(), acc.name, window

    def extents(self):
        e = self.acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)

    def __repr__(self):
        return f"{self.role} {self.name!r} in {self.window!r}"


def walk(acc, window=None, depth=0):
    """Every object of the program's tree but the cells of its tables, with the window it is in."""
    node = Node(acc, window)
    if acc.getRole() in WINDOW_ROLES:
        node.window = acc.name
    yield node
    if depth > 14 or acc.getRole() == pyatspi.ROLE_TABLE:
        return
    for c in children(acc):
        yield from walk(c, node.window, depth + 1)


def windows():
    """The program's windows the reader sees, with whether each is the active one."""
    app = application()
    return [(n.name, n.acc.getState().contains(pyatspi.STATE_ACTIVE)) for n in walk(app)
            if n.acc.getRole() in WINDOW_ROLES and n.acc.getState().contains(pyatspi.STATE_SHOWING)] if app else []


def focused():
    """The object with the keyboard focus (in the active top-level window), or None."""
    app = application()
    if not app:
        return None
    for top in children(app):
        if not top.getState().contains(pyatspi.STATE_ACTIVE):
            continue
        for n in walk(top):
            if n.acc.getState().contains(pyatspi.STATE_FOCUSED):
                return n
    return None


def menu_item_current(name):
    app = application()
    for n in walk(app):
        if n.acc.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == name:
            state = n.acc.getState()
            return state.contains(pyatspi.STATE_FOCUSED) or state.contains(pyatspi.STATE_SELECTED)
    return False


def documents(title):
    app = application()
    return [n for n in walk(app) if n.acc.getRole() == pyatspi.ROLE_DOCUMENT_FRAME and n.name == title
            and n.acc.getState().contains(pyatspi.STATE_SHOWING)]


def x_windows(name):
    """The managed X windows titled `name`, bottom to top."""
    return [w for w in clients() if title(w) == name]


def x_origin(window):
    info = x("xwininfo", "-id", hex(window))
    return tuple(int(re.search(f"Absolute upper-left {a}:\\s+(-?\\d+)", info).group(1)) for a in "XY")


def snapshot():
    try:
        return f"windows {windows()}, focus {focused()}"
    except Exception as e:
        return f"({e})"


class Keyboard(ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="zavo-keys-")
        cls.data = os.path.join(cls.work, "data")
        os.mkdir(cls.data)
        x(ARGS.sample, "--people", "300", "--dir", cls.data)
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        cls.log = open(os.path.join(cls.work, "app.log"), "w")
        cls.app = subprocess.Popen([ARGS.program], cwd=cls.data, env=env, stdout=cls.log, stderr=subprocess.STDOUT)
        wait_for(application, "the program on the accessibility bus", timeout=60)
        # The splash closes itself after its five seconds; then the frame has the keyboard.
        wait_for(lambda: windows() == [(FRAME_TITLE, True)], "the frame alone and active", timeout=30)

    def close_documents(self):
        """Escape in a form, Ctrl+F4 in a document, until only the frame is left."""
        while len(windows()) > 1:
            before = len(windows())
            keys("Escape" if any(active and w in (PERSON_FORM, RELATION_FORM) for w, active in windows()) else "ctrl+F4")
            wait_for(lambda: len(windows()) < before, "a document to close")

    def open_browse(self):
        count = len(documents("Browse Records"))
        keys("alt+b", "n")
        wait_for(lambda: len(documents("Browse Records")) > count, "a new browse")
        wait_for(lambda: (f := focused()) and f.role == "table" and f.window == "Browse Records" and f,
                 "the browse's list to take the keyboard")

    def assert_focus_in(self, window, role, what):
        """The keyboard in a `role` of `window`, in the active top-level window."""
        node = wait_for(lambda: (f := focused()) and f.window == window and role in (None, f.role) and f,
                        f"{what}: the keyboard in a {role} of {window!r}")
        return node

    def test_1_a_letter_opens_its_menu_with_the_first_item_current(self):
        keys("alt+b")
        wait_for(lambda: menu_item_current("Browse by NAME"), "Browse by NAME to be current")
        keys("Return")
        wait_for(lambda: documents("Browse Records"), "the browse Enter opened")
        self.assert_focus_in("Browse Records", "table", "the new browse")
        # Alt+R, Down, Enter is the name report's item, not a flip of "Preview All Reports".
        keys("alt+r")
        wait_for(lambda: menu_item_current("Preview All Reports"), "the switch to be current")
        keys("Down")
        wait_for(lambda: menu_item_current("Primary with Children (Landscape)"), "the name report's item")
        keys("Escape", "Escape")
        wait_for(lambda: (f := focused()) and f.role == "table", "the keyboard back in the browse")
        self.close_documents()

    def test_2_cascade_keeps_each_documents_size(self):
        for _ in range(3):
            self.open_browse()
        opened = [d.extents() for d in documents("Browse Records")]
        self.assertEqual(len({(w, h) for _, _, w, h in opened}), 1, f"the browses open at one size: {opened}")
        size = opened[0][2:]
        self.assertGreater(size[0], 400, f"a browse opens wide enough to read: {opened}")
        keys("alt+w", "i")  # Tile: smaller, side by side
        wait_for(lambda: all(d.extents()[2:] != size for d in documents("Browse Records")), "the tiled sizes")
        keys("alt+w", "c")  # Cascade: the opened size again, each one offset from the one below it
        wait_for(lambda: all(d.extents()[2:] == size for d in documents("Browse Records")),
                 "the browses at their opened size")
        corners = sorted(d.extents()[:2] for d in documents("Browse Records"))
        self.assertEqual(len(set(corners)), 3, f"no two browses at one place: {corners}")
        steps = {(b[0] - a[0], b[1] - a[1]) for a, b in zip(corners, corners[1:])}
        self.assertEqual(len(steps), 1, f"one offset between neighbours: {corners}")
        self.assertTrue(all(dx > 0 and dy > 0 for dx, dy in steps), f"offset down and right: {corners}")
        self.assert_focus_in("Browse Records", "table", "the active browse after Cascade")

    def test_3_a_report_preview_comes_in_front_with_the_keyboard(self):
        # Browses from the last test stay open: the preview must still come in front of them.
        if not documents("Browse Records"):
            self.open_browse()
        keys("alt+r", "Up", "Return")  # the last item, the labels, previewed
        node = self.assert_focus_in("Report Preview", "push button", "the report's preview")
        self.assertEqual(node.name, "Fit to Width", "the preview's tool bar has the keyboard")
        keys("ctrl+F4")
        wait_for(lambda: not documents("Report Preview"), "the preview to close")
        self.close_documents()

    def test_4_the_envelope_preview_takes_the_keyboard(self):
        self.open_browse()
        keys("alt+e")
        wait_for(lambda: ("Preview", True) in windows(), "the question whether to preview")
        keys("Return")  # Yes
        node = self.assert_focus_in("Report Preview", "push button", "the envelope's preview")
        self.assertEqual(node.name, "Fit to Width")
        self.assertNotIn("Generating Report", [w for w, _ in windows()], "no progress window over the preview")
        keys("Tab")
        wait_for(lambda: (f := focused()) and f.window == "Report Preview" and f.name != "Fit to Width",
                 "Tab to move on in the preview")
        keys("ctrl+F4")
        wait_for(lambda: not documents("Report Preview"), "the preview to close")
        self.close_documents()


    # ---- forms and dialogs

    def names(self):
        with sqlite3.connect(os.path.join(self.data, "ZAVODEM1.db")) as db:
            return [n.rstrip() for (n,) in db.execute("SELECT NAME FROM records")]

    def open_person_form(self):
        keys("alt+c")
        return self.assert_focus_in(PERSON_FORM, "text", "the person form")

    def test_5_escape_cancels_a_form_and_enter_presses_ok(self):
        self.close_documents()
        self.open_browse()
        # Escape with nothing typed closes at once; the browse has the keyboard again.
        self.open_person_form()
        keys("Escape")
        self.assert_focus_in("Browse Records", "table", "Escape in an untouched form")
        # Typing makes Escape ask; Escape on the question is its Cancel and keeps the typing.
        entry = self.open_person_form()
        keys("End", "Q")
        wait_for(lambda: entry.acc.queryText().getText(0, -1).rstrip().endswith("Q"), "the typing")
        keys("Escape")
        wait_for(lambda: ("Update Cancelled", True) in windows(), "the question about the typing")
        keys("Escape")
        self.assert_focus_in(PERSON_FORM, "text", "Cancel on the question")
        self.assertTrue(entry.acc.queryText().getText(0, -1).rstrip().endswith("Q"), "the typing is kept")
        # Enter is OK: the typing is saved and the form closes.
        keys("Return")
        self.assert_focus_in("Browse Records", "table", "Enter in the form")
        self.assertTrue(any(n.endswith("Q") for n in self.names()), "Enter saved the typing")

    def test_6_the_relation_form_belongs_to_the_person_form(self):
        self.open_person_form()
        person = wait_for(lambda: (w := x_windows(PERSON_FORM)) and w[-1], "the person form's window")
        keys("alt+i")  # the relation list's Insert
        self.assert_focus_in(RELATION_FORM, "text", "the relation form")
        relation = wait_for(lambda: (w := x_windows(RELATION_FORM)) and w[-1], "the relation form's window")
        self.assertEqual(transient_for(relation), person, "the relation form is owned by the person form")
        keys("Escape")
        self.assert_focus_in(PERSON_FORM, None, "Escape in the relation form")
        keys("Escape")
        self.assert_focus_in("Browse Records", "table", "Escape in the person form")

    def test_9_exit_asks_each_form_in_turn(self):
        self.close_documents()
        self.open_browse()
        self.open_person_form()
        keys("End", "Q")
        self.open_browse()  # from the form, by the frame's menu: the new browse takes the keyboard
        keys("Down")
        self.open_person_form()
        keys("End", "R")
        forms = wait_for(lambda: len(w := x_windows(PERSON_FORM)) == 2 and w, "two person forms")
        self.assertNotEqual(x_origin(forms[0]), x_origin(forms[1]), "the second form is offset from the first")

        def question_over(form, other):
            box = wait_for(lambda: (w := x_windows("Update Cancelled")) and w[-1], "the question")
            self.assertEqual(transient_for(box), form, "the question is over the form it is about")
            order = clients()
            self.assertGreater(order.index(form), order.index(other), "that form is in front of the other")

        older, newer = forms
        before = set(self.names())
        keys("alt+f", "x")  # File > Exit: the newest form asks first
        question_over(newer, older)
        keys("Escape")  # Cancel: the program stays, with both forms and their typing
        self.assert_focus_in(PERSON_FORM, "text", "Cancel on the question")
        self.assertEqual(len(x_windows(PERSON_FORM)), 2)
        self.assertIsNone(self.app.poll(), "the program runs on")
        keys("alt+f", "x")
        question_over(newer, older)
        keys("alt+y")  # Yes: saved, and the exit goes on to the other form's question
        wait_for(lambda: (w := x_windows("Update Cancelled")) and transient_for(w[-1]) == older,
                 "the other form's question")
        self.assertEqual(x_windows(PERSON_FORM), [older], "the saved form has closed")
        keys("alt+n")  # No: the typing goes, and the program ends
        self.assertEqual(self.app.wait(timeout=20), 0, "the program ends after No")
        after = set(self.names())
        self.assertEqual(len(after - before), 1, f"one person changed: {after - before}")
        self.assertTrue(next(iter(after - before)).endswith("R"), "Yes saved the second form's typing, No dropped the first's")

    def test_7_the_window_menu_moves_the_keyboard_into_and_out_of_a_form(self):
        self.close_documents()
        self.open_browse()
        self.open_browse()
        first = min(documents("Browse Records"), key=lambda d: d.extents()[:2]).extents()
        self.open_person_form()  # over the second browse
        keys("alt+w", "1")  # from the form, the frame's Window menu: the first browse
        table = self.assert_focus_in("Browse Records", "table", "the browse chosen in the Window menu")
        tx, ty, _, _ = table.extents()
        self.assertTrue(first[0] <= tx < first[0] + first[2] and first[1] <= ty < first[1] + first[3],
                        f"the keyboard is in the chosen browse: list at {(tx, ty)}, browse at {first}")
        # The second browse, under its own form: the form comes forward with the keyboard.
        keys("alt+w", "2")
        self.assert_focus_in(PERSON_FORM, "text", "the form of the browse chosen in the Window menu")
        keys("Escape")
        self.assert_focus_in("Browse Records", "table", "the form closed")
        self.close_documents()

def main():
    global ARGS
    ARGS, rest = xwindows.arguments()
    if "ZAVO_KEYBOARD_BUS" not in os.environ:
        # A session bus of its own, started with this display and a runtime folder of its own,
        # so the accessibility bus it starts is this run's alone.
        # A reader finds the accessibility bus through the display's root window first: an
        # earlier run's address there would lead it to a bus this program is not on.
        subprocess.run(["xprop", "-root", "-remove", "AT_SPI_BUS"], check=False)
        runtime = tempfile.mkdtemp(prefix="zavo-keys-bus-")
        try:
            env = dict(os.environ, XDG_RUNTIME_DIR=runtime, ZAVO_KEYBOARD_BUS="1")
            sys.exit(subprocess.run(["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), *sys.argv[1:]],
                                    env=env).returncode)
        finally:
            shutil.rmtree(runtime, ignore_errors=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
