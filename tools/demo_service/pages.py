"""The service's HTML pages: the demo dashboard with its desktop panel, a case page, the
sign-in page, and the generic page of test mode with its probe script."""

import html


STYLE = """
:root{color-scheme:light;--ink:#0E1A2B;--paper:#FAFAF8;--gold:#B5945A;--line:#E6E2D8;--soft:#5B6577}
*{box-sizing:border-box}
body{margin:0;background:var(--paper);color:var(--ink);font:15px/1.5 system-ui,"Segoe UI",sans-serif}
header{display:flex;align-items:center;gap:1rem;padding:1rem 2rem;background:var(--ink);color:var(--paper)}
header b{font-weight:600;letter-spacing:.02em}
header .badge{margin-left:auto;font-size:.85rem;padding:.2rem .7rem;border:1px solid var(--gold);border-radius:999px;color:#EAD9B5}
main{max-width:64rem;margin:0 auto;padding:2rem}
h1{font-weight:400;font-size:1.7rem;margin:0 0 1.5rem}
.cards{display:grid;grid-template-columns:repeat(3,1fr);gap:1rem;margin-bottom:2rem}
.card{background:#fff;border:1px solid var(--line);border-radius:12px;padding:1.1rem 1.3rem}
.card span{display:block;color:var(--soft);font-size:.85rem}
.card strong{font-size:2rem;font-weight:500}
table{width:100%;border-collapse:collapse;background:#fff;border:1px solid var(--line);border-radius:12px;overflow:hidden}
th,td{text-align:left;padding:.7rem 1rem;border-bottom:1px solid var(--line)}
th{color:var(--soft);font-weight:500;font-size:.85rem}
.state{font-size:.8rem;padding:.15rem .6rem;border-radius:999px;background:#F3EBDD;color:#7A5F2E}
.state.ok{background:#E3EFE6;color:#2F6B3F}
nav{margin-top:2rem;display:flex;gap:1.5rem}
a{color:var(--ink);text-decoration-color:var(--gold);text-underline-offset:3px}
form{max-width:22rem;margin:3rem auto;background:#fff;border:1px solid var(--line);border-radius:12px;padding:2rem}
label{display:block;margin:.8rem 0 .3rem;color:var(--soft);font-size:.9rem}
input{width:100%;padding:.55rem .7rem;border:1px solid var(--line);border-radius:8px;font:inherit}
button{margin-top:1.2rem;width:100%;padding:.65rem;border:0;border-radius:8px;background:var(--ink);color:var(--paper);font:inherit;cursor:pointer}
"""

# Shows how the page tells the desktop app apart from a browser tab.
BADGE_SCRIPT = """
<script>
(() => {
  const d = window.__VT_OPS_DESKTOP__;
  const el = document.getElementById("where");
  if (el) el.textContent = d ? `Desktop-App ${d.version} (${d.platform})` : "Im Browser";
})();
</script>
"""

