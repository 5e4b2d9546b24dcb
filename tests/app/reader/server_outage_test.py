"""The real program over TCP on a private PostgreSQL server that an administrator stops and
starts again under it, read and pressed through AT-SPI as a screen reader does: while the server
is away the user is told so in a short, whole message and nothing typed is lost; once it is back
the same action works, without a restart; the program never halts for an outage.

    server_outage_test.py ZAVODEMO FOLDER SAMPLE_DATA_TOOL

FOLDER is a scratch folder; the test starts its own server there (tests/postgres/cluster.sh).
"""
import os
import subprocess
import sys
import tempfile

import pyatspi

from atspi import answer, application, check, failures, find, find_all, message_box, press, settled, text_of, wait_for

PROGRAM, WORK, SAMPLE = sys.argv[1], sys.argv[2], sys.argv[3]
CLUSTER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "postgres", "cluster.sh")
FORM = "Update Record ..."
UNREACHABLE = "the database server cannot be reached (08006)"


class Server:
    """The test's own server: nothing else runs on it, so it may be stopped at will."""

    def __init__(self):
        self.state = os.path.join(WORK, "cluster.state")
        subprocess.run([CLUSTER, "start", self.state], check=True)
        with open(self.state) as state:
            self.url = next(line[4:].strip() for line in state if line.startswith("URL="))

    def halt(self, mode):
        subprocess.run([CLUSTER, "halt", self.state, mode], check=True)

    def resume(self):
        subprocess.run([CLUSTER, "resume", self.state], check=True)

    def query(self, sql):
        return subprocess.run(["psql", "-X", "-At", "-v", "ON_ERROR_STOP=1", self.url, "-c", sql], check=True,
                              capture_output=True, text=True).stdout.strip()

    def stored(self, name):
        return self.query(f"SELECT addr1 FROM zavodem1 WHERE name = '{name}'")

    def stop(self):
        subprocess.run([CLUSTER, "stop", self.state], check=False)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "20", text], check=True)


class Program:
    def __init__(self, server):
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   HOME=tempfile.mkdtemp(dir=WORK))
        self.log = open(os.path.join(WORK, "program.log"), "w")
        self.process = subprocess.Popen([PROGRAM, "--database", server.url], cwd=tempfile.mkdtemp(dir=WORK), env=env,
                                        stdout=self.log, stderr=subprocess.STDOUT)

    def open_browse(self):
        self.app = wait_for(lambda: application(self.process.pid), "the program on the accessibility bus", timeout=60)
        wait_for(lambda: find(self.app, pyatspi.ROLE_FRAME, "ZAVO Printing Support Tools Demo"), "the frame")
        press(wait_for(lambda: find(self.app, pyatspi.ROLE_MENU_ITEM, "Browse by NAME"), "the Browse menu item"))
        self.browse = wait_for(lambda: find(self.app, pyatspi.ROLE_DOCUMENT_FRAME, "Browse Records"), "the browse")
        wait_for(lambda: find(self.browse, pyatspi.ROLE_TABLE).queryTable().nRows > 0, "the browse's rows")

    def running(self):
        return self.process.poll() is None

    def form(self):
        return settled(lambda: find(self.app, pyatspi.ROLE_DIALOG, FORM))

    def open_form(self, button):
        press(settled(lambda: find(self.browse, pyatspi.ROLE_PUSH_BUTTON, button)))
        return wait_for(lambda: self.form() or message_box(self.app), f"{button}: the form or a message")

    def entry(self, form, prompt):
        return settled(lambda: next(e for e in find_all(form, pyatspi.ROLE_TEXT) if e.name == prompt))

    def text(self, form, prompt):
        return settled(lambda: text_of(self.entry(form, prompt)).rstrip())

    def fill(self, form, prompt, text):
        """Types `text` into the entry over what it holds, as the user does."""
        entry = self.entry(form, prompt)
        # No window manager gives the form the keyboard: the test does, as a click would.
        window = subprocess.run(["xdotool", "search", "--limit", "1", "--name", f"^{FORM}$"], capture_output=True,
                                text=True).stdout.split()
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=True)
        entry.queryComponent().grabFocus()
        wait_for(lambda: entry.getState().contains(pyatspi.STATE_FOCUSED), f"the focus in {prompt}")
        subprocess.run(["xdotool", "key", "ctrl+a"], check=True)
        type_text(text)
        wait_for(lambda: text_of(entry).rstrip() == text, f"{prompt} to read {text!r}")

    def ok(self, form):
        """Presses OK; returns the message box that answers, or None once the form has closed."""
        press(settled(lambda: find(form, pyatspi.ROLE_PUSH_BUTTON, "OK")))
        return wait_for(lambda: message_box(self.app) or (self.form() is None and "closed"), "OK's outcome")

    def read_box(self, what):
        box, texts = wait_for(lambda: message_box(self.app), f"{what}: a message")
        print(f"{what}: [{box.name}] {texts}")
        return box, " ".join(texts)

    def end(self):
        if self.running():
            self.process.kill()
        self.process.wait()
        self.log.close()


