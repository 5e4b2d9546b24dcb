"""Walks the real program by keys alone with Orca itself listening, and holds what Orca speaks
against what is on the screen.

    orca_test.py ZAVODEMO DATA_FOLDER

Orca runs with a private home (settings that skip its first start, speech through a private
speech-dispatcher whose output module is the dummy one) and writes what it speaks to its debug
file ("SPEECH OUTPUT: '...'" lines). Each step presses its keys, reads through AT-SPI what the
screen now shows, and waits with a deadline for Orca to have said it. Prints what Orca said at
each step.

Steps in EXPECTED_TO_FAIL are ones where Orca is not yet told what is on the screen; they are
reported as such (and as "now passes" once they do) instead of failing the run.
"""
import json
import os
import pty
import re
import subprocess
import sys
import tempfile
import threading
import time

import pyatspi

from atspi import APP_ID, application, check, children, failures, find, find_all, text_of, wait_for

PROGRAM, DATA = sys.argv[1], sys.argv[2]

# What Orca is not told today, by step name.
EXPECTED_TO_FAIL = {
}

# "SPEECH OUTPUT: 'the text' {voice}", the voice's settings after the text.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'\s*(?:voice=\S+\s*)?\{[^{}]*\}\s*$")


class Orca:
    """Orca and its speech-dispatcher on the buses of this session, each in a private home."""

    def __init__(self, top):
        self.home = tempfile.mkdtemp(prefix="orca-", dir=top)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_DATA_HOME=os.path.join(self.home, "data"), GSETTINGS_BACKEND="memory")
        settings = os.path.join(self.home, "data", "orca")
        os.makedirs(settings)
        with open(os.path.join(settings, "user-settings.conf"), "w") as out:
            json.dump({"general": {"firstStart": False, "enableSpeech": True, "enableBraille": False,
                                   "enableSound": False, "speechServerFactory": "speechdispatcherfactory"},
                       "profiles": {"default": {"profile": ["Default", "default"]}},
                       "pronunciations": {}, "keybindings": {}}, out)
        speechd = os.path.join(self.home, "speechd")
        os.makedirs(speechd)
        with open(os.path.join(speechd, "speechd.conf"), "w") as out:
            out.write(f'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nLogDir "{self.home}"\n')
        log = open(os.path.join(self.home, "speechd.out"), "w")
        self.speechd = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", speechd],
                                        env=self.env, stdout=log, stderr=subprocess.STDOUT)
        # Orca's debug file is written through a buffer it never flushes; on a terminal it is
        # written line by line, so Orca writes it to a terminal of its own that is read here.
        reader, writer = pty.openpty()
        self.orca = subprocess.Popen(["orca", "--replace", "--debug", "--debug-file=/dev/stdout"],
                                     env=self.env, stdin=subprocess.DEVNULL, stdout=writer, stderr=log)
        os.close(writer)
        self.spoken = []
        self.lock = threading.Lock()
        threading.Thread(target=self.read_debug, args=(reader,), daemon=True).start()
        self.heard = 0

    def read_debug(self, reader):
        pending = b""
        while True:
            try:
                chunk = os.read(reader, 65536)
            except OSError:  # Orca has ended
                return
            if not chunk:
                return
            *lines, pending = (pending + chunk).split(b"\n")
            for line in lines:
                found = SPOKEN.search(line.decode(errors="replace").rstrip("\r"))
                if found:
                    with self.lock:
                        self.spoken.append(found.group(1))

    def said(self):
        with self.lock:
            return list(self.spoken)

    def since_last(self):
        return self.said()[self.heard:]

    def wait_until_said(self, texts, timeout):
        """Waits until Orca has said each of `texts` (as a part of one utterance) since the last
        step; returns what it said and the texts it did not say."""
        end = time.time() + timeout
        while True:
            spoken = self.since_last()
            # Blanks are as the screen lays them out; a voice does not say them.
            said = [" ".join(utterance.split()) for utterance in spoken]
            missing = [t for t in texts if not any(" ".join(t.split()) in utterance for utterance in said)]
            if not missing or time.time() > end:
                return spoken, missing
            time.sleep(0.1)

    def step_done(self):
        self.heard = len(self.said())

    def stop(self):
        for process in (self.orca, self.speechd):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "120", *keys], check=True)


