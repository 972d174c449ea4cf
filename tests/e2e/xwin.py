"""X11 side of the end-to-end harness: find the client's window, read its state,
send it what a window manager or a user would, and take screenshots."""

import contextlib
import struct
import zlib

from Xlib import X, XK, Xatom, display, error
from Xlib.ext import xtest
from Xlib.protocol import event

# _NET_MOVERESIZE_WINDOW flags: NorthWest gravity, x/y/width/height present,
# source = pager (a direct user action, which WMs always honour).
_MOVERESIZE_FLAGS = 1 | (0xF << 8) | (2 << 12)
_IGNORED_ERRORS = (error.BadWindow, error.BadDrawable, error.BadMatch)


class Screen:
    """One connection to the test display."""

    def __init__(self, name: str):
        self.d = display.Display(name)
        self.root = self.d.screen().root
        self._atoms = {}
        self._in_burst = False

    def close(self):
        self.d.close()

    def atom(self, name: str) -> int:
        if name not in self._atoms:
            self._atoms[name] = self.d.intern_atom(name)
        return self._atoms[name]

    def _prop(self, win, name: str, type_=X.AnyPropertyType):
        try:
            p = win.get_full_property(self.atom(name), type_)
        except _IGNORED_ERRORS:
            return None
        return p.value if p is not None else None

    # --------------------------------------------------------------- lookup

    def title(self, win) -> str | None:
        v = self._prop(win, "_NET_WM_NAME", self.atom("UTF8_STRING"))
        if v is None:
            v = self._prop(win, "WM_NAME", Xatom.STRING)
        if v is None:
            return None
        return v.decode("utf-8", "replace") if isinstance(v, bytes) else str(v)

    def pid_of(self, win) -> int | None:
        v = self._prop(win, "_NET_WM_PID", Xatom.CARDINAL)
        return int(v[0]) if v is not None and len(v) else None

    def _walk(self, win, depth=0):
        # Client top-levels sit below root, or one level lower inside a WM frame.
        try:
            children = win.query_tree().children
        except _IGNORED_ERRORS:
            return
        for c in children:
            yield c
            if depth < 2:
                yield from self._walk(c, depth + 1)

    def _is_leader(self, win) -> bool:
        # GDK's hidden client-leader window carries the program's class, title and
        # pid too; ICCCM marks it by a WM_CLIENT_LEADER that points to itself.
        v = self._prop(win, "WM_CLIENT_LEADER", Xatom.WINDOW)
        return v is not None and len(v) > 0 and int(v[0]) == win.id

    def _override_redirect(self, win) -> bool:
        # Menus, tooltips and GTK's off-screen helpers: never a program's main window.
        try:
            return bool(win.get_attributes().override_redirect)
        except _IGNORED_ERRORS:
            return True

    def find_windows(self, pid: int | None = None, title: str | None = "Vantiro Ops") -> list:
        """Managed top-level windows of a process (by _NET_WM_PID) and/or title, mapped or not."""
        found = []
        for w in self._walk(self.root):
            if title is not None and self.title(w) != title:
                continue
            if pid is not None and self.pid_of(w) != pid:
                continue
            if self._is_leader(w) or self._override_redirect(w):
                continue
            found.append(w)
        return found

    # ---------------------------------------------------------------- state

    def viewable(self, win) -> bool:
        try:
            return win.get_attributes().map_state == X.IsViewable
        except _IGNORED_ERRORS:
            return False

    def wm_state(self, win) -> str | None:
        v = self._prop(win, "WM_STATE")
        if v is None or not len(v):
            return None
        return {0: "withdrawn", 1: "normal", 3: "iconic"}.get(int(v[0]), str(v[0]))

    def geometry(self, win) -> tuple[int, int, int, int] | None:
        """Client area (x, y, width, height) in root coordinates, decorations excluded."""
        try:
            g = win.get_geometry()
            t = self.root.translate_coords(win, 0, 0)
        except _IGNORED_ERRORS:
            return None
        return (t.x, t.y, g.width, g.height)

    def frame_extents(self, win) -> tuple[int, int, int, int] | None:
        v = self._prop(win, "_NET_FRAME_EXTENTS", Xatom.CARDINAL)
        return tuple(int(x) for x in v) if v is not None and len(v) == 4 else None

    def net_wm_state(self, win) -> set:
        """The window's _NET_WM_STATE as atom names (maximised, fullscreen, ...), as the WM set it."""
        v = self._prop(win, "_NET_WM_STATE", Xatom.ATOM)
        return {self.d.get_atom_name(int(a)) for a in v} if v is not None else set()

    def wm_running(self) -> bool:
        return self._prop(self.root, "_NET_SUPPORTING_WM_CHECK") is not None

    def active_window(self) -> int | None:
        v = self._prop(self.root, "_NET_ACTIVE_WINDOW", Xatom.WINDOW)
        return int(v[0]) if v is not None and len(v) and v[0] else None

    def focused(self, win) -> bool:
        """True when the WM calls win active (if a WM runs) and X input focus is inside it."""
        if self.wm_running() and self.active_window() != win.id:
            return False
        try:
            f = self.d.get_input_focus().focus
        except _IGNORED_ERRORS:
            return False
        if not hasattr(f, "id"):
            return False
        # The focus may sit on a child of the top-level (GTK uses a focus proxy child).
        for _ in range(8):
            if f.id == win.id:
                return True
            if f.id == self.root.id:
                return False
            try:
                f = f.query_tree().parent
            except _IGNORED_ERRORS:
                return False
        return False

    # -------------------------------------------------------------- actions

    def _client_message(self, target, win, type_name: str, data: list, mask: int):
        ev = event.ClientMessage(window=win, client_type=self.atom(type_name), data=(32, (data + [0] * 5)[:5]))
        target.send_event(ev, event_mask=mask)
        self.d.flush()

    def request_close(self, win):
        """Asks the window to close as a user would: through the WM when one runs
        (_NET_CLOSE_WINDOW), else the ICCCM WM_DELETE_WINDOW message the WM would send."""
        if self.wm_running():
            self._client_message(self.root, win, "_NET_CLOSE_WINDOW", [X.CurrentTime, 2],
                                 X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        else:
            self._client_message(win, win, "WM_PROTOCOLS", [self.atom("WM_DELETE_WINDOW"), X.CurrentTime],
                                 X.NoEventMask)

    def move_resize(self, win, x: int, y: int, w: int, h: int):
        """Moves the frame's top-left to (x, y) and sizes the client area to w × h."""
        if self.wm_running():
            self._client_message(self.root, win, "_NET_MOVERESIZE_WINDOW", [_MOVERESIZE_FLAGS, x, y, w, h],
                                 X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        else:
            win.configure(x=x, y=y, width=w, height=h)
            self.d.flush()

    def iconify(self, win):
        """Asks the WM to minimise the window, as its own minimise button does (ICCCM
        WM_CHANGE_STATE to IconicState)."""
        self._client_message(self.root, win, "WM_CHANGE_STATE", [3],
                             X.SubstructureRedirectMask | X.SubstructureNotifyMask)

    def activate(self, win):
        """Asks the WM to bring the window forward (un-minimised, focused), as a pager or a
        task bar click does (_NET_ACTIVE_WINDOW, source 2)."""
        self._client_message(self.root, win, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0],
                             X.SubstructureRedirectMask | X.SubstructureNotifyMask)

    def set_net_wm_state(self, win, on: bool, *names: str):
        """Asks the WM to add (on) or remove up to two states, e.g. "_NET_WM_STATE_FULLSCREEN",
        as a pager would (source 2)."""
        atoms = [self.atom(n) for n in names] + [0, 0]
        self._client_message(self.root, win, "_NET_WM_STATE", [1 if on else 0, atoms[0], atoms[1], 2],
                             X.SubstructureRedirectMask | X.SubstructureNotifyMask)

    def click(self, x: int, y: int, held: tuple = (), button: int = 1):
        """A real click at root position (x, y) through XTest, with keys such as "Control_L" held."""
        codes = [self.d.keysym_to_keycode(XK.string_to_keysym(k)) for k in held]
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        for c in codes:
            xtest.fake_input(self.d, X.KeyPress, c)
        xtest.fake_input(self.d, X.ButtonPress, button)
        xtest.fake_input(self.d, X.ButtonRelease, button)
        for c in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, c)
        if not self._in_burst:
            self.d.sync()

    def _key_code(self, keysym: int) -> tuple[int, bool]:
        """The keycode of a keysym in the current layout, and whether it sits on the Shift level."""
        code = self.d.keysym_to_keycode(keysym)
        if not code:
            raise ValueError(f"no key for keysym {keysym:#x} in this keyboard layout")
        return code, self.d.keycode_to_keysym(code, 0) != keysym and self.d.keycode_to_keysym(code, 1) == keysym

    def _press(self, keysym: int, held: tuple = ()):
        code, shifted = self._key_code(keysym)
        names = list(held) + (["Shift_L"] if shifted and not any(h.startswith("Shift") for h in held) else [])
        codes = [self.d.keysym_to_keycode(XK.string_to_keysym(k)) for k in names]
        for c in codes:
            xtest.fake_input(self.d, X.KeyPress, c)
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        for c in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, c)
        if not self._in_burst:
            self.d.sync()

    @contextlib.contextmanager
    def burst(self):
        """Input sent inside (keys, clicks, the wheel) reaches the server in one write and is
        handled in one go, so it mostly shares one server timestamp, as a fast typist's or a
        stalled server's does."""
        self._in_burst = True
        try:
            yield
        finally:
            self._in_burst = False
            self.d.sync()

    def key(self, name: str, held: tuple = ()):
        """A real key press through XTest to the focused window: `name` a keysym name ("F5",
        "plus", "KP_Add", "Left"), with keys such as "Control_L" held. A keysym on the layout's
        Shift level gets Shift held as well, as a user's fingers would ("plus" on a US layout)."""
        keysym = XK.string_to_keysym(name)
        if not keysym:
            raise ValueError(f"unknown keysym name {name!r}")
        self._press(keysym, held)

    def type_text(self, text: str):
        """Types printable ASCII text key by key (Latin-1 keysyms are the characters' codes)."""
        for ch in text:
            if not " " <= ch <= "~":
                raise ValueError(f"cannot type {ch!r}")
            self._press(ord(ch))

    def scroll(self, x: int, y: int, clicks: int, held: tuple = ()):
        """Turns the wheel at root position (x, y) through XTest: clicks > 0 away from the
        user (up), < 0 towards (down), with keys such as "Control_L" held."""
        codes = [self.d.keysym_to_keycode(XK.string_to_keysym(k)) for k in held]
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        for c in codes:
            xtest.fake_input(self.d, X.KeyPress, c)
        button = 4 if clicks > 0 else 5
        for _ in range(abs(clicks)):
            xtest.fake_input(self.d, X.ButtonPress, button)
            xtest.fake_input(self.d, X.ButtonRelease, button)
        for c in reversed(codes):
            xtest.fake_input(self.d, X.KeyRelease, c)
        if not self._in_burst:
            self.d.sync()

    def other_window(self, title: str = "Another program"):
        """Maps a plain window of another client, as another program would open one."""
        scr = self.d.screen()
        w = self.root.create_window(50, 50, 640, 480, 0, scr.root_depth, X.InputOutput, X.CopyFromParent,
                                    background_pixel=scr.white_pixel, event_mask=X.StructureNotifyMask)
        w.set_wm_name(title)
        w.set_wm_class("other", "Other")
        w.set_wm_hints(flags=1, input=1)  # InputHint: it takes focus like any ordinary program
        w.map()
        self.d.flush()
        return w

    # ----------------------------------------------------------- screenshots

    def screenshot(self) -> "Image":
        g = self.root.get_geometry()
        raw = self.root.get_image(0, 0, g.width, g.height, X.ZPixmap, 0xFFFFFFFF)
        if self.d.screen().root_depth not in (24, 32):
            raise RuntimeError("screenshots need a 24-bit display")
        data = raw.data
        rgb = bytearray(g.width * g.height * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]  # BGRX → RGB
        return Image(g.width, g.height, bytes(rgb))