def insert_while_idle(program, server, mode):
    """The server stopped under an idle browse: Insert tells why the form cannot open, and once
    the server is back the same Insert opens it and saves."""
    what = f"Insert while the server is down ({mode} stop)"
    server.halt(mode)
    program.open_form("Insert")
    box, text = program.read_box(what)
    check(box.name == "File Access Error", f"{what}: the message is titled {box.name!r}")
    check(text == f"File (ZAVODEM2) could not be opened.  Error: {UNREACHABLE}.", f"{what}: the message reads {text!r}")
    answer(box)
    check(program.running(), f"{what}: the program ends")
    check(wait_for(lambda: message_box(program.app) is None and program.form() is None, "the box to close", 10),
          f"{what}: a form or a second message follows")
    server.resume()
    saves_a_new_person(program, server, f"{what}, then again once it is back", f"Idle, {mode.title()}")


class Diverged(Exception):
    """The program shows something else than the story expects: the rest cannot be told."""


def expect(condition, what):
    if not check(condition, what):
        raise Diverged(what)


def saves_a_new_person(program, server, what, name):
    outcome = program.open_form("Insert")
    expect(not isinstance(outcome, tuple), f"{what}: no form opens but {outcome}")
    program.fill(outcome, "NAME:", name)
    program.fill(outcome, "ADDR1:", "1 Restart Road")
    expect(program.ok(outcome) == "closed", f"{what}: OK does not close the form")
    check(wait_for(lambda: server.stored(name), f"{name} on the server", 10) == "1 Restart Road",
          f"{what}: {name} is not stored")


def insert_over_a_restart(program, server, mode):
    """The server restarted under an idle browse: the next Insert works at once."""
    server.halt(mode)
    server.resume()
    saves_a_new_person(program, server, f"Insert after a restart ({mode})", f"Restarted, {mode.title()}")


def ok_while_the_server_is_down(program, server, mode):
    """The server stopped under an open form: OK tells why and keeps the form with what was
    typed; once the server is back the same OK saves."""
    what = f"OK while the server is down ({mode} stop)"
    form = program.open_form("Insert")
    name = f"Typed, {mode.title()}"
    program.fill(form, "NAME:", name)
    program.fill(form, "ADDR1:", "1 Restart Road")
    server.halt(mode)
    expect(program.ok(form) != "closed", f"{what}: the form closes")
    box, text = program.read_box(what)
    check(box.name == "Record Insert Error", f"{what}: the message is titled {box.name!r}")
    check(text == f"An error was experienced during the update of record.  Error: {UNREACHABLE}.",
          f"{what}: the message reads {text!r}")
    answer(box)
    wait_for(lambda: message_box(program.app) is None, "the box to close", 10)
    expect(program.form() is not None, f"{what}: the form closed")
    check(program.text(form, "NAME:") == name, f"{what}: the typed name is lost")
    server.resume()
    expect(program.ok(form) == "closed", f"{what}: OK once the server is back does not close the form")
    check(wait_for(lambda: server.stored(name), f"{name} on the server", 10) == "1 Restart Road",
          f"{what}: {name} is not stored")


def change_over_a_restart(program, server, mode):
    """The server restarted under an open form: OK saves at the first press."""
    what = f"Change over a restart ({mode})"
    form = program.open_form("Change")
    expect(not isinstance(form, tuple), f"{what}: no form opens but {form}")
    person = program.text(form, "NAME:")  # the highlighted person
    server.halt(mode)
    server.resume()
    address = f"2 {mode.title()} Street"
    program.fill(form, "ADDR1:", address)
    if program.ok(form) != "closed":
        expect(False, f"{what}: OK is answered with {program.read_box(what)[1]!r}")
    check(server.stored(person) == address, f"{what}: the change to {person!r} is not stored")


def main():
    server = Server()
    program = None
    try:
        subprocess.run([SAMPLE, "--people", "20", "--database", server.url], check=True, capture_output=True)
        program = Program(server)
        program.open_browse()
        for step in (insert_while_idle, insert_over_a_restart, ok_while_the_server_is_down, change_over_a_restart):
            for mode in ("fast", "immediate"):
                step(program, server, mode)
                check(program.running(), f"{step.__name__} ({mode}): the program ended")
                if not program.running():
                    return
        print("server messages and recoveries read as above")
    except TimeoutError as timeout:
        check(False, str(timeout))
    except Diverged:
        pass
    finally:
        if program:
            program.end()
            if failures:
                print(f"the program ended with {program.process.returncode}; it wrote:", file=sys.stderr)
                print(open(os.path.join(WORK, "program.log")).read(), file=sys.stderr)
        server.stop()


main()
sys.exit(1 if failures else 0)
