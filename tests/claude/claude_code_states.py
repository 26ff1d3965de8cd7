#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Quillo against the real Claude Code CLI.

Claude Code (a pinned release from the npm registry, kept in a cache folder
outside the clone) talks to a local mock of the Messages API. The recorder is
registered with `QuilloMac --install-hook` in a temporary home, and the headless
monitor prints the process table whenever it changes. The runs:

1. `claude -p`: active, waiting_input, gone;
2. an interactive session in a private tmux server: waiting_input at its
   prompt, active with a prompt, waiting_permission when the permission dialog
   shows (the delay is printed), still waiting while the approved tool runs,
   active once it has finished, waiting_input after the final answer; an API
   error ends the next turn in waiting_input; gone after /exit;
3. an interactive session killed with SIGKILL: pruned;
4. a paired phone (QuilloPeer, trusted on the monitor's terminal) that may
   answer permission questions: its "allow" runs the tool with no key pressed
   (the time from the answer to the tool is printed), and a Yes in the
   terminal closes the phone's question as answered elsewhere.

Every event the recorder wrote must name Claude Code's own pid.

Exit status 77 (skipped) only when the npm registry cannot be reached for the
first download.
"""

import argparse
import json
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

PINNED_VERSION = "2.1.197"
PACKAGE = "@anthropic-ai/claude-code"
SKIPPED = 77
WAIT = 90.0  # seconds for anything to happen; generous for a loaded machine
API_KEY = "sk-ant-api03-quillo-end-to-end-test-0123456789abcdef"
HERE = Path(__file__).resolve().parent


class Failure(Exception):
    pass


def log(text):
    print(f"[claude-e2e] {text}", flush=True)


# --- Claude Code from the npm registry, cached ------------------------------

def cache_folder():
    base = os.environ.get("XDG_CACHE_HOME") or str(Path.home() / ".cache")
    return Path(base) / "quillo-tests" / f"claude-code-{PINNED_VERSION}"


def installed_program(folder):
    """The native program of an installed package, or None."""
    modules = folder / "node_modules" / "@anthropic-ai"
    try:
        version = json.loads((modules / "claude-code" / "package.json").read_text())["version"]
    except (OSError, ValueError, KeyError):
        return None
    if version != PINNED_VERSION:
        return None
    # The package's program is the native binary once its install step ran (or
    # the registry shipped it so); the platform package always holds it.
    for candidate in (modules / "claude-code" / "bin" / "claude.exe",
                      modules / "claude-code-linux-x64" / "claude"):
        try:
            with open(candidate, "rb") as f:
                if f.read(4) == b"\x7fELF" and os.access(candidate, os.X_OK):
                    return candidate
        except OSError:
            pass
    return None


def ensure_claude_code():
    folder = cache_folder()
    program = installed_program(folder)
    if program:
        log(f"Claude Code {PINNED_VERSION} from {folder}")
        return folder, program
    npm = shutil.which("npm")
    if not npm:
        raise Failure("npm is missing (scripts/install-deps installs it)")
    ping = subprocess.run([npm, "ping", "--fetch-retries=1", "--fetch-timeout=20000"],
                          capture_output=True, text=True, timeout=120)
    if ping.returncode != 0:
        print(f"SKIPPED: the npm registry cannot be reached, so Claude Code {PINNED_VERSION} "
              f"cannot be installed: {(ping.stderr or ping.stdout).strip()[:300]}", flush=True)
        sys.exit(SKIPPED)
    folder.parent.mkdir(parents=True, exist_ok=True)
    # Installed beside the cache folder and renamed into place, so that an
    # interrupted download is never taken for a finished one.
    partial = Path(tempfile.mkdtemp(prefix=folder.name + ".partial-", dir=folder.parent))
    log(f"installing {PACKAGE}@{PINNED_VERSION} into {folder}")
    result = subprocess.run([npm, "install", "--prefix", str(partial), "--no-audit", "--no-fund",
                             "--loglevel=error", f"{PACKAGE}@{PINNED_VERSION}"],
                            capture_output=True, text=True, timeout=900)
    if result.returncode != 0 or not installed_program(partial):
        shutil.rmtree(partial, ignore_errors=True)
        raise Failure(f"npm install failed: {result.stderr.strip()[-1000:]}")
    if installed_program(folder):
        shutil.rmtree(partial, ignore_errors=True)  # another run was faster
    else:
        shutil.rmtree(folder, ignore_errors=True)  # an unusable leftover
        os.rename(partial, folder)
    program = installed_program(folder)
    if not program:
        raise Failure(f"no Claude Code program in {folder}")
    return folder, program


# --- the monitor's output -----------------------------------------------------

LINE = re.compile(r"^\[quillo\] \d+ sessions?(?:: (.*))?$")
ENTRY = re.compile(r"^(.*) \(([^()]*)\) (\w+)(.*)$")
PID = re.compile(r", pid (\d+)$")


def parse_table(line):
    """{session id: (state, pid)} of a table line, or None for other lines."""
    match = LINE.match(line)
    if not match:
        return None
    table = {}
    if match.group(1):
        for entry in match.group(1).split("; "):
            parts = ENTRY.match(entry)
            if not parts:
                raise Failure(f"unreadable table entry {entry!r} in {line!r}")
            pid = PID.search(parts.group(4))
            table[parts.group(2)] = (parts.group(3), int(pid.group(1)) if pid else None)
    return table


class Monitor:
    """The headless monitor, with every table it printed and when."""

    def __init__(self, binary, env, stdin=None):
        self.process = subprocess.Popen([binary, "--headless"], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True, bufsize=1,
                                        stdin=stdin)
        self.tables = []  # (time, table, line)
        self.other = []
        self.condition = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            line = raw.rstrip("\n")
            now = time.monotonic()
            # The pairing question ends without a line feed (the answer typed
            # on the terminal ends its line): what is printed next follows it.
            asked = line.find("[y/N] ")
            if asked >= 0:
                with self.condition:
                    self.other.append(line[:asked + 5])
                line = line[asked + 6:]
            table = parse_table(line)
            with self.condition:
                if table is None:
                    self.other.append(line)
                else:
                    self.tables.append((now, table, line))
                self.condition.notify_all()

    def mark(self):
        with self.condition:
            return len(self.tables)

    def pairing_port(self):
        """The port of the pairing address the monitor printed."""
        deadline = time.monotonic() + WAIT
        with self.condition:
            while True:
                for line in self.other:
                    found = re.search(r"quillo://pair\?\S*?port=(\d+)", line)
                    if found:
                        return int(found.group(1))
                if time.monotonic() > deadline:
                    raise Failure("the monitor printed no pairing address:\n" + "\n".join(self.other))
                self.condition.wait(0.5)

    def wait(self, what, predicate, start=0, timeout=WAIT):
        """The first (index, time, table) from `start` on that satisfies `predicate`."""
        deadline = time.monotonic() + timeout
        with self.condition:
            index = start
            while True:
                while index < len(self.tables):
                    stamp, table, _ = self.tables[index]
                    if predicate(table):
                        return index, stamp, table
                    index += 1
                left = deadline - time.monotonic()
                if left <= 0 or self.process.poll() is not None:
                    shown = "\n  ".join(line for _, _, line in self.tables[-8:])
                    raise Failure(f"monitor never showed {what}; last tables:\n  {shown}")
                self.condition.wait(min(left, 0.5))

    def states_of(self, session, start, end=None):
        """The session's state in each table from start to end, repeats collapsed."""
        with self.condition:
            tables = self.tables[start:end]
        states = []
        for _, table, _ in tables:
            state = table[session][0] if session in table else "gone"
            if not states or states[-1] != state:
                states.append(state)
        return states

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(20)
            except subprocess.TimeoutExpired:
                self.process.kill()


def new_session_with_pid(pid):
    def predicate(table):
        return any(p == pid for _, p in table.values())
    return predicate


def session_of(table, pid):
    for session, (_, p) in table.items():
        if p == pid:
            return session
    raise Failure(f"no session with pid {pid}")


def state_is(session, state):
    return lambda table: table.get(session, ("gone", None))[0] == state


# --- the recorded events ------------------------------------------------------

def recorded_events(debug_log, session):
    """(event name, claude_pid) of each line the recorder wrote for `session`;
    a notification's name carries its type ("Notification:idle_prompt")."""
    events = []
    try:
        text = debug_log.read_text()
    except OSError:
        return events
    for line in text.splitlines():
        envelope = json.loads(line)
        raw = envelope.get("raw") or {}
        if isinstance(raw, dict) and raw.get("session_id") == session:
            name = raw.get("hook_event_name")
            if name == "Notification":
                name += f":{raw.get('notification_type')}"
            events.append((name, envelope.get("claude_pid")))
    return events


def check_pids(debug_log, session, pid, expected_events):
    events = recorded_events(debug_log, session)
    names = [name for name, _ in events]
    wrong = [(name, p) for name, p in events if p != pid]
    if wrong:
        raise Failure(f"events of {session} name another pid than Claude Code's {pid}: {wrong}")
    missing = [name for name in expected_events if name not in names]
    if missing:
        raise Failure(f"events {missing} of {session} were never recorded; recorded: {names}")
    log(f"  {len(events)} events, each with Claude Code's pid {pid}: {', '.join(names)}")


# --- tmux -----------------------------------------------------------------------

class Tmux:
    def __init__(self, socket):
        self.socket = socket
        # One session lasts the whole test: the server ends with its last
        # session, and a session started while it is ending is refused.
        self.run("new-session", "-d", "-s", "keeper", "--", "sleep", "86400")

    def run(self, *args, check=True):
        return subprocess.run(["tmux", "-S", str(self.socket), "-f", "/dev/null", *args],
                              capture_output=True, text=True, check=check, timeout=30)

    def start(self, name, cwd, command):
        self.run("new-session", "-d", "-s", name, "-x", "160", "-y", "45", "-c", str(cwd),
                 "--", *command)
        return int(self.run("display-message", "-p", "-t", name, "#{pane_pid}").stdout.strip())

    def screen(self, name):
        result = self.run("capture-pane", "-p", "-t", name, check=False)
        return result.stdout if result.returncode == 0 else ""

    def history(self, name):
        """The whole pane, what scrolled off included."""
        result = self.run("capture-pane", "-p", "-S", "-", "-t", name, check=False)
        return result.stdout if result.returncode == 0 else ""

    def wait_count(self, name, text, count):
        """Waits until `text` was shown `count` times in the pane."""
        deadline = time.monotonic() + WAIT
        while self.history(name).count(text) < count:
            if time.monotonic() > deadline:
                raise Failure(f"{text!r} never showed {count} times in {name}:\n{self.screen(name)}")
            time.sleep(0.05)

    def input_line(self, name):
        """The last line holding the prompt character: the input box."""
        lines = [line for line in self.screen(name).splitlines() if line.lstrip().startswith("\u276f")]
        return lines[-1] if lines else ""

    def box_text(self, name):
        """What the input box holds: the prompt line right under a rule."""
        lines = self.screen(name).splitlines()
        for above, line in reversed(list(zip(lines, lines[1:]))):
            if line.lstrip().startswith("\u276f") and above.strip().startswith("\u2500"):
                return line.lstrip()[1:].strip()
        return ""

    def submit(self, name, text, monitor, what, predicate, start):
        """Types `text` and Enter, and waits until the monitor shows `predicate`.
        A key typed while Claude Code is still busy drawing can get lost: Enter
        is pressed again while the text still waits in the input box. Claude
        Code at times puts the last prompt back into the box after a turn whose
        permission question a hook answered; that is cleared first."""
        deadline = time.monotonic() + WAIT
        while "please run" in (leftover := self.box_text(name)):
            if time.monotonic() > deadline:
                raise Failure(f"the input box was never cleared:\n{self.screen(name)}")
            log(f"  clearing {leftover!r}, left in the input box")
            self.run("send-keys", "-t", name, *(["BSpace"] * (len(leftover) + 2)))
            time.sleep(0.2)
        self.run("send-keys", "-t", name, "-l", text)
        deadline = time.monotonic() + WAIT
        while text not in self.input_line(name):
            if time.monotonic() > deadline:
                raise Failure(f"{text!r} never reached the input box:\n{self.screen(name)}")
            time.sleep(0.05)
        while True:
            self.run("send-keys", "-t", name, "Enter")
            try:
                return monitor.wait(what, predicate, start, timeout=5)
            except Failure:
                if time.monotonic() > deadline:
                    raise
                if text not in self.input_line(name):
                    return monitor.wait(what, predicate, start, timeout=deadline - time.monotonic())

    def wait_screen(self, name, text, timeout=WAIT):
        """(last time the text was not on screen, first time it was)."""
        deadline = time.monotonic() + timeout
        before = time.monotonic()
        while time.monotonic() < deadline:
            screen = self.screen(name)
            now = time.monotonic()
            if "Settings Warning" in screen:
                raise Failure(f"Claude Code warns about its settings:\n{screen}")
            if text in screen:
                return before, now
            before = now
            time.sleep(0.01)
        raise Failure(f"{text!r} never showed in {name}:\n{self.screen(name)}")

    def kill(self):
        self.run("kill-server", check=False)


class Peer:
    """QuilloPeer as a paired phone that lets the test answer permission questions."""

    def __init__(self, binary, port, env):
        self.process = subprocess.Popen(
            [binary, "--host", "127.0.0.1", "--port", str(port), "--name", "E2E phone",
             "--trust-new-host", "--answer-permissions", "ask"],
            env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            text=True, bufsize=1)
        self.messages = []
        self.status = []
        self.condition = threading.Condition()
        threading.Thread(target=self._read, args=(self.process.stdout, True), daemon=True).start()
        threading.Thread(target=self._read, args=(self.process.stderr, False), daemon=True).start()

    def _read(self, stream, messages):
        for raw in stream:
            with self.condition:
                if messages:
                    self.messages.append(json.loads(raw))
                else:
                    self.status.append(raw.rstrip("\n"))
                self.condition.notify_all()

    def said(self, text):
        with self.condition:
            return any(text in line for line in self.status)

    def wait_message(self, what, predicate, timeout=WAIT):
        deadline = time.monotonic() + timeout
        with self.condition:
            while True:
                for message in self.messages:
                    if predicate(message):
                        return message
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise Failure(f"the phone never got {what}; it said:\n  " +
                                  "\n  ".join(self.status + [json.dumps(m) for m in self.messages]))
                self.condition.wait(0.5)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


# --- the runs -------------------------------------------------------------------

def run_print_mode(claude, env, monitor, project, debug_log, stop_gate):
    log("claude -p")
    start = monitor.mark()
    # A second Stop hook holds Claude Code until the monitor has shown the
    # finished turn; without it, SessionEnd follows Stop within milliseconds
    # and both may reach the monitor in one batch.
    stop_gate.touch()
    process = subprocess.Popen([str(claude), "-p", "say hello"], cwd=project, env=env,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        _, _, table = monitor.wait("the -p session", new_session_with_pid(process.pid), start)
        session = session_of(table, process.pid)
        # SessionStart alone shows the session waiting at its prompt; the
        # waiting_input that counts is the one after the turn has begun.
        active, _, _ = monitor.wait("the -p session active", state_is(session, "active"), start)
        index, _, _ = monitor.wait("the -p session waiting for input after its answer",
                                   state_is(session, "waiting_input"), active)
        stop_gate.unlink()
        monitor.wait("the -p session gone", state_is(session, "gone"), index)
        out, err = process.communicate(timeout=WAIT)
    finally:
        if process.poll() is None:
            process.kill()
        if stop_gate.exists():
            stop_gate.unlink()
    if process.returncode != 0 or "Hello from the mock." not in out:
        raise Failure(f"claude -p failed ({process.returncode}): {out} {err}")
    states = monitor.states_of(session, start)
    log(f"  states: {' -> '.join(states)}")
    if states[-3:] != ["active", "waiting_input", "gone"]:
        raise Failure(f"-p run showed {states}")
    check_pids(debug_log, session, process.pid, ["UserPromptSubmit", "Stop", "SessionEnd"])


def order_in_words(state_at, not_yet, seen):
    """How the monitor's state came relative to the dialog on screen, in words.

    The dialog appeared between `not_yet` (the last look without it) and `seen`
    (the first look with it); the state was read at `state_at`. The screen is
    only looked at now and then, so the state can come before the dialog was
    seen, and a plain difference would read as a negative latency.
    """
    def ms(seconds):
        return f"{abs(seconds) * 1000:.0f} ms"
    if state_at < not_yet:
        return f"the state came {ms(not_yet - state_at)} before the dialog was drawn"
    if state_at <= seen:
        return (f"the state came while the dialog was being drawn, at most {ms(state_at - not_yet)} "
                f"after it started and {ms(seen - state_at)} before it was seen whole")
    return (f"the state came after the dialog: at most {ms(state_at - not_yet)}, "
            f"at least {ms(state_at - seen)} later")


def run_interactive(claude, env, monitor, tmux, project, debug_log):
    log("interactive session with a permission dialog, an API error and /exit")
    start = monitor.mark()
    pid = tmux.start("work", project, claude_command(claude, env))
    _, _, table = monitor.wait("the interactive session", new_session_with_pid(pid), start)
    session = session_of(table, pid)
    monitor.wait("the new session waiting at its prompt", state_is(session, "waiting_input"), start)
    tmux.wait_screen("work", "? for shortcuts")

    marker = project / "approved-tool-ran"
    turn = monitor.mark()
    tmux.submit("work", f"please run QUILLO_TOOL:{marker}", monitor,
                "the session active after the prompt", state_is(session, "active"), turn)
    not_yet, seen = tmux.wait_screen("work", "Do you want to proceed?")
    index, permission_at, _ = monitor.wait("waiting_permission", state_is(session, "waiting_permission"),
                                           turn)
    # The dialog appeared between the last look without it and the first with
    # it; the monitor's line is timed when this test read it.
    log("  permission dialog -> waiting_permission: " + order_in_words(permission_at, not_yet, seen))
    if marker.exists() or "Do you want to proceed?" not in tmux.screen("work"):
        raise Failure("waiting_permission came only after the dialog was answered")
    # Claude Code also notifies about the dialog, but only 6 s later; the state
    # must not have waited for that.
    if any(name == "Notification:permission_prompt"
           for name, _ in recorded_events(debug_log, session)):
        raise Failure("waiting_permission came only with the late permission_prompt notification")

    tmux.run("send-keys", "-t", "work", "Enter")  # "1. Yes" is selected
    after, _, _ = monitor.wait("active once the approved tool finished",
                               state_is(session, "active"), index)
    if not marker.exists():
        raise Failure("active was shown before the approved tool had run")
    monitor.wait("waiting_input after the final answer", state_is(session, "waiting_input"), after)
    tmux.wait_screen("work", "The command ran. Done.")
    states = monitor.states_of(session, turn)
    log(f"  states: {' -> '.join(states)}")
    if states != ["active", "waiting_permission", "active", "waiting_input"]:
        raise Failure(f"the permission turn showed {states}")

    turn = monitor.mark()
    after, _, _ = tmux.submit("work", "now QUILLO_ERROR please", monitor,
                              "active with the failing prompt", state_is(session, "active"), turn)
    monitor.wait("waiting_input after the API error", state_is(session, "waiting_input"), after)
    tmux.wait_screen("work", "API Error: 400")
    log(f"  API error: {' -> '.join(monitor.states_of(session, turn))}")

    turn = monitor.mark()
    tmux.submit("work", "/exit", monitor, "the session gone after /exit", state_is(session, "gone"),
                turn)
    check_pids(debug_log, session, pid,
               ["SessionStart", "UserPromptSubmit", "PreToolUse", "PermissionRequest",
                "PostToolUse", "Stop", "StopFailure", "SessionEnd"])


def run_answered_from_phone(claude, env, monitor, tmux, project, peer, allow_rounds=3):
    log("permission questions answered from a paired phone, then in the terminal first")
    start = monitor.mark()
    pid = tmux.start("phone", project, claude_command(claude, env))
    _, _, table = monitor.wait("the phone's session", new_session_with_pid(pid), start)
    session = session_of(table, pid)
    monitor.wait("the phone's session at its prompt", state_is(session, "waiting_input"), start)
    tmux.wait_screen("phone", "? for shortcuts")

    def ask(name):
        marker = project / name
        turn = monitor.mark()
        tmux.submit("phone", f"please run QUILLO_TOOL:{marker}", monitor,
                    "the session active after the prompt", state_is(session, "active"), turn)
        try:
            request = peer.wait_message(
                f"the question about {name}",
                lambda m: m["type"] == "permission_request" and name in m["summary"])
        except Failure as failure:
            raise Failure(f"{failure}\n--- the pane:\n{tmux.history('phone')[-4000:]}")
        if request["process_id"] != session or not request["summary"].startswith("Bash: "):
            raise Failure(f"the phone was asked {request}")
        return marker, request["request_id"]

    def resolved(request_id):
        return peer.wait_message(
            f"the close of question {request_id}",
            lambda m: m["type"] == "permission_resolved" and m["request_id"] == request_id)

    latencies = []
    for round in range(allow_rounds):
        marker, request_id = ask(f"phone-allowed-{round}")
        tmux.wait_screen("phone", "Do you want to proceed?")
        answered = time.time()
        peer.send(f"allow {request_id}")
        deadline = time.monotonic() + WAIT
        while not marker.exists():
            if time.monotonic() > deadline:
                raise Failure(f"the phone's allow never ran the tool:\n{tmux.screen('phone')}")
            time.sleep(0.01)
        # The tool is "sleep 1 && touch MARKER": it started a second before
        # the file's time.
        latencies.append(marker.stat().st_mtime - 1.0 - answered)
        if resolved(request_id)["outcome"] != "allowed":
            raise Failure(f"question {request_id} did not close as allowed")
        # Each round's answer, not the last round's still on screen, ends it.
        tmux.wait_count("phone", "The command ran. Done.", round + 1)
        monitor.wait("waiting_input after the allowed tool", state_is(session, "waiting_input"),
                     monitor.mark() - 1)
    latencies.sort()
    log(f"  allow from the phone to the tool starting: p50 {latencies[len(latencies) // 2] * 1000:.0f} ms "
        f"over {len(latencies)} rounds (goal 100 ms)")

    # Answered Yes in the terminal first: the phone hears that it is closed.
    marker, request_id = ask("terminal-first")
    tmux.wait_screen("phone", "Do you want to proceed?")
    time.sleep(1.5)  # a key pressed at once is ignored by some versions
    tmux.run("send-keys", "-t", "phone", "Enter")
    outcome = resolved(request_id)["outcome"]
    if outcome != "answered_elsewhere" or not marker.exists():
        raise Failure(f"Yes in the terminal closed the question as {outcome}")
    peer.send(f"allow {request_id}")  # too late: closed again, and nothing else happens
    log(f"  Yes in the terminal: the phone was told {outcome}")
    tmux.run("send-keys", "-t", "phone", "/exit", "Enter")


def run_killed(claude, env, monitor, tmux, project, debug_log):
    log("interactive session killed with SIGKILL")
    start = monitor.mark()
    pid = tmux.start("doomed", project, claude_command(claude, env))
    _, _, table = monitor.wait("the second session", new_session_with_pid(pid), start)
    session = session_of(table, pid)
    monitor.wait("the second session at its prompt", state_is(session, "waiting_input"), start)
    killed = monitor.mark()
    os.kill(pid, signal.SIGKILL)
    monitor.wait("the killed session pruned", state_is(session, "gone"), killed)
    check_pids(debug_log, session, pid, ["SessionStart"])


def claude_command(claude, env):
    # tmux starts the command with its server's environment; `env -i` gives it
    # exactly ours and then becomes Claude Code, so the pane's pid is its pid.
    return ["env", "-i", *(f"{k}={v}" for k, v in env.items()), str(claude),
            "--permission-mode", "default"]


def write_claude_state(home, projects):
    """What a user who has used Claude Code before has: no onboarding, the API
    key accepted, the project folders trusted."""
    state = {
        "hasCompletedOnboarding": True,
        "customApiKeyResponses": {"approved": [API_KEY[-20:]], "rejected": []},
        "projects": {str(p): {"hasTrustDialogAccepted": True} for p in projects},
    }
    (home / ".claude.json").write_text(json.dumps(state))


def add_stop_gate(settings, gate):
    """Another tool's Stop hook next to ours, which waits while `gate` exists."""
    root = json.loads(settings.read_text())
    wait = (f"if [ -e '{gate}' ]; then i=0; while [ -e '{gate}' ] && [ $i -lt 1200 ]; "
            f"do sleep 0.05; i=$((i+1)); done; fi; exit 0")
    root["hooks"]["Stop"].insert(0, {"matcher": "", "hooks": [{"type": "command", "command": wait}]})
    settings.write_text(json.dumps(root, indent=2))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--monitor", required=True, help="the QuilloMac program")
    args = parser.parse_args()

    package_folder, claude = ensure_claude_code()
    bin_folder = package_folder / "node_modules/.bin"  # where npm links `claude`

    root = Path(tempfile.mkdtemp(prefix="quillo-claude-e2e-")).resolve()
    home = root / "home"
    projects = [root / name for name in ("quick", "work", "doomed", "phone")]
    for folder in [home, *projects]:
        folder.mkdir(parents=True)
    (home / "run").mkdir(mode=0o700)
    write_claude_state(home, projects)
    debug_log = home / ".local/share/quillo/hook.debug.log"

    base_env = {
        "HOME": str(home),
        "PATH": f"{bin_folder}:{os.environ.get('PATH', '/usr/bin:/bin')}",
        "LANG": "C.UTF-8",
        "TERM": "xterm-256color",
        "XDG_DATA_HOME": str(home / ".local/share"),
        "XDG_CONFIG_HOME": str(home / ".config"),
        "XDG_STATE_HOME": str(home / ".local/state"),
        "XDG_CACHE_HOME": str(home / ".cache"),
        "XDG_RUNTIME_DIR": str(home / "run"),
    }
    # A user who let paired phones answer permission questions.
    config = home / ".config/quillo"
    config.mkdir(parents=True, mode=0o700)
    (config / "QuilloMac.conf").write_text("[General]\nquillo.phoneAnswersPermissions=true\n")
    (config / "QuilloMac.conf").chmod(0o600)
    mock = monitor = tmux = peer = None
    try:
        mock = subprocess.Popen([sys.executable, str(HERE / "mock_messages_api.py"), "--delay", "1.5"],
                                stdout=subprocess.PIPE, text=True)
        port = int(mock.stdout.readline())  # printed once it listens
        threading.Thread(target=lambda: [None for _ in mock.stdout], daemon=True).start()

        claude_env = dict(base_env, **{
            "ANTHROPIC_BASE_URL": f"http://127.0.0.1:{port}",
            "ANTHROPIC_API_KEY": API_KEY,
            "DISABLE_TELEMETRY": "1",
            "CLAUDE_CODE_DISABLE_NONESSENTIAL_TRAFFIC": "1",
            "DISABLE_AUTOUPDATER": "1",
            "DISABLE_ERROR_REPORTING": "1",
            "QUILLO_DEBUG": "1",  # the recorder keeps a copy of every line
        })

        # Its lines are compared in Chinese, the source language.
        install = subprocess.run([args.monitor, "--install-hook"],
                                 env=dict(base_env, LANG="zh_CN.UTF-8", LC_ALL="", LANGUAGE=""),
                                 capture_output=True, text=True, timeout=120)
        print(install.stdout, end="", flush=True)
        expected = ("[quillo] 订阅事件: SessionStart, UserPromptSubmit, PreToolUse, Stop, "
                    "Notification, SessionEnd, PermissionRequest, PostToolUse, "
                    "PostToolUseFailure, StopFailure\n"
                    f"[quillo] Claude Code 版本: {PINNED_VERSION}\n")
        if install.returncode != 0 or expected not in install.stdout:
            raise Failure(f"--install-hook did not register the extra events:\n"
                          f"{install.stdout}{install.stderr}")
        stop_gate = root / "stop-gate"
        add_stop_gate(home / ".claude/settings.json", stop_gate)

        # The monitor's terminal, where it asks whether to trust a new phone.
        terminal, monitor_tty = pty.openpty()
        monitor = Monitor(args.monitor, dict(base_env, QUILLO_TRANSPORT_PORT="0",
                                             QUILLO_PRUNE_INTERVAL_MS="500"), stdin=monitor_tty)
        os.close(monitor_tty)
        tmux = Tmux(root / "tmux.sock")

        run_print_mode(claude, claude_env, monitor, projects[0], debug_log, stop_gate)
        run_interactive(claude, claude_env, monitor, tmux, projects[1], debug_log)
        run_killed(claude, claude_env, monitor, tmux, projects[2], debug_log)

        peer = Peer(Path(args.monitor).parent / "QuilloPeer", monitor.pairing_port(), base_env)
        deadline = time.monotonic() + WAIT
        while not peer.said("connected to"):
            if time.monotonic() > deadline or peer.process.poll() is not None:
                raise Failure("the phone never got in:\n  " + "\n  ".join(peer.status))
            os.write(terminal, b"y\n")  # the monitor asks whether to trust it
            time.sleep(0.5)
        run_answered_from_phone(claude, claude_env, monitor, tmux, projects[3], peer)
        log("all runs passed")
        return 0
    except Failure as failure:
        print(f"FAILED: {failure}", flush=True)
        events = home / ".local/share/quillo/events.jsonl"
        print(f"--- events file: {events.stat().st_size if events.exists() else 'none'} bytes; "
              f"last recorded: {debug_log.read_text()[-600:] if debug_log.exists() else ''}",
              flush=True)
        print("--- monitor said:\n" + "\n".join(monitor.other[-15:]) if monitor else "", flush=True)
        if monitor and monitor.process.poll() is not None:
            print(f"--- the monitor ended ({monitor.process.returncode}):\n" +
                  "\n".join(monitor.other[-40:]), flush=True)
        for name in ("work", "doomed", "phone"):
            screen = tmux.screen(name) if tmux else ""
            if screen.strip():
                print(f"--- screen of {name}:\n{screen.rstrip()}", flush=True)
        return 1
    finally:
        if peer:
            peer.stop()
        if tmux:
            tmux.kill()
        if monitor:
            monitor.stop()
        if mock:
            mock.kill()
            mock.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
