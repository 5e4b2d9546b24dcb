"""Reads a refused start's message box through AT-SPI, as a screen reader does, and closes it
by name: a store that cannot be used is told on screen (and on stderr) before the program ends
with 1, and a password given on the command line is never in the process list.

    refused_start_test.py ZAVODEMO FOLDER

FOLDER is a scratch folder: the program runs in a new folder there, with a home of its own (no
settings file of the user's).
"""
import os
import subprocess
import sys
import tempfile
import time

from atspi import answer, application, check, failures, message_box, wait_for

PROGRAM, WORK = sys.argv[1], sys.argv[2]
CAPTION = "ZAVO Printing Support Tools Demo"
SECRET = "s3cret"
PASSWORD_REFUSED = ("The database URL given with --database holds a password; keep it in ~/.pgpass or "
                    "PGPASSWORD instead.")
CASES = [
    # what, arguments, the start of the text the box and stderr show
    ("the server cannot be reached", ["--database", "postgresql://zavo@127.0.0.1:1/zavo"],
     "Cannot reach the database server zavo@127.0.0.1:1/zavo: "),
    ("a password given with --database", ["--database", f"postgresql://zavo:{SECRET}@127.0.0.1:1/zavo"],
     PASSWORD_REFUSED),
    ("a password given with --database=", [f"--database=host=127.0.0.1 port=1 password={SECRET}"], PASSWORD_REFUSED),
]


def process_list(pid):
    args = subprocess.run(["ps", "-o", "args=", "-p", str(pid)], capture_output=True, text=True).stdout
    with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
        return args + cmdline.read().replace(b"\0", b" ").decode(errors="replace")


def read_refused_start(what, arguments, expected):
    folder, home = tempfile.mkdtemp(dir=WORK), tempfile.mkdtemp(dir=WORK)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb", HOME=home)
    env.pop("ZAVODEMO_DATABASE", None)
    program = subprocess.Popen([PROGRAM] + arguments, cwd=folder, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    try:
        app = wait_for(lambda: application(program.pid), f"{what}: the program on the accessibility bus")
        box, texts = wait_for(lambda: message_box(app), f"{what}: the message box")
        print(f"{what}: [{box.getRoleName()}] {box.name!r} {texts}")
        check(box.name == CAPTION, f"{what}: the box is titled {box.name!r}")
        check(any(t.startswith(expected) for t in texts), f"{what}: the box reads {texts}, not {expected!r}")
        check(all("\n" not in t for t in texts), f"{what}: the text is more than one line: {texts}")
        check(SECRET not in " ".join(texts), f"{what}: the box shows the password")
        shown = process_list(program.pid)
        check(SECRET not in shown, f"{what}: the process list shows the password: {shown!r}")
        answer(box)
        out, err = program.communicate(timeout=20)
        check(program.returncode == 1, f"{what}: the program ends with {program.returncode}, not 1")
        check(err.startswith("zavodemo: " + expected), f"{what}: stderr reads {err!r}")
        check(any(err.rstrip("\n") == "zavodemo: " + t for t in texts), f"{what}: stderr and the box differ")
        check(SECRET not in out + err, f"{what}: the password is written out")
        check(os.listdir(folder) == [], f"{what}: files were written: {os.listdir(folder)}")
    except TimeoutError as timeout:
        check(False, str(timeout))
    finally:
        if program.poll() is None:
            program.kill()
            program.communicate()


for case in CASES:
    read_refused_start(*case)
sys.exit(1 if failures else 0)
