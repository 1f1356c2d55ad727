#!/usr/bin/python3
"""Reads the program as a screen reader does, through AT-SPI, beside a plain
Qt program of table views read the same way.

Runs inside a private session bus (dbus-run-session) on a private display
with a window manager (run_reader.sh sets both up). Checks that the Tasks
table is a table whose cells carry their texts under their column headers,
that the editor's fields are named by their captions, that the time chart
exposes the selected bar, that Left, Right and Down on the focused chart select
another bar and a reader hears of it, and that a Down key in the table sends
no more events than the plain table view sends for the same key.

Usage: read_plan.py PROGRAM PLAN PLAIN_PROGRAM
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

XK_DOWN = 0xFF54
XK_RIGHT = 0xFF53
XK_LEFT = 0xFF51
FAILURES = []


def check(condition, message):
    print(("ok: " if condition else "FAILED: ") + message, flush=True)
    if not condition:
        FAILURES.append(message)


# Only against a hang: every wait below ends when what it waits for is there,
# however busy the machine is.
HANG_CEILING = 120


def drain():
    """Delivers every event the reader has received so far."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def pump(seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        drain()
        time.sleep(0.01)


def wait_for(condition, ceiling=HANG_CEILING):
    """Pumps events until condition() holds. An application answers a query
    only after the events it sent before it, so once the answer shows a key
    handled, every event of that key has arrived and is delivered here."""
    end = time.monotonic() + ceiling
    while True:
        try:
            if condition():
                drain()
                return True
        except Exception:
            pass
        if time.monotonic() >= end:
            return False
        pump(0.05)


def find_application(name, timeout=HANG_CEILING):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == name and app.childCount > 0:
                return app
        pump(0.2)
    return None


def descendants(node, depth=0, limit=12):
    """Every object under node, except the cells of tables (asked for through
    their table interface)."""
    if node is None or depth > limit:
        return
    yield node
    if node.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE):
        return
    for index in range(min(node.childCount, 500)):
        try:
            child = node.getChildAtIndex(index)
        except Exception:
            continue
        yield from descendants(child, depth + 1, limit)


def find(app, predicate, timeout=HANG_CEILING):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for node in descendants(app):
            try:
                if predicate(node):
                    return node
            except Exception:
                pass
        pump(0.3)
    return None


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def table_named(app, name):
    return find(app, lambda n: n.getRole() in (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE)
                and n.name == name and showing(n))


def headers_of(table):
    iface = table.queryTable()
    names = []
    for column in range(iface.nColumns):
        header = iface.getColumnHeader(column)
        names.append(header.name if header is not None else iface.getColumnDescription(column))
    return names


def cell_text(table, row, column):
    cell = table.queryTable().getAccessibleAt(row, column)
    return cell.name if cell is not None else None


TABLE_ROLES = (pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_COLUMN_HEADER,
               pyatspi.ROLE_TABLE_ROW, pyatspi.ROLE_TREE_ITEM)


class EventCounter:
    """The events an application sends: all of them, and those of its
    tables and their cells (what a table view itself says)."""

    def __init__(self, app_name):
        self.app_name = app_name
        self.events = []
        self.all_events = []
        pyatspi.Registry.registerEventListener(self.heard, "object:", "focus:", "window:")

    def heard(self, event):
        try:
            app = event.host_application
            if app is None or app.name != self.app_name:
                return
            self.all_events.append(event.type)
            if event.source is not None and event.source.getRole() in TABLE_ROLES:
                self.events.append(event.type)
        except Exception:
            pass

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.heard, "object:", "focus:", "window:")


