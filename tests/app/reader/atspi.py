"""What the screen reader's tests ask AT-SPI: the program's accessible objects found by role and
name, a wait with a deadline for what a loaded machine shows late, a press by the action a
reader uses, and the failures collected to report at the end."""
import time

import pyatspi

APP_ID = "org.zavo.zavodemo"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


def wait_for(probe, what, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        try:
            found = probe()
        except Exception:  # the tree changes under a reader; ask again
            found = None
        if found:
            return found
        time.sleep(0.1)
    raise TimeoutError(f"timed out waiting for {what}")


def settled(read, attempts=30):
    """What `read` gives once the tree holds still under it: an object that goes away while it
    is read is read again, as a reader does."""
    for attempt in range(attempts):
        try:
            return read()
        except Exception:
            if attempt == attempts - 1:
                raise
            time.sleep(0.1)


def children(acc):
    return [c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None]


def find_all(acc, role, name=None, depth=12):
    """The objects of `role` (named `name`) under `acc`; a table's cells are read through its
    table interface, not found here."""
    found = []
    if acc.getRole() == role and (name is None or acc.name == name):
        found.append(acc)
    if depth > 0 and role != pyatspi.ROLE_TABLE_CELL:
        for c in children(acc):
            if c.getRole() != pyatspi.ROLE_TABLE:
                found += find_all(c, role, name, depth - 1)
            elif role == pyatspi.ROLE_TABLE and (name is None or c.name == name):
                found.append(c)
    return found


def find(acc, role, name=None):
    hits = find_all(acc, role, name)
    return hits[0] if hits else None


def application(pid):
    """The program started as process `pid`, once it is on the accessibility bus."""
    return next((a for a in pyatspi.Registry.getDesktop(0)
                 if a is not None and a.name == APP_ID and a.get_process_id() == pid), None)


def press(acc):
    action = acc.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index("press") if "press" in names else 0)


def message_box(app):
    """The message box the program shows, as (box, its texts), or None while there is none."""
    for box in children(app):
        if box.getRole() == pyatspi.ROLE_ALERT:
            texts = [label.name for label in find_all(box, pyatspi.ROLE_LABEL) if label.name]
            if texts:
                return box, texts
    return None


def answer(box, button="OK"):
    press(settled(lambda: find(box, pyatspi.ROLE_PUSH_BUTTON, button)))


def text_of(acc):
    return acc.queryText().getText(0, -1)
