// Test sessions only. The shell refuses its own Eval and screenshot calls outside its unsafe
// mode, so the end-to-end runner learns what the user would see through this object: which
// window has the focus and in what state each window is, the notifications on screen, the
// tray menus in the top bar. It also acts as the user would: clicks, focus changes, window
// state changes, and a launcher's activation token.
/* exported init */

const {Clutter, Gio, Meta, Pango} = imports.gi;
const Main = imports.ui.main;
const PopupMenu = imports.ui.popupMenu;

const BUS_NAME = 'org.vtops.e2e.Shell';
const OBJECT_PATH = '/org/vtops/e2e/Shell';
const INTERFACE = `<node>
  <interface name="org.vtops.e2e.Shell">
    <method name="State"><arg type="s" direction="out"/></method>
    <method name="Activate"><arg type="t" direction="in"/><arg type="b" direction="out"/></method>
    <method name="Close"><arg type="t" direction="in"/><arg type="b" direction="out"/></method>
    <method name="SetState">
      <arg type="t" direction="in"/><arg type="s" direction="in"/><arg type="b" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <method name="Resize">
      <arg type="t" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <method name="LaunchToken"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
    <method name="ClickNotification"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
    <method name="ClickTrayEntry"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  </interface>
</node>`;

// Now, in the compositor's clock: what an input event at this moment would carry.
function now() {
    return global.display.get_current_time_roundtrip();
}

function normalWindows() {
    return global.get_window_actors()
        .map(actor => actor.meta_window)
        .filter(w => w && w.get_window_type() === Meta.WindowType.NORMAL);
}

function findWindow(id) {
    return normalWindows().find(w => String(w.get_id()) === String(id)) || null;
}

function describeWindow(w) {
    const frame = w.get_frame_rect();
    const actor = w.get_compositor_private();
    return {
        id: String(w.get_id()),
        title: w.get_title(),
        pid: w.get_pid(),
        app_id: w.get_gtk_application_id() || w.get_wm_class() || '',
        focused: global.display.focus_window === w,
        shown: !w.minimized && Boolean(actor && actor.visible) && w.showing_on_its_workspace(),
        minimized: w.minimized,
        maximized: w.get_maximized() === Meta.MaximizeFlags.BOTH,
        fullscreen: w.is_fullscreen(),
        demands_attention: w.demands_attention,
        urgent: w.urgent,
        frame: [frame.x, frame.y, frame.width, frame.height],
    };
}

// The body as the banner shows it: the daemon reads it as Pango markup when it says so.
function shownBody(n) {
    if (!n.bannerBodyMarkup)
        return n.bannerBodyText;
    try {
        const [, , text] = Pango.parse_markup(n.bannerBodyText, -1, '');
        return text;
    } catch (e) {
        return n.bannerBodyText;
    }
}

function notifications() {
    const shown = [];
    for (const source of Main.messageTray.getSources()) {
        for (const n of source.notifications) {
            shown.push({
                source: source.title,
                title: n.title,
                body: shownBody(n),
                actions: (n.actions || []).map(a => a.label),
            });
        }
    }
    return shown;
}

// The top bar's tray menus: every status-area button whose menu has entries. Check marks
// are the entries' dot or check ornaments.
function trayMenus() {
    const menus = [];
    for (const [role, button] of Object.entries(Main.panel.statusArea)) {
        if (!button || !button.menu || !role.startsWith('appindicator'))
            continue;
        const entries = button.menu._getMenuItems().map(item => {
            if (item instanceof PopupMenu.PopupSeparatorMenuItem)
                return {separator: true};
            return {
                label: item.label.text,
                enabled: item.sensitive,
                checked: item._ornament === PopupMenu.Ornament.CHECK ||
                    item._ornament === PopupMenu.Ornament.DOT,
            };
        });
        menus.push({role, visible: button.visible, entries});
    }
    return menus;
}

function clickedEvent() {
    const event = Clutter.Event.new(Clutter.EventType.BUTTON_RELEASE);
    event.set_time(now());
    return event;
}

