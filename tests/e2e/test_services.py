"""Desktop services that are missing or hang: the Secret Service, the notification server and
PackageKit. Each page command that needs one is answered with the service's error text within a
bound, and the window goes on answering the page's other calls while it waits."""

import json
import signal
from pathlib import Path

from harness import SYSTEM_PYTHON, wait_until
from test_commands import rejected
from test_updates import UpdateCase

HERE = Path(__file__).resolve().parent
SECRETS = "org.freedesktop.secrets"
NOTIFICATIONS = "org.freedesktop.Notifications"
PACKAGEKIT = "org.freedesktop.PackageKit"

# The client's own bounds, and room for a loaded machine on top: a call still open after both
# has no bound at all. Less than GDBus's default call timeout (25 s) beyond the notification
# bound, so that a call left to that default is seen too.
SECRET_BOUND = 30
NOTIFY_BOUND = 10
PACKAGEKIT_BOUND = 30
SLACK = 10

# One call of `command`, with `desktop_info` started while it is open: who answered first,
# and what each answered.
WHILE_OPEN = """
  const ipc = window.__VT_OPS_IPC__;
  const order = [];
  const outcome = (name, promise) => promise.then(
    (value) => { order.push(name); return {ok: true, value}; },
    (error) => { order.push(name); return {ok: false, error}; });
  const slow = outcome("command", ipc.invoke(%s, %s));
  const info = await outcome("info", ipc.invoke("desktop_info"));
  return {command: await slow, info: info.ok && info.value.platform, order};
"""


def not_provided(name: str) -> str:
    return f"The name {name} was not provided by any .service files"


class MissingOrHungServices(UpdateCase):
    """One client, first with none of the three services on the bus, then with each name owned
    by a process that never answers. PackageKit is a system service: the session bus stands in
    for the system bus."""

    secret_service = False

    ROWS = [
        # service, state, command, arguments, the page's error, bound in seconds
        (SECRETS, "missing", "desktop_offline_key", {},
         "Couldn't access platform secure storage: " + not_provided(SECRETS), SECRET_BOUND),
        (NOTIFICATIONS, "missing", "desktop_notify", {"title": "t", "body": "b"},
         "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: " + not_provided(NOTIFICATIONS), NOTIFY_BOUND),
        (PACKAGEKIT, "missing", "desktop_update_install", {},
         "PackageKit is not available: " + not_provided(PACKAGEKIT), PACKAGEKIT_BOUND),
        (SECRETS, "hung", "desktop_offline_key", {},
         "Couldn't access platform secure storage: the Secret Service did not answer within 30 seconds",
         SECRET_BOUND),
        (NOTIFICATIONS, "hung", "desktop_notify", {"title": "t", "body": "b"},
         "org.freedesktop.Notifications did not answer within 10 seconds", NOTIFY_BOUND),
        (PACKAGEKIT, "hung", "desktop_update_install", {},
         "PackageKit is not available: no answer within 30 seconds", PACKAGEKIT_BOUND),
    ]

    def setUp(self):
        super().setUp()
        # The desktop's notification server leaves: this session starts without one.
        for proc in self.session.procs:
            if proc.name == "notifications":
                proc.stop()
        wait_until(lambda: not self.bus.has_owner(NOTIFICATIONS), 10, "the notification server to leave")

    def hang(self, names: list):
        """Takes the names with a process that then stops: calls to them go unanswered."""
        proc = self.session.spawn("hung", [SYSTEM_PYTHON, HERE / "hung_service.py", *names])
        for name in names:
            self.bus.wait_owner(name, proc=proc)
        proc.signal(signal.SIGSTOP)
        # A stopped process ignores SIGTERM: it goes on first, then stops.
        self.addCleanup(proc.stop)
        self.addCleanup(proc.signal, signal.SIGCONT)

    def test_each_call_ends_with_the_services_text_and_the_window_answers_meanwhile(self):
        self.publish("0.2.0")
        self.open_client(extra_env={"DBUS_SYSTEM_BUS_ADDRESS": self.session.bus})
        hung = False
        for service, state, command, args, error, bound in self.ROWS:
            with self.subTest(service=service, state=state):
                if state == "hung" and not hung:
                    self.hang([SECRETS, NOTIFICATIONS, PACKAGEKIT])
                    hung = True
                if command == "desktop_update_install":
                    # An install takes the ready update out, whatever happens: the next check
                    # brings it back.
                    self.wait_state(lambda s: s["readyVersion"] == "0.2.0", "0.2.0 to be ready", timeout=30)
                got = self.service.run(self.page, WHILE_OPEN % (json.dumps(command), json.dumps(args)),
                                       timeout=bound + SLACK)
                self.assertEqual(got["command"], rejected(error))
                self.assertEqual(got["info"], "linux", "desktop_info went unanswered")
                if state == "hung":
                    self.assertEqual(got["order"], ["info", "command"],
                                     "the window waited for the service before it answered desktop_info")
                self.assertTrue(self.client.alive())