class Image:
    """An RGB screenshot: enough to save a PNG and measure colours."""

    def __init__(self, width: int, height: int, rgb: bytes):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def fraction(self, rect: tuple[int, int, int, int], colour: tuple[int, int, int], tolerance: int = 2,
                 step: int = 4) -> float:
        """Share of sampled pixels in rect (x, y, w, h) within tolerance of colour."""
        x0, y0, w, h = rect
        x0, y0 = max(x0, 0), max(y0, 0)
        x1, y1 = min(x0 + w, self.width), min(y0 + h, self.height)
        hit = total = 0
        for y in range(y0, y1, step):
            for x in range(x0, x1, step):
                p = self.pixel(x, y)
                total += 1
                hit += all(abs(a - b) <= tolerance for a, b in zip(p, colour))
        return hit / total if total else 0.0

    def distinct_colours(self, rect: tuple[int, int, int, int], step: int = 8) -> int:
        x0, y0, w, h = rect
        seen = set()
        for y in range(max(y0, 0), min(y0 + h, self.height), step):
            for x in range(max(x0, 0), min(x0 + w, self.width), step):
                seen.add(self.pixel(x, y))
        return len(seen)

    def save_png(self, path) -> None:
        stride = self.width * 3
        rows = b"".join(b"\0" + self.rgb[y * stride:(y + 1) * stride] for y in range(self.height))

        def chunk(tag: bytes, body: bytes) -> bytes:
            return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 6))
                    + chunk(b"IEND", b""))