class Probe {
    State() {
        const focus = global.display.focus_window;
        return JSON.stringify({
            focus: focus ? String(focus.get_id()) : null,
            overview: Main.overview.visible,
            windows: normalWindows().map(describeWindow),
            notifications: notifications(),
            tray: trayMenus(),
        });
    }

    // As a click on the window would: it takes the focus.
    Activate(id) {
        const w = findWindow(id);
        if (!w)
            return false;
        w.activate(now());
        return true;
    }

    // As the title bar's close button would: the program is asked to close the window.
    Close(id) {
        const w = findWindow(id);
        if (!w)
            return false;
        w.delete(now());
        return true;
    }

    SetState(id, what, on) {
        const w = findWindow(id);
        if (!w)
            return false;
        switch (what) {
        case 'maximized':
            if (on)
                w.maximize(Meta.MaximizeFlags.BOTH);
            else
                w.unmaximize(Meta.MaximizeFlags.BOTH);
            return true;
        case 'fullscreen':
            if (on)
                w.make_fullscreen();
            else
                w.unmake_fullscreen();
            return true;
        case 'minimized':
            if (on)
                w.minimize();
            else
                w.unminimize();
            return true;
        default:
            return false;
        }
    }

    // As a drag on the window's edge would (the size of the frame).
    Resize(id, width, height) {
        const w = findWindow(id);
        if (!w)
            return false;
        const frame = w.get_frame_rect();
        w.move_resize_frame(true, frame.x, frame.y, width, height);
        return true;
    }

    // The token a launcher of the shell (dash, app grid, a file's "open with") hands the
    // program it starts, through the shell's own launch context.
    LaunchToken(name) {
        const context = global.create_app_launch_context(now(), -1);
        const info = Gio.AppInfo.create_from_commandline('true', name,
            Gio.AppInfoCreateFlags.SUPPORTS_STARTUP_NOTIFICATION);
        return context.get_startup_notify_id(info, []) || '';
    }

    // As a click on the banner or on the entry in the message list: the newest notification
    // with this title (or, for the shell's own, this text) is activated.
    ClickNotification(text) {
        for (const source of Main.messageTray.getSources().slice().reverse()) {
            const n = source.notifications.slice().reverse().find(x =>
                x.title === text || x.bannerBodyText === text);
            if (n) {
                n.activate();
                return true;
            }
        }
        return false;
    }

    // Opens the tray menu that has this entry and clicks it, as the pointer would.
    ClickTrayEntry(label) {
        for (const [role, button] of Object.entries(Main.panel.statusArea)) {
            if (!button || !button.menu || !role.startsWith('appindicator'))
                continue;
            const item = button.menu._getMenuItems().find(i =>
                !(i instanceof PopupMenu.PopupSeparatorMenuItem) && i.label && i.label.text === label);
            if (!item)
                continue;
            button.menu.open(false);
            item.activate(clickedEvent());
            return true;
        }
        return false;
    }
}

class Extension {
    enable() {
        // A headless shell has no input devices, so its Wayland seat offers programs no
        // keyboard and they never learn that they have the focus. A real desktop has both.
        const seat = Clutter.get_default_backend().get_default_seat();
        this._devices = [
            seat.create_virtual_device(Clutter.InputDeviceType.KEYBOARD_DEVICE),
            seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE),
        ];
        this._probe = Gio.DBusExportedObject.wrapJSObject(INTERFACE, new Probe());
        this._probe.export(Gio.DBus.session, OBJECT_PATH);
        // The name appears once the shell has started up and left the overview it starts in:
        // the runner waits for it before anything else.
        const ready = () => {
            Main.overview.hide();
            this._nameId = Gio.bus_own_name(Gio.BusType.SESSION, BUS_NAME,
                Gio.BusNameOwnerFlags.NONE, null, null, null);
        };
        if (Main.layoutManager._startingUp)
            this._startupId = Main.layoutManager.connect('startup-complete', ready);
        else
            ready();
    }

    disable() {
        if (this._startupId)
            Main.layoutManager.disconnect(this._startupId);
        if (this._nameId)
            Gio.bus_unown_name(this._nameId);
        this._probe.unexport();
        this._probe = null;
        this._devices = [];
        this._startupId = 0;
        this._nameId = 0;
    }
}

function init() {
    return new Extension();
}
