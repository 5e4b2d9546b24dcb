"""Reads the real program through AT-SPI, as Orca does, and acts on it by name.

    screen_reader_test.py ZAVODEMO DATA_FOLDER

The browse must show the people file's first rows as a table with the header's column names
and the highlighted row selected; the person form's entries must be named by their prompts;
the preview's tool-bar buttons must be named by what they do, and its Close button, pressed by
name, must close it. Prints an excerpt of the tree it read.
"""
import os
import sqlite3
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

from atspi import APP_ID, check, children, failures, find, find_all, message_box, press, settled, text_of, wait_for

PROGRAM, DATA = sys.argv[1], sys.argv[2]
TOOL_BAR_BUTTONS = ["Fit to Width", "Fit to Height", "First Page", "Previous Page", "Next Page", "Last Page",
                    "Print", "Close"]


def choose_menu_item(app, name):
    press(wait_for(lambda: find(app, pyatspi.ROLE_MENU_ITEM, name), f"menu item {name}"))


def describe(acc, depth=0, limit=3):
    """One line per object, as the tree excerpt shows it; table cells only for `limit` rows."""
    line = "  " * depth + f"[{acc.getRoleName()}] {acc.name!r}"
    if acc.getRole() == pyatspi.ROLE_TABLE:
        table = acc.queryTable()
        line += f" rows={table.nRows} columns={table.nColumns} selected rows={list(table.getSelectedRows())}"
    lines = [line]
    if acc.getRole() == pyatspi.ROLE_TABLE:
        table = acc.queryTable()
        heads = [table.getColumnDescription(c) for c in range(table.nColumns)]
        lines.append("  " * (depth + 1) + "[column headers] " + " | ".join(heads))
        for r in range(min(limit, table.nRows)):
            cells = [table.getAccessibleAt(r, c) for c in range(table.nColumns)]
            state = " (selected)" if table.isRowSelected(r) else ""
            lines.append("  " * (depth + 1) + f"[row {r}]{state} " + " | ".join(c.name for c in cells))
        return lines
    if acc.getRole() in (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_STATUS_BAR):
        return lines
    for c in children(acc):
        lines += describe(c, depth + 1, limit)
    return lines


def people_in_name_order(count):
    with sqlite3.connect(os.path.join(DATA, "ZAVODEM1.db")) as db:
        rows = db.execute('SELECT NAME, ADDR1, ADDR2, ADDR3 FROM records ORDER BY NAME COLLATE NOCASE, rowid LIMIT ?',
                          (count,)).fetchall()
    return [[cell.rstrip() for cell in row] for row in rows]


def labelled_by(acc):
    """What a reader says a control is: the label it is labelled by, else its name."""
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY and relation.getNTargets() > 0:
            return relation.getTarget(0).name
    return acc.name


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "100", *keys], check=True)


def focus_frame():
    frame = subprocess.run(["xdotool", "search", "--limit", "1", "--class", APP_ID], capture_output=True,
                           text=True).stdout.split()
    if frame:
        subprocess.run(["xdotool", "windowfocus", "--sync", frame[0]], check=False)


def application():
    return next((a for a in pyatspi.Registry.getDesktop(0) if a is not None and a.name == APP_ID), None)


def read_browse(app):
    browse = wait_for(lambda: find(app, pyatspi.ROLE_DOCUMENT_FRAME, "Browse Records"), "the browse window")
    table_acc = wait_for(lambda: find(browse, pyatspi.ROLE_TABLE), "the browse's list")
    check(table_acc.name == "Browse Records", f"the list is named after its window: {table_acc.name!r}")
    table = wait_for(lambda: table_acc.queryTable() if table_acc.queryTable().nRows > 0 else None, "rows")
    heads = [table.getColumnHeader(c).name for c in range(table.nColumns)]
    check(heads == ["NAME", "ADDR1", "ADDR2", "ADDR3"], f"column headers {heads}")
    shown = [[table.getAccessibleAt(r, c).name for c in range(table.nColumns)] for r in range(table.nRows)]
    check(shown == people_in_name_order(len(shown)), f"the rows read are the file's first people: {shown[:3]}")
    check(list(table.getSelectedRows()) == [0], f"the highlighted first row is selected: {list(table.getSelectedRows())}")
    return browse, table_acc


