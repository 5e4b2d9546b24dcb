#!/usr/bin/env python3
"""The real program on a virtual display with a window manager: the windows the frame owns
(the splash, the person form, a message box, the progress window) stay above the frame when
the user clicks the frame or starts a second copy, and come forward with it.

    owned_windows.py --session DIR --program zavodemo --sample zavodemo-sample-data [--shots DIR]

DIR is the xsession.sh fixture's folder (its `display` file names the display).
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

from xwindows import (ProgramTest, arguments, clients, closed, key, picture, popup_shown, prop, run as x,
                      settled_stack, shows_a_change, title, transient_for, wait_for, window_titled)

ARGS = None
FRAME_TITLE = "ZAVO Printing Support Tools Demo"


def owner_chain(window):
    chain = []
    w = transient_for(window)
    while w and w not in chain:
        chain.append(w)
        w = transient_for(w)
    return chain


def active():
    m = re.search(r"window id # (0x[0-9a-f]+)", x("xprop", "-root", "_NET_ACTIVE_WINDOW"))
    return int(m.group(1), 16) if m else None


def eventually(condition, timeout=5.0):
    """Polls `condition` until it holds or `timeout` seconds pass (the program may be slow
    on a loaded machine); returns whether it held."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def click(px, py):
    x("xdotool", "mousemove", str(px), str(py), "click", "1")


