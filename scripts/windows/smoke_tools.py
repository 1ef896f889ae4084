#!/usr/bin/python3
"""Helpers of scripts/windows/smoke.

  steps LOG [LOG2] [--limit SECONDS OP,...]
                          each "SCRIPT paso" line of the log with the time it
                          took (from the line before it) and the import through
                          the watched folder; with a second log, that run's
                          time of the same step beside it; with --limit, only
                          the times of those operations, failing when one is
                          not under SECONDS
  shots PID LOG OUTDIR PATTERN=NAME[+DELAY] ...
                          while the program that process PID started runs
                          (PID: the shell or timeout the smoke test started
                          it with): each time a log line holds PATTERN, waits
                          DELAY seconds, stops the Windows processes below PID
                          (SIGSTOP), takes a screenshot OUTDIR/NAME.png of the
                          screen and lets them go on; a bare screen (one
                          colour: the window not drawn yet) is taken again, up
                          to 5 s later; ends when PID ends. No other process
                          is signalled, whatever it runs.
  window TITLE WIDTH HEIGHT
                          the program's top-level window (title starting with
                          TITLE) is WIDTH wide and lies inside the screen
  parity LINUX_DIR WINDOWS_DIR
                          the same job written by both builds: the same file
                          names, project.json equal, every xlsx cell equal and
                          each PDF's text equal; every difference is listed
"""
import datetime
import json
import os
import re
import signal
import subprocess
import sys
import time
import zipfile

STAMP = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3}) - \w+ - (.*)$")
STEP = re.compile(r"^SCRIPT paso (\d+) (\w+): (.*)$")


def parse_time(text):
    return datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S,%f")