# Injected into every page in test mode. Reports on load, then obeys the runner.
PROBE_SCRIPT = r"""
<script>
(() => {
  const pageId = Math.random().toString(36).slice(2) + Date.now().toString(36);
  const globalAtStart = typeof window.__VT_OPS_DESKTOP__;  // this script runs before the page's own
  const post = (report) => fetch("/__report", {
    method: "POST", headers: {"content-type": "application/json"}, keepalive: true,
    body: JSON.stringify(Object.assign({page: pageId, path: location.pathname, href: location.href}, report)),
  }).catch(() => {});
  window.vtReport = post;  // test pages add their own reports through this

  const describeGlobal = () => {
    const g = window.__VT_OPS_DESKTOP__;
    const info = {type: typeof g};
    if (g === null || typeof g !== "object") return info;
    info.value = JSON.parse(JSON.stringify(g));
    info.keys = Object.getOwnPropertyNames(g);
    info.frozen = Object.isFrozen(g);
    const before = g.version;
    try { g.version = "changed-by-page"; } catch (e) { info.assignThrew = true; }
    info.versionChanged = g.version !== before;
    if (info.versionChanged) { try { g.version = before; } catch (e) {} }
    return info;
  };

  let stayedTimer = null;
  const go = async (url, cmd) => {
    await post({kind: "going", to: url, cmd});  // also the runner's receipt for command cmd
    location.href = url;
    // Still here afterwards means the window kept this page; keep saying so for a while.
    let n = 0;
    clearInterval(stayedTimer);
    stayedTimer = setInterval(() => {
      if (++n > 20) clearInterval(stayedTimer);
      post({kind: "stayed", stayed: true, to: url, n});
    }, 1500);
  };
  // Calls through the desktop bridge, one after another; args {"$bytes": [...]} go as bytes.
  const bridgeCalls = async (calls) => {
    const answers = [];
    for (const [command, args] of calls) {
      const ipc = window.__VT_OPS_IPC__;
      if (!ipc) { answers.push({ok: false, absent: true}); continue; }
      const a = args && Array.isArray(args.$bytes) ? new Uint8Array(args.$bytes) : args;
      try { answers.push({ok: true, value: await ipc.invoke(command, a)}); }
      catch (error) { answers.push({ok: false, error}); }
    }
    return answers;
  };
  const AsyncFunction = Object.getPrototypeOf(async () => {}).constructor;
  const commands = {
    go: (c) => go(c.go, c.id),
    calls: async (c) => {
      await post({kind: "taken", cmd: c.id});
      post({kind: "answers", of: c.id, answers: await bridgeCalls(c.calls)});
    },
    // The runner's own script, as the body of an async function; its result is reported.
    run: async (c) => {
      await post({kind: "taken", cmd: c.id});
      let outcome;
      try { outcome = {ok: true, value: await new AsyncFunction(c.run)()}; }
      catch (e) { outcome = {ok: false, error: String(e)}; }
      post(Object.assign({kind: "ran", of: c.id}, outcome));
    },
  };
  const done = new Set();  // the runner re-sends a command it got no receipt for
  const pause = () => new Promise((ok) => setTimeout(ok, 500));

  const listen = async () => {
    const until = Date.now() + 10 * 60 * 1000;  // then the page stops asking
    while (Date.now() < until) {
      let c;
      try {
        const r = await fetch("/__command?page=" + pageId, {cache: "no-store"});
        if (r.status === 204) continue;
        if (r.status !== 200) { await pause(); continue; }
        c = await r.json();
      } catch (e) {
        // A load the window stops (an address handed to the opener) also cancels this fetch.
        await pause();
        continue;
      }
      if (done.has(c.id)) { post({kind: "taken", cmd: c.id}); continue; }  // its receipt was lost
      done.add(c.id);
      for (const k of Object.keys(c)) if (commands[k]) commands[k](c);
    }
  };

  addEventListener("load", async () => {
    await post({
      kind: "load", search: location.search, referrer: document.referrer, title: document.title,
      top: window === window.top, global: describeGlobal(), globalAtStart, ipc: typeof window.__VT_OPS_IPC__,
      text: (document.body ? document.body.innerText : "").slice(0, 2000),
      colorScheme: matchMedia("(prefers-color-scheme: dark)").matches ? "dark" : "light",
    });
    const goParam = new URLSearchParams(location.search).get("go");
    if (window !== window.top) return;
    if (goParam) go(goParam, null);
    // A page that measures its own idle cost asks for no runner commands: the poll would
    // be a second connection it did not open.
    if (!window.vtQuiet) listen();
  });
})();
</script>
"""


def page(title: str, body: str, test: bool, head: str = "") -> bytes:
    probe = PROBE_SCRIPT if test else ""
    return (f"<!doctype html>\n<html lang=\"de\"><head><meta charset=\"utf-8\">"
            f"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
            f"<title>{html.escape(title)}</title><style>{STYLE}</style>{head}{probe}</head>"
            f"<body>{body}</body></html>\n").encode()


CASES = [("VT-2041", "Rückruf Kundin Berger", "Heute 09:12", "offen"),
         ("VT-2038", "Lieferadresse korrigieren", "Heute 08:47", "erledigt"),
         ("VT-2033", "Rechnung doppelt erhalten", "Gestern 16:30", "offen"),
         ("VT-2029", "Zugang gesperrt", "Gestern 11:05", "erledigt")]

DESKTOP_STYLE = """<style>
.desk{margin-top:2.5rem}
.desk h2{font-weight:400;font-size:1.3rem;margin:0 0 .2rem}
.desk>p{color:var(--soft);margin:0 0 1rem}
.desk .grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(16rem,1fr));gap:1rem}
.desk form{max-width:none;margin:0;padding:1rem 1.1rem;display:flex;flex-direction:column}
.desk h3{margin:0 0 .2rem;font-size:1rem;font-weight:600}
.desk h3 code,.desk small{display:block;font-weight:400;color:var(--soft);font-size:.78rem}
.desk label{margin:.5rem 0 .2rem;font-size:.85rem}
.desk label.check{display:flex;align-items:center;gap:.45rem;color:var(--ink)}
.desk label.check input{width:auto;margin:0}
.desk input,.desk select{padding:.4rem .55rem}
.desk select{width:100%;border:1px solid var(--line);border-radius:8px;font:inherit;background:#fff}
.desk .row{display:flex;gap:.4rem;margin-top:auto}
.desk button{margin-top:.8rem;padding:.45rem .5rem}
.desk button:disabled{opacity:.4;cursor:default}
.desk ol{list-style:none;margin:1rem 0 0;padding:.8rem 1rem;min-height:3rem;background:#fff;
  border:1px solid var(--line);border-radius:12px;font:13px/1.6 ui-monospace,monospace;overflow-wrap:anywhere}
.desk li.err{color:#9B2C2C}
.desk li:first-child{font-weight:600}
</style>"""

