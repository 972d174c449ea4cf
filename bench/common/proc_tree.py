"""What a program and its descendants cost, read from /proc: CPU time, context switches
and PSS, summed over the process tree, with a per-thread breakdown.

A Window is opened on a root process, sampled while it runs (threads that start and
end in between are caught by the samples), and closed; it then answers the totals over
its span. CPU comes from each process's own counters (they keep the time of threads
that already ended); context switches exist only per thread, so a thread that ends
between two samples loses what it did since the last one."""

import os
import time

TICK = os.sysconf("SC_CLK_TCK")


def descendants(root: int) -> list:
    """root and every process below it, by parent process id."""
    children = {}
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{entry}/stat") as f:
                # The command name may hold spaces or parentheses: fields start after the last ')'.
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def _read(path: str) -> str | None:
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None  # ended meanwhile


def _cpu_ticks(stat: str) -> int:
    fields = stat.rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime, stime


def _switches(status: str) -> int:
    total = 0
    for line in status.splitlines():
        if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
            total += int(line.split(":")[1])
    return total


def pss_kib(pids: list) -> int:
    total = 0
    for pid in pids:
        text = _read(f"/proc/{pid}/smaps_rollup")
        for line in (text or "").splitlines():
            if line.startswith("Pss:"):
                total += int(line.split()[1])
    return total


class Window:
    """Costs of a process tree from open() to close()."""

    def __init__(self, root: int):
        self.root = root
        self.processes = {}  # pid -> {"name", "first", "last"} CPU ticks
        self.threads = {}    # tid -> {"process", "name", "first_cpu", "cpu", "first_sw", "sw"}
        self.started = self.ended = None

    def _sample(self, first: bool):
        for pid in descendants(self.root):
            stat = _read(f"/proc/{pid}/stat")
            name = (_read(f"/proc/{pid}/comm") or "?").strip()
            if stat is None:
                continue
            ticks = _cpu_ticks(stat)
            p = self.processes.setdefault(pid, {"name": name, "first": ticks if first else 0})
            p["last"] = ticks
            try:
                tids = os.listdir(f"/proc/{pid}/task")
            except OSError:
                continue
            for tid in tids:
                tstat, tstatus = _read(f"/proc/{pid}/task/{tid}/stat"), _read(f"/proc/{pid}/task/{tid}/status")
                if tstat is None or tstatus is None:
                    continue
                cpu, sw = _cpu_ticks(tstat), _switches(tstatus)
                tname = (_read(f"/proc/{pid}/task/{tid}/comm") or "?").strip()
                t = self.threads.setdefault(int(tid), {"process": name, "name": tname,
                                                       "first_cpu": cpu if first else 0,
                                                       "first_sw": sw if first else 0})
                t.update(cpu=cpu, sw=sw, name=tname)

    def open(self):
        self.started = time.monotonic()
        self._sample(first=True)
        return self

    def sample(self):
        self._sample(first=False)

    def close(self) -> dict:
        self._sample(first=False)
        self.ended = time.monotonic()
        seconds = self.ended - self.started
        cpu = sum(p["last"] - p["first"] for p in self.processes.values()) / TICK
        switches = sum(t["sw"] - t["first_sw"] for t in self.threads.values())
        live = [pid for pid in descendants(self.root)]
        # Where the time went: every thread that did anything, busiest first.
        threads = sorted(({"process": t["process"], "thread": t["name"],
                           "cpu_s": (t["cpu"] - t["first_cpu"]) / TICK,
                           "switches_per_s": (t["sw"] - t["first_sw"]) / seconds}
                          for t in self.threads.values() if t["sw"] != t["first_sw"] or t["cpu"] != t["first_cpu"]),
                         key=lambda t: (-t["switches_per_s"], -t["cpu_s"]))
        return {"seconds": seconds, "cpu_s": cpu, "switches_per_s": switches / seconds,
                "pss_mib": pss_kib(live) / 1024, "processes": sorted(p["name"] for pid, p in self.processes.items()
                                                                     if pid in live),
                "threads": threads}
