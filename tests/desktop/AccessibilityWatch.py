#!/usr/bin/python3
# Watches the zandrel program over AT-SPI as a screen reader does, on the session bus that
# DBUS_SESSION_BUS_ADDRESS names, and prints one line for each thing a screen reader learns of its
# dialog "Zandrel":
#   event TYPE DETAIL ROLE 'NAME' 'DESCRIPTION'   an event of one of the program's objects
#   busy 0|1                                      the dialog's busy state, each time it changes
#   ready                                         once the listeners are registered
# A line on standard input, or its end, ends the watch with the tree of the dialog:
#   tree ROLE 'NAME' 'DESCRIPTION' [STATES]       one line per object, indented by depth
# Names and descriptions are printed with their line ends as \n.
import sys

import pyatspi
from gi.repository import GLib

PROGRAM = 'zandrel'
WATCHED_STATES = {pyatspi.STATE_BUSY: 'busy', pyatspi.STATE_SHOWING: 'showing', pyatspi.STATE_FOCUSED: 'focused'}


def shown(text):
    return (text or '').replace('\n', '\\n')


def describe(accessible):
    try:
        return f"{accessible.getRoleName()} '{shown(accessible.name)}' '{shown(accessible.description)}'"
    except Exception:  # an object gone by the time it is asked
        return "gone '' ''"


def dialog():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in desktop:
        if application is None or application.name != PROGRAM:
            continue
        for index in range(application.childCount):
            child = application.getChildAtIndex(index)
            if child is not None and child.getRole() == pyatspi.ROLE_DIALOG and child.name.startswith('Zandrel'):
                return child
    return None


def on_event(event):
    try:
        application = event.host_application.name if event.host_application else ''
    except Exception:
        return
    if application != PROGRAM or event.type.startswith('object:children-changed'):
        return
    print(f"event {event.type} {event.detail1} {describe(event.source)}", flush=True)


last_busy = None


def poll_busy():
    global last_busy
    found = dialog()
    if found is not None:
        # Asked afresh, as the state is asked when a screen reader looks at the dialog: Qt's bridge sends no
        # event when the busy state changes, so the copy kept from the last event would not show it.
        found.clear_cache()
        busy = 1 if found.getState().contains(pyatspi.STATE_BUSY) else 0
        if busy != last_busy:
            print(f"busy {busy}", flush=True)
            last_busy = busy
    return True


def print_tree(accessible, depth):
    states = accessible.getState()
    marks = ','.join(name for state, name in WATCHED_STATES.items() if states.contains(state))
    print(f"tree {'  ' * depth}{describe(accessible)} [{marks}]", flush=True)
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None and child.getRole() not in (pyatspi.ROLE_FILLER, pyatspi.ROLE_SCROLL_BAR):
            print_tree(child, depth + 1)


def on_input(source, condition):
    found = dialog()
    if found is not None:
        print_tree(found, 0)
    print('end', flush=True)
    pyatspi.Registry.stop()
    return False


for kind in ('object:property-change', 'object:state-changed', 'object:children-changed', 'object:announcement',
             'window:activate', 'focus:'):
    pyatspi.Registry.registerEventListener(on_event, kind)
GLib.timeout_add(50, poll_busy)
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
print('ready', flush=True)
pyatspi.Registry.start()