def click(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x = extents.x + max(extents.width // 3, 1)
    y = extents.y + extents.height // 2
    pyatspi.Registry.generateMouseEvent(x, y, "b1c")


def selected_rows(table):
    return list(table.queryTable().getSelectedRows())


def events_per_down(app_name, table, keys=3):
    """Clicks the table's first row, then counts what each Down key sends:
    each key's events are those that arrived by the time the selection
    is seen on the next row."""
    first = table.queryTable().getAccessibleAt(0, 1)
    click(first)
    check(wait_for(lambda: selected_rows(table) == [0]), "%s: a click selects the first row" % app_name)
    counter = EventCounter(app_name)
    counts = []
    totals = []
    for key in range(keys):
        before = len(counter.events)
        before_all = len(counter.all_events)
        pyatspi.Registry.generateKeyboardEvent(XK_DOWN, None, pyatspi.KEY_SYM)
        check(wait_for(lambda: selected_rows(table) == [key + 1]),
              "%s: Down key %d selects the next row" % (app_name, key + 1))
        counts.append(len(counter.events) - before)
        totals.append(len(counter.all_events) - before_all)
    kinds = sorted(set(counter.events))
    counter.close()
    print("  %s: table events per Down key %s %s; the whole program's %s" % (app_name, counts, kinds, totals),
          flush=True)
    return counts, kinds


def selected_bar(chart):
    for index in range(chart.childCount):
        child = chart.getChildAtIndex(index)
        if child is not None and child.getState().contains(pyatspi.STATE_SELECTED):
            return child
    return None


class ChartListener:
    """What the program says of the chart's bars while keys move them."""

    def __init__(self, app_name):
        self.app_name = app_name
        self.heard = []
        pyatspi.Registry.registerEventListener(self.hear, "object:", "focus:")

    def hear(self, event):
        try:
            if event.host_application is None or event.host_application.name != self.app_name:
                return
            source = event.source
            role = source.getRole() if source is not None else None
            if role in (pyatspi.ROLE_IMAGE, pyatspi.ROLE_CHART):
                self.heard.append((event.type, source.name if role == pyatspi.ROLE_IMAGE else ""))
        except Exception:
            pass

    def close(self):
        pyatspi.Registry.deregisterEventListener(self.hear, "object:", "focus:")


def chart_keys(app, chart, first_name):
    """Focuses the chart and walks its bars with Left, Right and Down: each key
    selects another bar, read with its resource, start and end, and the
    program tells a reader of it."""
    def focused():
        return chart.getState().contains(pyatspi.STATE_FOCUSED)

    try:
        chart.queryComponent().grabFocus()
    except Exception:
        pass
    if not wait_for(focused, ceiling=10):
        click(selected_bar(chart) or chart)
        wait_for(focused)
    check(focused(), "the chart takes the focus")
    listener = ChartListener(app.name)
    names = [first_name]
    try:
        # The bar the table selected is the last of its row: Left goes back
        # along the row, Right returns, Down goes to the next row.
        for key, label in ((XK_LEFT, "Left"), (XK_RIGHT, "Right"), (XK_DOWN, "Down")):
            before = len(listener.heard)
            pyatspi.Registry.generateKeyboardEvent(key, None, pyatspi.KEY_SYM)

            def moved():
                bar = selected_bar(chart)
                return bar is not None and bar.name != names[-1]

            wait_for(moved)
            bar = selected_bar(chart)
            name = bar.name if bar is not None else ""
            said = listener.heard[before:]
            print("  chart %s: selected bar %r; heard %s" % (label, name, said), flush=True)
            check(bar is not None and name != names[-1], "%s selects another bar" % label)
            check(" - " in name and len(name.split(", ")) >= 2,
                  "after %s the bar is read with its resource, start and end" % label)
            check(any(kind.startswith("focus") or "focused" in kind or "selection" in kind for kind, _ in said),
                  "after %s a reader hears of the bar" % label)
            check(any(heard_name == name for _, heard_name in said) or
                  any(kind.startswith("object:selection") for kind, _ in said),
                  "after %s what is announced is the new bar" % label)
            names.append(name)
    finally:
        listener.close()
    print("  bars walked:", names, flush=True)
    check(names[2] == names[0], "Right comes back to the bar Left left")
    check(names[1].split(", ")[0] == names[0].split(", ")[0], "Left stays on the bar's resource")
    check(names[3].split(", ")[0] != names[2].split(", ")[0], "Down goes to another resource's row")


def start(program, args, env):
    return subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def stop(process):
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(5)


def main():
    program, plan, plain = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="orv-reader-")
    env = dict(os.environ)
    env.update({"QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb",
                "XDG_CONFIG_HOME": os.path.join(work, "config"), "LC_ALL": "C.UTF-8", "TZ": "UTC"})
    try:
        # The plain program first: what a reader hears of Qt's own table view.
        plain_process = start(plain, [], env)
        try:
            app = find_application("plain-tables")
            check(app is not None, "the plain program is on the accessibility bus")
            table = table_named(app, "") if app else None
            if table is None and app is not None:
                table = find(app, lambda n: n.getRole() == pyatspi.ROLE_TABLE and showing(n))
            check(table is not None, "the plain program shows a table")
            plain_counts, plain_kinds = events_per_down("plain-tables", table) if table else ([], [])
            print("plain table view: events per Down key", plain_counts, plain_kinds, flush=True)
        finally:
            stop(plain_process)

        copy = os.path.join(work, "workshop.orv")
        shutil.copyfile(plan, copy)
        orv = start(program, [copy], env)
        try:
            app = find_application("Orv")
            check(app is not None, "the program is on the accessibility bus")
            if app is None:
                return
            tasks = table_named(app, "Tasks")
            check(tasks is not None, "the Tasks page is a table named Tasks")
            if tasks is None:
                return
            iface = tasks.queryTable()
            headers = headers_of(tasks)
            print("headers:", headers, "rows:", iface.nRows, flush=True)
            check("Start" in headers and "State" in headers, "the columns have their headers")
            start_column = headers.index("Start") if "Start" in headers else 1
            state_column = headers.index("State") if "State" in headers else 4
            starts = [cell_text(tasks, row, start_column) for row in range(iface.nRows)]
            states = [cell_text(tasks, row, state_column) for row in range(iface.nRows)]
            check(iface.nRows == 30, "the table has the plan's 30 tasks")
            check("30 Nov 2026" in starts, "a Start cell reads 30 Nov 2026")
            check("Done" in states, "a State cell reads Done")
            cell = iface.getAccessibleAt(starts.index("30 Nov 2026") if "30 Nov 2026" in starts else 0,
                                         start_column)
            text = cell.queryText().getText(0, -1) if cell is not None else None
            check(text == "30 Nov 2026", "the cell's text interface reads its text")
            header = iface.getColumnHeader(start_column)
            check(header is not None and header.name == "Start", "the cell's column has its header")

            orv_counts, orv_kinds = events_per_down("Orv", tasks)
            print("events per Down key: program", orv_counts, orv_kinds, flush=True)
            print("events per Down key: plain table view", plain_counts, plain_kinds, flush=True)
            check(len(orv_counts) > 0 and len(plain_counts) > 0, "both programs were read")
            check(max(orv_counts or [99]) <= max(plain_counts or [0]),
                  "a Down key sends no more events than the plain table view's")
            check(max(orv_counts or [0]) > 0, "a Down key is heard at all")
            selected = iface.nSelectedRows
            check(selected == 1, "one row is selected after the keys")

            field = find(app, lambda n: n.getRole() == pyatspi.ROLE_TEXT and n.name == "Start" and showing(n))
            check(field is not None, "the editor's Start field is named Start")

            chart = find(app, lambda n: n.getRole() == pyatspi.ROLE_CHART and showing(n))
            check(chart is not None and chart.name != "", "the time chart is a named chart")
            if chart is not None:
                bar = find(chart, lambda n: n.getState().contains(pyatspi.STATE_SELECTED))
                check(bar is not None, "the selected bar is a child of the chart")
                if bar is not None:
                    print("selected bar:", bar.name, flush=True)
                    row = iface.getSelectedRows()[0] if selected else 0
                    resource = cell_text(tasks, row, 0)
                    check(resource in bar.name and cell_text(tasks, row, start_column) in bar.name,
                          "the bar is read with its resource and its start")
                    chart_keys(app, chart, bar.name)
        finally:
            stop(orv)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
    if FAILURES:
        print("%d checks failed" % len(FAILURES), flush=True)
        sys.exit(1)
    print("all checks passed", flush=True)
