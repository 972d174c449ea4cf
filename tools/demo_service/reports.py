"""Test mode's record of what the pages reported and asked for, and the runner's queued
commands for them."""

import threading
import time

MAX_REPORTS = 100_000  # keeps a runaway page from eating memory


class Reports:
    """Reports from pages, numbered from 0, and the runner's queued commands."""

    def __init__(self):
        self.lock = threading.Condition()
        self.items = []
        self.commands = {}
        self.polls = {}  # page id -> number of its latest /__command poll

    def add(self, report: dict, meta: dict) -> None:
        with self.lock:
            if len(self.items) < MAX_REPORTS:
                self.items.append(dict(report, n=len(self.items), **meta))
            self.lock.notify_all()

    def since(self, n: int) -> list:
        with self.lock:
            return self.items[n:]

    def push_command(self, page_id: str, command: dict) -> None:
        with self.lock:
            self.commands.setdefault(page_id, []).append(command)
            self.lock.notify_all()

    def take_command(self, page_id: str, timeout: float):
        deadline = time.monotonic() + timeout
        with self.lock:
            # The newest poll of a page wins: an older one may sit on a connection
            # the page has already given up, and would swallow the command.
            mine = self.polls[page_id] = self.polls.get(page_id, 0) + 1
            self.lock.notify_all()
            while True:
                if self.polls[page_id] != mine:
                    return None
                if self.commands.get(page_id):
                    return self.commands[page_id].pop(0)
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self.lock.wait(left)


class RequestLog:
    """Every request the pages' servers got (test mode), so a case can show that an address
    was never asked for at all."""

    def __init__(self):
        self.lock = threading.Lock()
        self.items = []

    def add(self, method: str, host: str, path: str, cache_control: str | None = None) -> None:
        with self.lock:
            if len(self.items) < MAX_REPORTS:
                self.items.append({"method": method, "host": host, "path": path, "t": time.time(),
                                   "cache_control": cache_control})

    def matching(self, fragment: str) -> list:
        with self.lock:
            return [r for r in self.items if fragment in r["path"]]


REQUEST_LOG = RequestLog()
