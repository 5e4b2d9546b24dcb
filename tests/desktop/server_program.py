#!/usr/bin/env python3
"""The real program on a virtual display, its data on the test run's PostgreSQL server: the
browse shows the server's people, a person inserted through the form lands in the server's
zavodem1, and no SQLite file appears in the folder the program runs in.

    server_program.py --session DIR --server-state FILE --program zavodemo
                      --sample zavodemo-sample-data [--shot FILE.png]

DIR is the xsession.sh fixture's folder; FILE the postgres fixture's state (cluster.sh).
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

from xwindows import ProgramTest, arguments, clients, key, picture, run, shows_a_change, title, wait_for, window_titled

ARGS = None
FRAME_TITLE = "ZAVO Printing Support Tools Demo"
FOLD = "translate(name, 'ABCDEFGHIJKLMNOPQRSTUVWXYZ', 'abcdefghijklmnopqrstuvwxyz') COLLATE \"C\""


def gone(window, timeout=5.0):
    deadline = time.time() + timeout
    while window in clients() and time.time() < deadline:
        time.sleep(0.1)
    return window not in clients()


def type_text(text):
    run("xdotool", "type", "--delay", "40", text)


def clipboard():
    return run("xclip", "-o", "-selection", "clipboard", check=False)


def field_text():
    """The text of the focused entry, through the clipboard (emptied first, so that the copy is
    seen when it arrives)."""
    subprocess.run(["xclip", "-selection", "clipboard", "-i"], input="", text=True, check=True)
    key("ctrl+a", "ctrl+c")
    return wait_for(clipboard, "the focused entry's text on the clipboard")


class ServerProgram(ProgramTest):
    @classmethod
    def setUpClass(cls):
        with open(ARGS.server_state) as state:
            server = next(line[4:].strip() for line in state if line.startswith("URL="))
        cls.schema = f"program{os.getpid()}"
        cls.psql(server, f"DROP SCHEMA IF EXISTS {cls.schema} CASCADE; CREATE SCHEMA {cls.schema}")
        cls.url = f"{server}?options=-csearch_path%3D{cls.schema}"
        run(ARGS.sample, "--people", "200", "--database", cls.url)
        cls.work = tempfile.mkdtemp(prefix="zavo-server-")
        cls.folder = os.path.join(cls.work, "folder")
        runtime = os.path.join(cls.work, "runtime")
        os.mkdir(cls.folder)
        os.mkdir(runtime, 0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        os.environ["QT_QPA_PLATFORM"] = "xcb"
        os.environ["HOME"] = cls.work  # no settings file of the user's
        cls.log = open(os.path.join(cls.work, "app.log"), "w")
        cls.app = subprocess.Popen([ARGS.program, "--database", cls.url], cwd=cls.folder, stdout=cls.log,
                                   stderr=subprocess.STDOUT)
        try:
            cls.frame = window_titled(FRAME_TITLE, timeout=15.0)
        except AssertionError:
            cls.tearDownClass()  # not run by unittest when the set-up fails
            raise
        # The splash closes itself after its five seconds.
        wait_for(lambda: clients() == [cls.frame], "the splash to close itself", timeout=15.0)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        server = cls.url.split("?")[0]
        cls.psql(server, f"DROP SCHEMA IF EXISTS {cls.schema} CASCADE")

    @staticmethod
    def psql(url, sql):
        return run("psql", "-X", "-At", "-v", "ON_ERROR_STOP=1", url, "-c", sql).strip()

    def open_browse(self):
        run("xdotool", "windowactivate", "--sync", hex(self.frame))
        before = picture(self.frame)
        key("alt+b", "n")
        shows_a_change(self.frame, before, "the browse to open inside the frame")

    @staticmethod
    def press_ok(form):
        """Clicks OK, found where the form's definition puts it: at (5, 96) size (40, 12) in a
        window of 273 x 128 dialog units."""
        geometry = run("xdotool", "getwindowgeometry", "--shell", hex(form))
        size = dict(line.split("=") for line in geometry.split())
        width, height = int(size["WIDTH"]), int(size["HEIGHT"])
        run("xdotool", "mousemove", "--window", hex(form), str(width * 25 // 273), str(height * 102 // 128),
            "click", "1")

    def test_0_a_store_that_cannot_be_used_ends_the_start_with_a_message(self):
        port = self.url.split("@")[1].split("/")[0].split(":")[1]
        settings = os.path.join(self.work, "home", ".config", "zavodemo")
        os.makedirs(settings, exist_ok=True)
        refused = "holds a password; keep it in ~/.pgpass or PGPASSWORD instead"
        cases = [
            ("malformed", ["--database", "postgresql://zavo@127.0.0.1/zavo?nosuch=1"], {},
             "The database URL is not valid"),
            ("port not a number", ["--database", "postgresql://zavo@127.0.0.1:notaport/zavo"], {},
             "Cannot reach the database server zavo@127.0.0.1:notaport/zavo"),
            ("unreachable", ["--database", "postgresql://zavo@127.0.0.1:1/zavo"], {},
             "Cannot reach the database server zavo@127.0.0.1:1/zavo"),
            ("login refused", ["--database", f"postgresql://nosuch@127.0.0.1:{port}/zavo"], {},
             f"Cannot reach the database server nosuch@127.0.0.1:{port}/zavo"),
            ("a password given with --database", ["--database", f"postgresql://zavo:s3cret@127.0.0.1:{port}/zavo"],
             {}, "The database URL given with --database " + refused),
            ("from the environment", [], {"ZAVODEMO_DATABASE": "postgresql://zavo:s3cret@127.0.0.1:1/envdb"},
             "Cannot reach the database server zavo@127.0.0.1:1/envdb"),
            ("from the settings file", [], {"settings": "postgresql://zavo@127.0.0.1:1/settingsdb"},
             "Cannot reach the database server zavo@127.0.0.1:1/settingsdb"),
            ("settings holding a password", [], {"settings": "postgresql://zavo:s3cret@127.0.0.1:1/zavo"},
             refused),
        ]
        for what, args, env, expected in cases:
            with self.subTest(what):
                folder = tempfile.mkdtemp(dir=self.work)
                # A runtime folder of its own: the copy already running would otherwise be
                # raised by this start, which then ends at once without touching its store.
                environment = dict(os.environ, HOME=os.path.join(self.work, "home"),
                                   XDG_RUNTIME_DIR=tempfile.mkdtemp(dir=self.work))
                environment.pop("ZAVODEMO_DATABASE", None)
                if "settings" in env:
                    with open(os.path.join(settings, "zavodemo.conf"), "w") as conf:
                        conf.write(f"[database]\nurl={env.pop('settings')}\n")
                environment.update(env)
                refusal = subprocess.Popen([ARGS.program] + args, cwd=folder, env=environment, stdout=subprocess.PIPE,
                                           stderr=subprocess.PIPE, text=True)
                try:
                    # The refusal is shown on the display too (its text is read by the screen
                    # reader's test): one box, above nothing else of the program's.
                    box = window_titled(FRAME_TITLE, timeout=30.0, other_than=self.frame)
                    self.assertEqual([w for w in clients() if w not in (self.frame, box)], [], "one box only")
                    run("wmctrl", "-i", "-c", hex(box))
                    _, err = refusal.communicate(timeout=30)
                finally:
                    if refusal.poll() is None:
                        refusal.kill()
                        refusal.communicate()
                self.assertEqual(refusal.returncode, 1, err)
                self.assertIn(expected, err)
                self.assertNotIn("s3cret", err)
                self.assertEqual(os.listdir(folder), [], "nothing is written")
                self.assertTrue(gone(box), "the box closes with the program")

    def test_1_the_browse_shows_the_servers_people(self):
        self.open_browse()
        if ARGS.shot:
            run("import", "-window", "root", ARGS.shot)
        key("alt+c")  # Change: the form shows the highlighted person, the first by name
        form = window_titled("Update Record ...", timeout=15.0)
        first = self.psql(self.url, f"SELECT name FROM zavodem1 ORDER BY {FOLD}, id LIMIT 1")
        self.assertEqual(field_text(), first)
        run("wmctrl", "-i", "-c", hex(form))  # closing it unchanged is Cancel
        self.assertTrue(gone(form), "the form closes")

    def test_2_an_insert_lands_on_the_server(self):
        before = int(self.psql(self.url, "SELECT count(*) FROM zavodem1"))
        run("xdotool", "windowactivate", "--sync", hex(self.frame))
        key("alt+i")
        form = window_titled("Update Record ...", timeout=15.0)
        type_text("Aaronson, Server Station")
        key("Tab")
        type_text("1 Loopback Road")
        self.press_ok(form)
        if ARGS.shot:
            run("import", "-window", "root", ARGS.shot.replace(".png", "-after-ok.png"))
        self.assertTrue(gone(form), f"the form closes on OK: {[title(w) for w in clients()]}")
        deadline = time.time() + 5
        stored = ""
        while time.time() < deadline and not stored:
            stored = self.psql(self.url, "SELECT addr1 FROM zavodem1 WHERE name = 'Aaronson, Server Station'")
            time.sleep(0.2)
        self.assertEqual(stored, "1 Loopback Road")
        self.assertEqual(int(self.psql(self.url, "SELECT count(*) FROM zavodem1")), before + 1)

    def test_3_no_file_is_written_in_the_working_folder(self):
        self.assertEqual(os.listdir(self.folder), [])


def main():
    global ARGS
    ARGS, rest = arguments(required=["--server-state"], optional=["--shot"])
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