transcript = []


def step(orca, name, keys, shown, timeout=10):
    """Presses `keys`, reads what the screen shows (`shown` gives the texts), and waits for Orca
    to say them."""
    if keys:
        key(*keys)
    texts = [t for t in wait_for(shown, f"the screen after {name}") if t]
    # A step Orca does not speak for yet is given a short deadline: it only has to be seen to
    # still fail.
    # A step Orca is not told enough for yet has a short deadline: it only has to be seen
    # still failing.
    spoken, missing = orca.wait_until_said(texts, 4 if name in EXPECTED_TO_FAIL else timeout)
    transcript.append((name, keys, texts, spoken))
    orca.step_done()
    if name in EXPECTED_TO_FAIL:
        if missing:
            print(f"EXPECTED TO FAIL: {name}: {EXPECTED_TO_FAIL[name]}; Orca did not say {missing}, it said {spoken}")
        else:
            print(f"NOW PASSES: {name}: take it out of the expected failures")
    else:
        check(not missing, f"{name}: Orca did not say {missing}; it said {spoken}")


def focused(app):
    """The object that has the focus in the program, found as a reader finds it: the last one
    focused in the tree (an open menu's item rather than the menu bar's title above it)."""
    found = []

    def walk(acc, depth=0):
        if acc.getState().contains(pyatspi.STATE_FOCUSED):
            found.append(acc)
        if depth < 14 and acc.getRole() != pyatspi.ROLE_TABLE:
            for c in children(acc):
                walk(c, depth + 1)
    walk(app)
    return found[-1] if found else None


def browse_table(app):
    browse = find(app, pyatspi.ROLE_DOCUMENT_FRAME, "Browse Records")
    return find(browse, pyatspi.ROLE_TABLE) if browse else None


def highlighted(app):
    table = browse_table(app).queryTable()
    rows = list(table.getSelectedRows())
    return table.getAccessibleAt(rows[0], 0).name if rows else None


def highlighted_after(app, before):
    """The highlighted person once the highlight has moved from `before`."""
    def probe():
        name = highlighted(app)
        return [name] if name and name != before else None
    return probe


def dialog_texts(app, role, title):
    box = next((b for b in children(app) if b.getRole() == role and title in b.name), None)
    if box is None:
        return None
    return [box.name] + [label.name for label in find_all(box, pyatspi.ROLE_LABEL) if label.name]


def preview_texts(app):
    """The preview's title and the tool-bar button that has the focus."""
    preview = find(app, pyatspi.ROLE_DOCUMENT_FRAME, "Report Preview")
    if preview is None:
        return None
    buttons = [b.name for b in find_all(preview, pyatspi.ROLE_PUSH_BUTTON)]
    button = focused(app)
    if not buttons or button is None or button.name not in buttons:
        return None
    return ["Report Preview", button.name]


def page_box_texts(app):
    """The page box once it has the focus: its prompt, and the page count after it."""
    box = focused(app)
    if box is None or box.getRole() != pyatspi.ROLE_SPIN_BUTTON:
        return None
    preview = find(app, pyatspi.ROLE_DOCUMENT_FRAME, "Report Preview")
    pages = [label.name for label in find_all(preview, pyatspi.ROLE_LABEL) if label.name.startswith("of ")]
    return ["Page", pages[0]] if pages else None


def tab_to(app, role):
    """Tabs through the window until a control of `role` has the focus."""
    for _ in range(12):
        current = wait_for(lambda: focused(app), "the focus")
        if current.getRole() == role:
            return
        key("Tab")
        wait_for(lambda: focused(app) is not None and focused(app) != current, "the focus to move on", timeout=5)
    raise TimeoutError(f"no {role} by Tab")


def choose_by_keys(app, menu_keys, item):
    """Opens a menu by its key and moves down to `item`; returns the item once it is focused."""
    key(*menu_keys)
    for _ in range(8):
        current = wait_for(lambda: focused(app), "a focused menu item")
        if current.getRole() == pyatspi.ROLE_MENU_ITEM and current.name == item:
            return current
        key("Down")
        wait_for(lambda: focused(app) is not None and focused(app) != current, "the next menu item", timeout=5)
    raise TimeoutError(f"no menu item {item}")