def pump_events_until(condition, timeout=5):
    """Hands the reader the events the program sends until `condition` holds; returns whether
    it did before `timeout` seconds (the caller then says what it heard)."""
    context = GLib.MainContext.default()
    end = time.time() + timeout
    while True:
        while context.pending():
            context.iteration(False)
        if condition():
            return True
        if time.time() > end:
            return False
        time.sleep(0.02)


def last_focus_heard(act, expected, what):
    """Does `act` with a reader listening; checks that the last focus it was given is `expected`
    (role, name), waiting for it with a deadline, and says what it heard instead."""
    heard = []

    def on_focus(event):
        if event.detail1 == 1:
            heard.append((event.source.getRole(), event.source.name))

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    try:
        result = act()
        pump_events_until(lambda: heard and heard[-1] == expected)
    finally:
        pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    check(heard and heard[-1] == expected, f"{what}: the reader last heard {heard[-3:]}, not {expected}")
    return result


def opening_announces_the_row(app):
    """A new browse is announced on opening: the last focus a reader is given is the highlighted
    person's cell, not the table alone (which says nothing of the row the user is on)."""
    focus_frame()

    def open_browse():
        choose_menu_item(app, "Browse by NAME")
        return read_browse(app)

    first = (pyatspi.ROLE_TABLE_CELL, people_in_name_order(1)[0][0])
    browse, table_acc = last_focus_heard(open_browse, first, "on opening")
    return browse, table_acc


def highlight_follows_keys(table_acc):
    """Down past the last shown row: each newly highlighted person is announced as the focus,
    also when the page scrolls under a highlight that stays on the last row."""
    focus_frame()
    table_acc.queryComponent().grabFocus()
    wait_for(lambda: table_acc.getState().contains(pyatspi.STATE_FOCUSED), "the list's focus")
    shown = table_acc.queryTable().nRows
    heard = []

    def on_focus(event):
        if event.detail1 == 1 and event.source.getRole() == pyatspi.ROLE_TABLE_CELL:
            heard.append(event.source.name)

    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    presses = shown + 1
    for pressed in range(1, presses + 1):
        key("Down")
        pump_events_until(lambda: len(heard) >= pressed)  # each Down announces the person it highlights
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    names = [row[0] for row in people_in_name_order(presses + 1)][1:]
    check(heard == names, f"the reader heard {heard}, not {names}")
    table = table_acc.queryTable()
    last = shown - 1
    check(list(table.getSelectedRows()) == [last], f"the highlight stays on the last row: {list(table.getSelectedRows())}")
    cell = table.getAccessibleAt(last, 0)
    check(cell.getState().contains(pyatspi.STATE_SELECTED), "the highlighted row's cell is selected")
    check(cell.getState().contains(pyatspi.STATE_FOCUSED), "the highlighted row's cell has the focus")
    return cell.name


def focus_told_after_the_box(app, browse, person):
    """Escape on "Confirm Delete": the keyboard is back on the highlighted person, and a reader
    is told so, not only that the frame is active again."""
    press(find(browse, pyatspi.ROLE_PUSH_BUTTON, "Delete"))
    wait_for(lambda: message_box(app), "the question before a delete")

    def escape():
        key("Escape")
        wait_for(lambda: message_box(app) is None, "the question to close")

    last_focus_heard(escape, (pyatspi.ROLE_TABLE_CELL, person), "after Escape")


def read_person_form(app, browse, person):
    # The form opens on its NAME entry, and a reader is told so, also when the relation list
    # fills in after it.
    def change():
        press(find(browse, pyatspi.ROLE_PUSH_BUTTON, "Change"))
        return wait_for(lambda: find(app, pyatspi.ROLE_DIALOG, "Update Record ..."), "the person form, as a dialog")

    form = last_focus_heard(change, (pyatspi.ROLE_TEXT, "NAME:"), "as the form opened")
    entries = {e.name: e for e in find_all(form, pyatspi.ROLE_TEXT)}
    check(all(labelled_by(e) == name for name, e in entries.items()), "each entry is labelled by its own prompt")
    check(sorted(entries) == ["ADDR1:", "ADDR2:", "ADDR3:", "NAME:"], f"the form's entries are named {sorted(entries)}")
    if "NAME:" in entries:
        text = entries["NAME:"].queryText()
        check(text.getText(0, -1).rstrip() == person, f"the NAME entry reads the highlighted person {person!r}")
    relations = find(form, pyatspi.ROLE_TABLE)
    check(relations is not None and relations.name == "Relations", "the relation list is a table named Relations")
    if relations is not None:
        check(relations.queryTable().nRows > 0, f"{person!r} is a person with relations")
    excerpt = describe(form, limit=2)
    press(find(form, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))
    wait_for(lambda: find(app, pyatspi.ROLE_DIALOG, "Update Record ...") is None, "the form to close")
    return excerpt