def read_lines(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def step_times(path):
    """[(number, op, status, seconds)] of the last run in the log; the import
    through the watched folder (from the watch's line to the end of the first
    wait_pieces) comes as number 0, op "import"."""
    lines = read_lines(path)
    start = 0
    for i, line in enumerate(lines):
        if "INICIANDO VA DOVADA" in line:
            start = i
    out, previous, watched = [], None, None
    for line in lines[start:]:
        m = STAMP.match(line)
        if not m:
            continue
        when = parse_time(m.group(1))
        if previous is None:
            previous = when
        if watched is None and "Watchdog detectó el Reporte Maestro ZQ" in m.group(2):
            watched = when
        s = STEP.match(m.group(2))
        if s:
            if s.group(2) == "wait_pieces" and watched is not None and not any(o[1] == "import" for o in out):
                out.append((0, "import", "(from the watch's line, its wait for the report to settle included)",
                            (when - watched).total_seconds()))
            out.append((int(s.group(1)), s.group(2), s.group(3), (when - previous).total_seconds()))
            previous = when
    return out


def cmd_steps(args):
    limit, ops = None, []
    if "--limit" in args:
        i = args.index("--limit")
        limit, ops = float(args[i + 1]), args[i + 2].split(",")
        args = args[:i] + args[i + 3:]
    first = step_times(args[0])
    if limit is not None:
        picked = [(op, secs) for _, op, _, secs in first if op in ops]
        print(", ".join(f"{op} {secs:.2f} s" for op, secs in picked) or "none of " + ",".join(ops))
        return 0 if picked and all(secs < limit for _, secs in picked) else 1
    other = {}
    if len(args) > 1:
        other = {(n, op): t for n, op, _, t in step_times(args[1])}
    for n, op, status, secs in first:
        beside = f"   Linux {other[(n, op)]:6.2f} s" if (n, op) in other else ""
        label = f"paso {n:2d}" if n else "       "
        print(f"smoke:   {label} {op:16s} {secs:6.2f} s{beside}   {status[:90]}")
    return 0


def parents():
    """{pid: parent pid} of every process on the machine."""
    out = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat", "rb") as f:
                stat = f.read()
        except OSError:
            continue
        # pid (comm) state ppid ...: comm may hold spaces and parentheses
        fields = stat[stat.rindex(b")") + 2:].split()
        out[int(pid)] = int(fields[1])
    return out


def alive(pid):
    """PID runs (a zombie, ended but not yet reaped, does not)."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rindex(b")") + 2:].split()[0] != b"Z"


def descendants(root):
    """The processes below ROOT (its children, theirs, and so on)."""
    children = {}
    for pid, ppid in parents().items():
        children.setdefault(ppid, []).append(pid)
    out, todo = [], list(children.get(root, []))
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def wine_pids(root):
    """The Windows processes that ROOT started: its descendants that run Wine's
    loader (the shell and timeout between them are left alone)."""
    out = []
    for pid in descendants(root):
        try:
            exe = os.path.basename(os.readlink(f"/proc/{pid}/exe"))
        except OSError:
            continue
        if exe.startswith("wine"):
            out.append(pid)
    return out


def colours(png):
    out = subprocess.run(["identify", "-format", "%k", png], capture_output=True, text=True).stdout
    return int(out) if out.strip().isdigit() else 0


def shoot(png, root):
    """The screen into PNG with the program that ROOT started held still; the
    number of colours in it."""
    stopped = []
    try:
        for pid in wine_pids(root):
            try:
                os.kill(pid, signal.SIGSTOP)
                stopped.append(pid)
            except ProcessLookupError:
                pass
        subprocess.run(["import", "-window", "root", png], check=False, stderr=subprocess.DEVNULL)
    finally:
        for pid in stopped:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
    return colours(png)


def resume_on_term(root):
    """Ended by a signal while the program is held, the helper lets it go first."""
    def handler(signum, _frame):
        for pid in wine_pids(root):
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
        sys.exit(128 + signum)
    for signum in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(signum, handler)


def cmd_shots(args):
    root, log, outdir, rules = int(args[0]), args[1], args[2], []
    resume_on_term(root)
    for spec in args[3:]:
        pattern, name = spec.rsplit("=", 1)
        delay = 0.0
        if "+" in name:
            name, d = name.split("+", 1)
            delay = float(d)
        rules.append([pattern, name, delay, False])
    seen = 0
    deadline = time.monotonic() + 900
    alive_check = 0.0
    while time.monotonic() < deadline and not all(r[3] for r in rules):
        try:
            lines = read_lines(log)
        except OSError:
            lines = []
        fresh, seen = lines[seen:], len(lines)
        for line in fresh:
            for rule in rules:
                if rule[3] or rule[0] not in line:
                    continue
                rule[3] = True
                if rule[2]:
                    time.sleep(rule[2])
                png = os.path.join(outdir, rule[1] + ".png")
                for attempt in range(11):
                    if attempt:
                        time.sleep(0.5)
                    if shoot(png, root) > 1:
                        break
                print(f"shot {png} ({attempt + 1} tries)", flush=True)
        if time.monotonic() > alive_check:
            if not alive(root):
                break
            alive_check = time.monotonic() + 0.5
        time.sleep(0.002)
    return 0


def cmd_window(args):
    title, width, height = args[0], int(args[1]), int(args[2])
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    # 0x... "title": ("vadovada.exe" "Wine")  WxH+x+y  +absx+absy
    found = []
    for line in tree.splitlines():
        m = re.search(r'"([^"]*)": \([^)]*\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)', line)
        # A project with changes not saved puts "* " before the title.
        if m and m.group(1).removeprefix("* ").startswith(title):
            found.append((int(m.group(2)), int(m.group(3)), int(m.group(4)), int(m.group(5))))
    if not found:
        print(f"no window titled {title}...")
        return 1
    w, h, x, y = max(found)
    inside = w == width and x == 0 and y >= 0 and y + h <= height
    print(f"{w}x{h} at +{x}+{y}")
    return 0 if inside else 1


# ---- parity ----------------------------------------------------------------

def files_below(root):
    out = {}
    for base, _, files in os.walk(root):
        for f in files:
            full = os.path.join(base, f)
            out[os.path.relpath(full, root).replace(os.sep, "/")] = full
    return out


def pdf_text(path):
    return subprocess.run(["pdftotext", "-enc", "UTF-8", path, "-"], capture_output=True,
                          text=True, check=True).stdout


def json_diff(a, b, where, out, ignore=()):
    if type(a) is not type(b):
        out.append(f"{where}: {json.dumps(a, ensure_ascii=False)[:80]} / {json.dumps(b, ensure_ascii=False)[:80]}")
    elif isinstance(a, dict):
        for k in sorted(set(a) | set(b)):
            if k in ignore:
                continue
            if k not in a or k not in b:
                out.append(f"{where}.{k}: only in {'Linux' if k in a else 'Windows'}")
            else:
                json_diff(a[k], b[k], f"{where}.{k}", out, ignore)
    elif isinstance(a, list):
        if len(a) != len(b):
            out.append(f"{where}: {len(a)} / {len(b)} items")
        for i, (x, y) in enumerate(zip(a, b)):
            json_diff(x, y, f"{where}[{i}]", out, ignore)
    elif a != b:
        out.append(f"{where}: {json.dumps(a, ensure_ascii=False)[:80]} / {json.dumps(b, ensure_ascii=False)[:80]}")


def xlsx_diff(a, b, name, out):
    import openpyxl
    wa = openpyxl.load_workbook(a, data_only=False)
    wb = openpyxl.load_workbook(b, data_only=False)
    if wa.sheetnames != wb.sheetnames:
        out.append(f"{name}: sheets {wa.sheetnames} / {wb.sheetnames}")
        return 0
    cells = 0
    for sheet in wa.sheetnames:
        sa, sb = wa[sheet], wb[sheet]
        rows = max(sa.max_row, sb.max_row)
        cols = max(sa.max_column, sb.max_column)
        for r in range(1, rows + 1):
            for c in range(1, cols + 1):
                va, vb = sa.cell(r, c).value, sb.cell(r, c).value
                cells += 1
                if va != vb:
                    out.append(f"{name} {sheet}!{sa.cell(r, c).coordinate}: {va!r} / {vb!r}")
    return cells


def cmd_parity(args):
    linux, windows = files_below(args[0]), files_below(args[1])
    out = []
    for name in sorted(set(linux) ^ set(windows)):
        out.append(f"{name}: only in {'Linux' if name in linux else 'Windows'}")
    counts = {"json": 0, "xlsx": 0, "cells": 0, "pdf": 0}
    for name in sorted(set(linux) & set(windows)):
        a, b = linux[name], windows[name]
        low = name.lower()
        if low.endswith(".dpro"):
            with zipfile.ZipFile(a) as za, zipfile.ZipFile(b) as zb:
                if sorted(za.namelist()) != sorted(zb.namelist()):
                    out.append(f"{name}: members {sorted(za.namelist())} / {sorted(zb.namelist())}")
                for member in sorted(set(za.namelist()) & set(zb.namelist())):
                    if member.endswith(".json"):
                        counts["json"] += 1
                        # The quotation's areas and accounts are keyed by the time
                        # they were made: those keys differ between any two runs.
                        ignore = ("id",) if member == "quotation.json" else ()
                        json_diff(json.loads(za.read(member)), json.loads(zb.read(member)),
                                  f"{name}:{member}", out, ignore)
                    elif za.read(member) != zb.read(member):
                        out.append(f"{name}:{member}: contents differ")
        elif low.endswith(".xlsx"):
            counts["xlsx"] += 1
            counts["cells"] += xlsx_diff(a, b, name, out)
        elif low.endswith(".pdf"):
            counts["pdf"] += 1
            ta, tb = pdf_text(a), pdf_text(b)
            if ta != tb:
                la, lb = ta.splitlines(), tb.splitlines()
                for i in range(max(len(la), len(lb))):
                    x = la[i] if i < len(la) else "<none>"
                    y = lb[i] if i < len(lb) else "<none>"
                    if x != y:
                        out.append(f"{name} line {i + 1}: {x[:60]!r} / {y[:60]!r}")
                        break
    for line in out[:40]:
        print(f"smoke:   differs (Linux / Windows) {line}")
    if len(out) > 40:
        print(f"smoke:   ... and {len(out) - 40} more differences")
    print(f"{len(linux)} files; {counts['json']} JSON, {counts['xlsx']} xlsx ({counts['cells']} cells),"
          f" {counts['pdf']} PDF texts compared; {len(out)} differences")
    return 1 if out or not linux else 0


def main():
    commands = {"steps": cmd_steps, "shots": cmd_shots, "window": cmd_window, "parity": cmd_parity}
    if len(sys.argv) < 2 or sys.argv[1] not in commands:
        print(__doc__, file=sys.stderr)
        return 2
    return commands[sys.argv[1]](sys.argv[2:])


if __name__ == "__main__":
    sys.exit(main())