class OwnedWindows(ProgramTest):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="zavo-owned-")
        cls.data = os.path.join(cls.work, "data")
        runtime = os.path.join(cls.work, "runtime")
        os.mkdir(cls.data)
        os.mkdir(runtime, 0o700)
        # Enough people that the labels report keeps its progress window up for a while.
        x(ARGS.sample, "--people", "15000", "--dir", cls.data)
        os.environ["XDG_RUNTIME_DIR"] = runtime  # this copy is alone: no other test's is "first"
        os.environ["QT_QPA_PLATFORM"] = "xcb"
        cls.log = open(os.path.join(cls.work, "app.log"), "w")
        cls.app = subprocess.Popen([ARGS.program], cwd=cls.data, stdout=cls.log, stderr=subprocess.STDOUT)
        cls.frame = window_titled(FRAME_TITLE)

    def shot(self, name):
        if ARGS.shots:
            x("import", "-window", "root", os.path.join(ARGS.shots, name))

    def click_frame(self):
        # The frame is maximised: its work area's lower right corner and its menu bar's right end
        # are clear of every owned window, which open centred.
        click(1000, 740)
        click(900, 27)
        wait_for(lambda: active() == self.frame, "the frame to be active after a click on it")

    def second_start(self):
        second = subprocess.run([ARGS.program], cwd=self.data, capture_output=True, timeout=20)
        self.assertEqual(second.returncode, 0)
        settled_stack()  # the first copy has brought its frame forward

    def assert_above_frame(self, window, what):
        def holds():
            order = clients()
            return (self.frame in owner_chain(window) and window in order
                    and order.index(window) > order.index(self.frame))
        eventually(holds)
        self.assertIn(self.frame, owner_chain(window), f"{what} is owned by the frame")
        order = clients()
        self.assertIn(window, order, f"{what} is shown")
        self.assertGreater(order.index(window), order.index(self.frame), f"{what} is above the frame")

    def test_1_splash(self):
        splash = next((w for w in clients() if w != self.frame), None)
        self.assertIsNotNone(splash, "the splash opens with the frame")
        self.assertIn("_NET_WM_WINDOW_TYPE_SPLASH", prop(splash, "_NET_WM_WINDOW_TYPE"))
        # Centred on the 1024 x 768 screen at the size it ends with.
        info = x("xwininfo", "-id", hex(splash))
        left, top, width, height = (int(re.search(pattern + r":\s+(-?\d+)", info).group(1)) for pattern in
                                    ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
        self.assertLessEqual(abs(left + width / 2 - 512) + abs(top + height / 2 - 384), 2, info)
        self.click_frame()
        self.assert_above_frame(splash, "the splash after a click on the frame")
        self.second_start()
        self.assert_above_frame(splash, "the splash after a second start")
        self.shot("splash-above-frame.png")
        # It closes itself after its five seconds.
        deadline = time.time() + 8
        while splash in clients() and time.time() < deadline:
            time.sleep(0.2)
        self.assertNotIn(splash, clients())

    def test_2_person_form(self):
        x("xdotool", "windowactivate", "--sync", hex(self.frame))
        before = picture(self.frame)
        key("alt+b", "n")
        shows_a_change(self.frame, before, "the browse to open inside the frame")
        key("alt+c")
        form = window_titled("Update Record ...")
        self.click_frame()
        self.assert_above_frame(form, "the person form after a click on the frame")
        self.shot("person-form-above-frame.png")
        self.second_start()
        self.assert_above_frame(form, "the person form after a second start")
        eventually(lambda: active() == form)
        self.assertEqual(active(), form, "a second start shows the form")

        # Edit > Paste and Edit > Copy, chosen with the mouse on the frame's menu, act on the
        # form's focused field (NAME) through the system clipboard.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], input="Zed, Zoe", text=True, check=True)
        for item in ("p", "c"):
            x("xdotool", "windowactivate", "--sync", hex(form))
            key("ctrl+a")
            click(56, 27)  # the frame's Edit menu
            wait_for(lambda: popup_shown(), "the Edit menu to open")
            key(item)
            wait_for(lambda: popup_shown() is None, "the Edit menu to close")
        self.assertEqual(x("xclip", "-selection", "clipboard", "-o"), "Zed, Zoe")

        # The pasted name is unsaved typing: closing the form asks first; No drops it.
        x("wmctrl", "-i", "-c", hex(form))
        question = window_titled("Update Cancelled")
        x("xdotool", "windowactivate", "--sync", hex(question))
        key("alt+n")
        closed(form)
        self.assertNotIn(form, clients())

    def test_3_message_box(self):
        x("xdotool", "windowactivate", "--sync", hex(self.frame))
        key("alt+e")  # Envelope asks whether to preview
        box = window_titled("Preview")
        self.assertIsNotNone(box, f"a question is shown: {[title(w) for w in clients()]}")
        # No minimise or maximise box: the window manager is told so in the Motif hints (the
        # functions and the decorations it offers) and, being fixed in size, cannot maximise it.
        hints = [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", prop(box, "_MOTIF_WM_HINTS"))]
        self.assertEqual(len(hints), 5, "the box carries Motif hints")
        functions, decorations = hints[1], hints[2]
        self.assertEqual(functions & (0x1 | 0x8 | 0x10), 0, "no minimise or maximise function")
        self.assertEqual(decorations & (0x1 | 0x20 | 0x40), 0, "no minimise or maximise box")
        self.assertNotIn("MAXIMIZE", prop(box, "_NET_WM_ALLOWED_ACTIONS"))
        self.click_frame()
        self.assert_above_frame(box, "the message box after a click on the frame")
        self.second_start()
        self.assert_above_frame(box, "the message box after a second start")
        self.shot("message-box-above-frame.png")
        x("wmctrl", "-i", "-c", hex(box))  # closing it is Cancel
        closed(box)

    def test_4_help_window(self):
        # The help is a window beside the program's, not one the frame owns: the frame comes in
        # front of it, and a second start shows the frame, not the help.
        x("xdotool", "windowactivate", "--sync", hex(self.frame))
        key("alt+h", "c")  # Help > Contents
        help_window = window_titled("Help", prefix=True)
        self.assertNotIn(self.frame, owner_chain(help_window), "the help is not owned by the frame")
        self.click_frame()
        eventually(lambda: clients().index(self.frame) > clients().index(help_window))
        order = settled_stack()  # the frame's activation raises what it owns: the help must stay behind
        self.assertGreater(order.index(self.frame), order.index(help_window), "the frame is in front of the help")
        x("xdotool", "windowactivate", "--sync", hex(help_window))
        self.second_start()
        self.assertTrue(eventually(lambda: active() == self.frame), "a second start shows the frame")
        self.shot("frame-over-help.png")
        x("wmctrl", "-i", "-c", hex(help_window))
        closed(help_window)

    def test_5_progress_window(self):
        x("xdotool", "windowactivate", "--sync", hex(self.frame))
        key("alt+r", "Down", "Down", "Return")  # the menu opens on its switch; then the labels
        progress = window_titled("Generating Report")
        self.click_frame()
        self.assert_above_frame(progress, "the progress window after a click on the frame")
        self.second_start()
        self.assert_above_frame(progress, "the progress window after a second start")
        self.shot("progress-above-frame.png")


def main():
    global ARGS
    ARGS, rest = arguments(optional=["--shots"])
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
