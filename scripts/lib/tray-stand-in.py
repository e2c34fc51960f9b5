#!/usr/bin/python3
"""A stand-in tray host on the session bus, for scripts/install-check, which has no desktop.

  tray-stand-in.py watch
      Owns org.kde.StatusNotifierWatcher and says a host is registered, so a Qt program's tray
      icon registers with it; prints "registered <item's service>" for each icon, and stays
      until it is ended.
  tray-stand-in.py click SERVICE LABEL
      Clicks the entry LABEL of the menu that the tray icon of SERVICE exports, as a tray host
      does when the user picks it; prints the labels it has and exits 1 where none is LABEL.
"""
import sys

import dbus

WATCHER = "org.kde.StatusNotifierWatcher"
PROPERTIES = "org.freedesktop.DBus.Properties"
INTROSPECTABLE = "org.freedesktop.DBus.Introspectable"
# Qt reads the host's property through an interface built from this description.
DESCRIPTION = f"""<node>
<interface name="{WATCHER}">
<method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
<method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
<property name="RegisteredStatusNotifierItems" type="as" access="read"/>
<property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
<property name="ProtocolVersion" type="i" access="read"/>
<signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
<signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
<signal name="StatusNotifierHostRegistered"/>
</interface>
<interface name="{PROPERTIES}">
<method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
<method name="GetAll"><arg type="s" direction="in"/><arg type="a{{sv}}" direction="out"/></method>
</interface>
<interface name="{INTROSPECTABLE}">
<method name="Introspect"><arg type="s" direction="out"/></method>
</interface>
</node>"""


def watch():
    import dbus.service
    from dbus.mainloop.glib import DBusGMainLoop
    from gi.repository import GLib

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    items = []

    class Watcher(dbus.service.Object):
        @dbus.service.method(WATCHER, in_signature="s")
        def RegisterStatusNotifierItem(self, service):
            items.append(service)
            print("registered", service, flush=True)

        @dbus.service.method(WATCHER, in_signature="s")
        def RegisterStatusNotifierHost(self, service):
            pass

        @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
        def Get(self, interface, name):
            return self.GetAll(interface)[name]

        @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
        def GetAll(self, interface):
            return {
                "RegisteredStatusNotifierItems": dbus.Array(items, signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0),
            }

        @dbus.service.method(INTROSPECTABLE, out_signature="s")
        def Introspect(self):
            return DESCRIPTION

    Watcher(bus, "/StatusNotifierWatcher")
    # The name last, so that a program that sees it finds the object behind it.
    _name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)
    print("watching", flush=True)
    GLib.MainLoop().run()


def click(service, label):
    bus = dbus.SessionBus()
    menu = dbus.Interface(bus.get_object(service, "/MenuBar"), "com.canonical.dbusmenu")
    _revision, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"))
    labels = []

    def find(node):
        entry, properties, children = node
        if "label" in properties:
            labels.append(str(properties["label"]))
            if str(properties["label"]) == label:
                return int(entry)
        for child in children:
            found = find(child)
            if found is not None:
                return found
        return None

    entry = find(layout)
    if entry is None:
        print(f"no menu entry {label!r} among {labels!r}", file=sys.stderr)
        sys.exit(1)
    menu.Event(dbus.Int32(entry), "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0))
    print("clicked", label, flush=True)


if __name__ == "__main__":
    if sys.argv[1:2] == ["watch"] and len(sys.argv) == 2:
        watch()
    elif sys.argv[1:2] == ["click"] and len(sys.argv) == 4:
        click(sys.argv[2], sys.argv[3])
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
