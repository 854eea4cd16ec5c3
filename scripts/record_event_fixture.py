#!/usr/bin/env python3
"""Records web/tests/fixtures/events/stream.json: one event of every kind the engine and the
shell send (the first of each kind and of each notice kind; the last
session and track list, their long lists cut to their first items), from a lap of the GT7 demo
(`varnell-devtools engine --demo gt7`) and a scripted shell run (`varnell-devtools shell`).

    scripts/record_event_fixture.py build/test/tools/varnell-devtools
"""
import json
import pathlib
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "web/tests/fixtures/events/stream.json"
ENGINE = ["engine", "--demo", "gt7", "--laps", "1", "--frame-every", "600"]
SHELL_SCRIPT = [
    {"window": "main", "subscribe": True},
    {"window": "pane", "subscribe": True},
    {"host": "engineer", "d": {"id": "fuel.low", "tier": "important", "clips": ["a", "b"], "note": "2 laps"}},
    {"host": "notice", "d": {"kind": "error", "key": "error.gameOpen", "detail": "port busy"}},
    {"window": "pane", "request": "save_app_settings", "params": {"json": "{}", "origin": "abcdefgh"}},
    {"window": "main", "flush": "ok"},
    {"at_ms": 1500, "window": "main", "close": True},
]
SHELL = ["shell", "--start-demo", "gt7", "--max-ms", "4000"]


# Kinds whose later events say more (a session with its lap, the learned track): the last one
# is kept, its long lists cut to a few items so that the fixture stays small.
LATEST = {"session", "tracks"}
KEEP = 4


def trimmed(event):
    d = event["d"]
    if event["t"] == "session":
        d["referenceTrace"] = d["referenceTrace"][:KEEP]
        d["track"]["points"] = d["track"]["points"][:KEEP]
    if event["t"] == "tracks":
        for track in d:
            track["points"] = track["points"][:KEEP]
    return event


def kind_of(event):
    kind = event["t"]
    d = event.get("d")
    if kind == "notice":
        kind += "." + d["kind"]
        if d["kind"] == "session":
            kind += "." + d["notice"]["kind"]
    return kind


def main():
    tool = sys.argv[1]
    engine = subprocess.run([tool, *ENGINE], check=True, capture_output=True, text=True).stdout
    with tempfile.NamedTemporaryFile("w", suffix=".script") as script:
        script.write("".join(json.dumps(step) + "\n" for step in SHELL_SCRIPT))
        script.flush()
        shell = subprocess.run([tool, *SHELL, "--script", script.name], check=True, capture_output=True, text=True).stdout
    seen = {}
    for line in engine.splitlines():
        event = json.loads(line)
        if "t" in event:
            if event["t"] in LATEST:
                seen[kind_of(event)] = event
            else:
                seen.setdefault(kind_of(event), event)
    for line in shell.splitlines():
        event = json.loads(line).get("event")
        if isinstance(event, dict) and "t" in event:
            seen.setdefault(kind_of(event), event)
    doc = {
        "recordedWith": ["varnell-devtools " + " ".join(ENGINE), "varnell-devtools " + " ".join(SHELL) + " --script (scripts/record_event_fixture.py)"],
        "events": [trimmed(seen[k]) for k in sorted(seen)],
    }
    OUT.write_text(json.dumps(doc, indent=1) + "\n")
    print(f"{OUT}: {len(doc['events'])} events: {', '.join(sorted(seen))}")


if __name__ == "__main__":
    main()