def page_count_is_read(preview):
    """The page box is read with its "of N", and the page shown is a picture named by its page;
    both follow Next Page."""
    box = find(preview, pyatspi.ROLE_SPIN_BUTTON)
    count = next((label.name.split() for label in find_all(preview, pyatspi.ROLE_LABEL) if label.name.startswith("of")), [])
    check(len(count) == 2 and count[1].isdigit() and int(count[1]) > 1, f"a report of more than one page: {count}")
    pages = count[1] if len(count) == 2 else "?"
    check(box.description == f"of {pages}", f"the page box is described {box.description!r}, not 'of {pages}'")
    picture = lambda: find(preview, pyatspi.ROLE_IMAGE)
    try:
        wait_for(lambda: picture() and picture().name == f"Page 1 of {pages}", "the page picture named Page 1")
        press(find(preview, pyatspi.ROLE_PUSH_BUTTON, "Next Page"))
        wait_for(lambda: picture().name == f"Page 2 of {pages}", "the page picture named Page 2")
    except TimeoutError as timeout:
        shown = picture()
        check(False, f"{timeout}: the page picture is {shown.name if shown else None!r}")
    shown = settled(lambda: text_of(box).strip())
    check(shown == "2", f"the page box shows page 2: {shown!r}")


def read_preview(app):
    choose_menu_item(app, "Primary with Children (Landscape)")
    preview = wait_for(lambda: find(app, pyatspi.ROLE_DOCUMENT_FRAME, "Report Preview"), "the preview", timeout=60)
    buttons = wait_for(lambda: [b.name for b in find_all(preview, pyatspi.ROLE_PUSH_BUTTON)] or None, "buttons")
    check(buttons == TOOL_BAR_BUTTONS, f"the tool bar's buttons are named {buttons}")
    for role, label in [(pyatspi.ROLE_COMBO_BOX, "Zoom Pct"), (pyatspi.ROLE_SPIN_BUTTON, "Page"),
                        (pyatspi.ROLE_TEXT, "Pages to Print")]:
        check(label in [labelled_by(acc) for acc in find_all(preview, role)], f"a {role} labelled {label!r}")
    page_count_is_read(preview)
    excerpt = describe(preview)
    press(find(preview, pyatspi.ROLE_PUSH_BUTTON, "Close"))
    wait_for(lambda: find(app, pyatspi.ROLE_DOCUMENT_FRAME, "Report Preview") is None, "the preview to close")
    return excerpt


def main():
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    log = open(os.path.join(DATA, "program.log"), "w")
    program = subprocess.Popen([PROGRAM], cwd=DATA, env=env, stdout=log, stderr=subprocess.STDOUT)
    try:
        # A loaded machine may take a while to start the program and the accessibility bus.
        app = wait_for(application, "the program on the accessibility bus", timeout=60)
        wait_for(lambda: find(app, pyatspi.ROLE_FRAME, "ZAVO Printing Support Tools Demo"), "the frame")
        browse, table_acc = opening_announces_the_row(app)
        excerpt = describe(browse)
        person = highlight_follows_keys(table_acc)
        focus_told_after_the_box(app, browse, person)
        excerpt += read_person_form(app, browse, person)
        excerpt += read_preview(app)
        choose_menu_item(app, "Exit")
        check(program.wait(timeout=20) == 0, "the program ends with 0 after Exit")
        print("\n".join(excerpt))
    except TimeoutError as timeout:
        check(False, str(timeout))
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    if failures:
        print(open(os.path.join(DATA, "program.log")).read(), file=sys.stderr)
        sys.exit(1)


main()