def walk(orca, app):
    step(orca, "Alt+B opens the Browse menu", ["alt+b"],
         lambda: [f.name for f in [focused(app)] if f is not None and f.name == "Browse by NAME"])
    step(orca, "browse opened", ["Return"],
         lambda: (lambda t: ["Browse Records", highlighted(app)] if t and t.queryTable().nRows else None)(browse_table(app)))
    first = highlighted(app)
    step(orca, "Down", ["Down"], highlighted_after(app, first))
    second = highlighted(app)
    step(orca, "End", ["End"], highlighted_after(app, second))
    person = highlighted(app)
    step(orca, "person form", ["ctrl+Return"],
         lambda: (lambda f: ["NAME:", text_of(f).rstrip()] if f and f.name == "NAME:" else None)(focused(app)))
    step(orca, "form closed", ["Escape"],
         lambda: [person] if find(app, pyatspi.ROLE_DIALOG, "Update Record ...") is None else None)
    step(orca, "Delete asks", ["Delete"], lambda: dialog_texts(app, pyatspi.ROLE_ALERT, "Confirm Delete"))
    step(orca, "message box closed", ["Escape"],
         lambda: [highlighted(app)] if dialog_texts(app, pyatspi.ROLE_ALERT, "Confirm Delete") is None else None)
    choose_by_keys(app, ["alt+r"], "Primary with Children (Landscape)")
    orca.step_done()
    step(orca, "name report preview", ["Return"], lambda: preview_texts(app), timeout=20)
    tab_to(app, pyatspi.ROLE_SPIN_BUTTON)
    step(orca, "page box", [], lambda: page_box_texts(app))
    step(orca, "preview closed", ["ctrl+F4"],
         lambda: [highlighted(app)] if find(app, pyatspi.ROLE_DOCUMENT_FRAME, "Report Preview") is None else None)
    step(orca, "Envelope asks", ["alt+e"], lambda: dialog_texts(app, pyatspi.ROLE_ALERT, ""))
    step(orca, "envelope preview", ["Return"], lambda: preview_texts(app), timeout=20)
    tab_to(app, pyatspi.ROLE_SPIN_BUTTON)
    step(orca, "envelope's page box", [], lambda: page_box_texts(app))


def window_manager(env):
    """Openbox on the display, as on a desktop: a window the program opens takes the keyboard."""
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                                   capture_output=True, text=True).stdout,
             "the window manager", timeout=30)
    return wm


def main():
    orca = Orca(os.path.dirname(os.path.abspath(DATA)))
    wm = window_manager(orca.env)
    env = dict(orca.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    log = open(os.path.join(DATA, "program.log"), "w")
    program = subprocess.Popen([PROGRAM], cwd=DATA, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        app = wait_for(lambda: application(program.pid), "the program on the accessibility bus", timeout=60)
        wait_for(lambda: find(app, pyatspi.ROLE_FRAME, "ZAVO Printing Support Tools Demo"), "the frame")
        frame = wait_for(lambda: subprocess.run(["xdotool", "search", "--limit", "1", "--class", APP_ID],
                                                capture_output=True, text=True).stdout.split(), "the frame's window")
        subprocess.run(["xdotool", "windowfocus", "--sync", frame[0]], check=False)
        spoken, missing = orca.wait_until_said(["ZAVO Printing Support Tools Demo"], 30)
        check(not missing, f"Orca did not say the frame's title when it took the focus; it said {spoken}")
        orca.step_done()
        walk(orca, app)
    except TimeoutError as timeout:
        check(False, f"{timeout}; Orca last said {orca.since_last()}")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
        orca.stop()
        wm.terminate()
        wm.wait()
    for name, keys, texts, spoken in transcript:
        print(f"== {name} ({'+'.join(keys)}): on the screen {texts}")
        for utterance in spoken:
            print(f"   Orca: {utterance}")
    if failures:
        print(open(os.path.join(DATA, "program.log")).read(), file=sys.stderr)
        sys.exit(1)


main()