# Tries every desktop command through the bridge and lists the answers. The offline key is
# shown as a short fingerprint only: the page never puts the key itself on screen.
DESKTOP_PANEL = """
<section class="desk" aria-labelledby="desk-title">
<h2 id="desk-title">Desktop</h2>
<p id="desk-note">Befehle der Desktop-App ausprobieren; jede Antwort erscheint unten.</p>
<div class="grid">
<form><h3>Status im Infobereich<code>desktop_status</code></h3>
<label class="check"><input type="checkbox" name="online" checked> Online</label>
<label>Ausstehende Änderungen</label><input type="number" name="pending" min="0" value="2">
<label>Ungelesen (leer: ohne)</label><input type="number" name="unread" min="0" value="5">
<div class="row"><button data-command="desktop_status">Status setzen</button></div></form>

<form><h3>Zähler am Fenster<code>desktop_badge</code></h3>
<label>Anzahl (0 entfernt ihn)</label><input type="number" name="count" min="0" value="3">
<div class="row"><button data-command="desktop_badge">Zähler setzen</button></div></form>

<form><h3>Benachrichtigung<code>desktop_notify</code></h3>
<label>Titel</label><input name="title" value="Neuer Vorgang VT-2041">
<label>Text</label><input name="body" value="Rückruf erbeten: Kundin Berger">
<label>Ziel beim Anklicken (leer: ohne)</label><input name="url" data-path="/operator/vorgaenge/VT-2041">
<div class="row"><button data-command="desktop_notify">Senden</button></div></form>

<form><h3>Offline-Schlüssel<code>desktop_offline_key</code></h3>
<small>Aus dem Schlüsselbund des Systems. Gezeigt wird nur ein Fingerabdruck
(SHA-256, 8 Hex-Zeichen), nie der Schlüssel.</small>
<div class="row"><button data-command="desktop_offline_key">Fingerabdruck zeigen</button></div></form>

<form><h3>Einstellungen<code>desktop_settings_set · desktop_info</code></h3>
<label>Beim Schließen des Fensters</label>
<select name="closeAction"><option value="tray">im Infobereich weiterlaufen</option>
<option value="quit">beenden</option></select>
<label class="check"><input type="checkbox" name="autostart"> Bei der Anmeldung starten</label>
<div class="row"><button data-command="desktop_settings_set">Übernehmen</button>
<button data-command="desktop_info">Auslesen</button></div></form>

<form><h3>Externer Link<code>desktop_open_external</code></h3>
<label>Adresse (https)</label><input name="url" value="https://example.com/">
<div class="row"><button data-command="desktop_open_external">Im Browser öffnen</button></div></form>

<form><h3>Aktualisierung<code>desktop_update_state · …_check · …_install</code></h3>
<small>Installieren startet die App nach Erfolg neu.</small>
<div class="row"><button data-command="desktop_update_state">Zustand</button>
<button data-command="desktop_update_check">Prüfen</button>
<button data-command="desktop_update_install">Installieren</button></div></form>
</div>
<ol id="desk-log" aria-live="polite"></ol>
</section>
<script>
(() => {
  const ipc = window.__VT_OPS_IPC__;
  const log = document.getElementById("desk-log");
  const field = (form, name) => form.elements.namedItem(name);
  const number = (input) => (input.value === "" ? undefined : Number(input.value));
  for (const input of document.querySelectorAll(".desk input[data-path]")) {
    input.value = location.origin + input.dataset.path;
  }
  if (!ipc) {
    document.getElementById("desk-note").textContent =
      "Diese Befehle gibt es nur in der Desktop-App, nicht im Browser.";
    for (const b of document.querySelectorAll(".desk button")) b.disabled = true;
    return;
  }
  const show = (line, failed) => {
    const item = document.createElement("li");
    item.textContent = new Date().toLocaleTimeString("de-DE") + "  " + line;
    if (failed) item.className = "err";
    log.prepend(item);
    while (log.children.length > 12) log.lastChild.remove();
  };
  const json = (value) => (value === undefined ? "–" : JSON.stringify(value));
  const fingerprint = async (key) => {
    if (!crypto.subtle) return "nicht verfügbar (kein sicherer Kontext)";
    const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(key));
    return Array.from(new Uint8Array(digest).slice(0, 4), (b) => b.toString(16).padStart(2, "0")).join("");
  };
  // Arguments per command, read from its form; commands without any get {}.
  const argsOf = {
    desktop_status: (f) => {
      const args = {online: field(f, "online").checked, pending: number(field(f, "pending"))};
      const unread = number(field(f, "unread"));
      if (unread !== undefined) args.unread = unread;
      return args;
    },
    desktop_badge: (f) => ({count: number(field(f, "count"))}),
    desktop_notify: (f) => {
      const args = {title: field(f, "title").value, body: field(f, "body").value};
      if (field(f, "url").value) args.url = field(f, "url").value;
      return args;
    },
    desktop_settings_set: (f) => ({closeAction: field(f, "closeAction").value,
                                   autostart: field(f, "autostart").checked}),
    desktop_open_external: (f) => ({url: field(f, "url").value}),
  };
  // How an answer is shown; the offline key goes no further than its fingerprint.
  const present = {
    desktop_offline_key: async (key) =>
      typeof key === "string" ? "Fingerabdruck " + (await fingerprint(key)) : "unerwartete Antwort",
    desktop_info: async (info, form) => {
      if (info && typeof info === "object") {
        field(form, "closeAction").value = info.closeAction;
        field(form, "autostart").checked = !!info.autostart;
      }
      return json(info);
    },
  };
  const run = async (button) => {
    const command = button.dataset.command;
    const args = argsOf[command] ? argsOf[command](button.form) : {};
    const label = command + (Object.keys(args).length ? " " + JSON.stringify(args) : "");
    button.disabled = true;
    try {
      const value = await ipc.invoke(command, args);
      show(label + " → " + (present[command] ? await present[command](value, button.form) : json(value)), false);
    } catch (error) {
      show(label + " → Fehler: " + (typeof error === "string" ? error : String(error)), true);
    } finally {
      button.disabled = false;
    }
  };
  for (const button of document.querySelectorAll(".desk button[data-command]")) {
    button.addEventListener("click", (event) => { event.preventDefault(); run(button); });
  }
})();
</script>
"""


