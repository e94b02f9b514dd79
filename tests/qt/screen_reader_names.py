#!/usr/bin/env python3
"""Reads the running window program as a screen reader does, through AT-SPI: every edit field of the
first page is named by the row it belongs to and every drop-down list is labelled by it; on the Relay
page the record list bears the page's name and every field the text of its label."""

import sys
import time

import pyatspi


def find_application(name, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.25)
    return None


def descendants(node, depth=0):
    for child in node:
        if child is None:
            continue
        yield child
        if depth < 12:
            yield from descendants(child, depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def labelled_by(node):
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            return relation.getTarget(0).name
    return ""


def named_fields(app):
    """(role, name a screen reader speaks) of every field on screen."""
    fields = []
    for node in descendants(app):
        role = node.getRoleName()
        if role in ("text", "spin button", "list") and showing(node):
            fields.append((role, node.name))
        elif role == "combo box" and showing(node):
            fields.append((role, labelled_by(node)))
    return fields


def wait_for(check, seconds=20):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if check():
            return True
        time.sleep(0.25)
    return False


def main():
    failures = []
    app = find_application("korvan", 60)
    if app is None:
        print("the window program never appeared on the accessibility bus")
        return 1
    tabs = next((n for n in descendants(app) if n.getRoleName() == "page tab list"), None)
    if tabs is None:
        print("no tab list")
        return 1

    # Page 0: rows of a check box, its number and its priority list.
    wait_for(lambda: any(r == "text" for r, _ in named_fields(app)))
    fields = named_fields(app)
    rows = [f"{row}. +" for row in range(1, 31)]
    expected = [(role, name) for name in rows for role in ("text", "combo box")]
    if fields != expected:
        failures.append(f"page 0: {fields[:6]}... is not {expected[:6]}...")

    # Page 2 (Relay), chosen as a screen reader user chooses a tab.
    tabs[2].queryAction().doAction(0)
    wait_for(lambda: any(r == "list" for r, _ in named_fields(app)))
    fields = named_fields(app)
    print("relay page:", fields)
    if ("list", "Relay") not in fields:
        failures.append(f"the Relay page's record list is not named Relay: {fields}")
    unnamed = [f for f in fields if not f[1]]
    if unnamed or len(fields) < 5:
        failures.append(f"unnamed fields on the Relay page: {unnamed} of {fields}")

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