def dashboard(test: bool) -> bytes:
    trs = "".join(
        f"<tr><td>{i}</td><td>{html.escape(t)}</td><td>{w}</td>"
        f"<td><span class=\"state{' ok' if s == 'erledigt' else ''}\">{s}</span></td></tr>" for i, t, w, s in CASES)
    body = f"""
<header><b>Vantiro Ops</b><span>Leitstand</span><span class="badge" id="where">Im Browser</span></header>
<main>
<h1>Guten Tag, hier ist Ihr Überblick</h1>
<section class="cards">
<div class="card"><span>Offene Vorgänge</span><strong>12</strong></div>
<div class="card"><span>Heute erledigt</span><strong>34</strong></div>
<div class="card"><span>Mittlere Antwortzeit</span><strong>4 Min.</strong></div>
</section>
<table><thead><tr><th>Nr.</th><th>Vorgang</th><th>Eingang</th><th>Status</th></tr></thead><tbody>{trs}</tbody></table>
<nav><a href="/login">Anmelden</a><a href="https://example.com/">Vantiro im Web</a></nav>
{"" if test else DESKTOP_PANEL}</main>{BADGE_SCRIPT}"""
    return page("Vantiro Ops – Leitstand", body, test, "" if test else DESKTOP_STYLE)


def case_page(number: str) -> bytes | None:
    """A case of the dashboard's table: where the demo notification leads."""
    case = next((c for c in CASES if c[0] == number), None)
    if case is None:
        return None
    _, title, received, state = case
    body = f"""
<header><b>Vantiro Ops</b><span>Vorgang {number}</span><span class="badge" id="where">Im Browser</span></header>
<main>
<h1>{html.escape(title)}</h1>
<p>Eingang: {received} · Status: <span class="state{' ok' if state == 'erledigt' else ''}">{state}</span></p>
<nav><a href="/operator">Zurück zum Überblick</a></nav>
</main>{BADGE_SCRIPT}"""
    return page(f"Vantiro Ops – {number}", body, False)


def login(test: bool) -> bytes:
    body = """
<header><b>Vantiro Ops</b><span>Anmeldung</span></header>
<form method="post" action="/login">
<h1>Anmelden</h1>
<label for="u">E-Mail</label><input id="u" name="user" type="email" autocomplete="username">
<label for="p">Passwort</label><input id="p" name="password" type="password" autocomplete="current-password">
<button type="submit">Weiter</button>
<nav><a href="/forgot-password">Passwort vergessen?</a><a href="/operator">Zurück</a></nav>
</form>"""
    return page("Vantiro Ops – Anmelden", body, test)


def generic(path: str, test: bool) -> bytes:
    body = f"<main><h1>{html.escape(path)}</h1><p>Testseite</p></main>"
    return page(path, body, test)
