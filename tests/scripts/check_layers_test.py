#!/usr/bin/env python3
"""check_layers_test.py CHECK_LAYERS_PY SOURCE_ROOT: the layer check on small trees.

Each case writes a tree of modules (a CMakeLists.txt with varnell_module(DEPS ...) below core/,
with varnell_app_module(DEPS ...) below app/ and discord/, and a few sources) into a temporary
folder, runs the check on it and compares the exit code and the file the failure names. The
last cases run it on the checkout itself, on a copy of its core/ in which a util header
reaches up into the engine (given as the root, and itself) and on a copy of the whole tree in
which the shell's state includes the composition root.
"""

import pathlib
import shutil
import subprocess
import sys
import tempfile

CHECK = pathlib.Path(sys.argv[1])
SOURCE = pathlib.Path(sys.argv[2])


def is_app(path):
    return path.split("/", 1)[0] in ("app", "discord")


def write_tree(root, modules, files):
    """Module and file paths beginning with app/ or discord/ are written from the root, the
    others below core/."""
    for path, deps in modules.items():
        folder = root / path if is_app(path) else root / "core" / path
        folder.mkdir(parents=True, exist_ok=True)
        function = "varnell_app_module" if is_app(path) else "varnell_module"
        call = f"{function}(DEPS {' '.join(deps)} LIBS Threads::Threads)" if deps else f"{function}()"
        (folder / "CMakeLists.txt").write_text(f"# {path}\n{call}\n")
    (root / "core").mkdir(exist_ok=True)
    for path, text in files.items():
        file = root / path if is_app(path) else root / "core" / path
        file.parent.mkdir(parents=True, exist_ok=True)
        file.write_text(text)


def run(root):
    done = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


# (why, modules {path: DEPS}, files {path: text}, exit code, text the output must hold)
CASES = [
    ("a clean tree: each include within the DEPS closure, a nested module, a header of no module",
     {"base": [], "mid": ["base"], "top": ["mid"], "top/part": ["top"]},
     {"base/base.h": "#pragma once\n",
      "mid/mid.h": '#pragma once\n#include "base/base.h"\n#include <vector>\n',
      "top/top.cpp": '#include "top/top.h"\n#include "base/base.h"\n#include "varnell_version.h"\n',
      "top/top.h": '#pragma once\n#include "mid/mid.h"\n',
      "top/generated/table.cpp": '#include "top/top.h"\n',
      "top/part/part.cpp": '#include "top/top.h"\n#include "base/base.h"\n'},
     0, "check_layers: 4 modules"),
    ("an include of a module outside the DEPS closure: a lower module reaching up",
     {"base": [], "mid": ["base"]},
     {"base/base.h": '#pragma once\n#include "mid/mid.h"\n', "mid/mid.h": "#pragma once\n"},
     1, 'core/base/base.h: includes "mid/mid.h" of module mid, outside the DEPS of base'),
    ("an include from a sibling that is linked by no DEPS",
     {"left": [], "right": []},
     {"left/left.cpp": '#include "right/right.h"\n', "right/right.h": "#pragma once\n"},
     1, "core/left/left.cpp"),
    ("a parent folder is not its nested module's DEPS",
     {"top": [], "top/part": []},
     {"top/part/part.cpp": '#include "top/top.h"\n', "top/top.h": "#pragma once\n"},
     1, "core/top/part/part.cpp"),
    ("a cycle of two modules",
     {"left": ["right"], "right": ["left"]},
     {"left/left.h": "#pragma once\n", "right/right.h": "#pragma once\n"},
     1, "DEPS cycle left -> right -> left"),
    ("a DEPS entry that names no module",
     {"left": ["missing"]},
     {"left/left.h": "#pragma once\n"},
     1, "core/left/CMakeLists.txt: DEPS names missing"),
    ("a clean app/ tree over core: app and discord DEPS naming app, discord and core modules",
     {"json": [], "app/lib/state": ["json", "discord/bot"], "discord/bot": ["json"],
      "app/startup": ["app/lib/state"], "app/native": [], "app/native/sender": ["json"]},
     {"json/value.h": "#pragma once\n",
      "app/lib/state/shell.h": '#pragma once\n#include "json/value.h"\n#include "discord/bot/bot.h"\n',
      "discord/bot/bot.h": '#pragma once\n#include "json/value.h"\n',
      "app/startup/setup.cpp": '#include "app/lib/state/shell.h"\n#include "json/value.h"\n',
      "app/native/sender/sender.cpp": '#include "json/value.h"\n',
      "app/main.cpp": '#include "app/startup/setup.h"\n'},
     0, "check_layers: 6 modules"),
    ("an app module including a module outside its DEPS: the shell's state reaching up into the start",
     {"json": [], "app/lib/state": ["json"], "app/startup": ["app/lib/state"]},
     {"json/value.h": "#pragma once\n",
      "app/lib/state/shell.h": '#pragma once\n#include "app/startup/setup.h"\n',
      "app/startup/setup.h": '#pragma once\n#include "app/lib/state/shell.h"\n'},
     1, 'app/lib/state/shell.h: includes "app/startup/setup.h" of module app/startup, outside the '
        "DEPS of app/lib/state"),
    ("an app module including a core module it does not list",
     {"json": [], "engine": [], "app/lib/state": ["json"]},
     {"engine/engine.h": "#pragma once\n",
      "app/lib/state/shell.cpp": '#include "json/value.h"\n#include "engine/engine.h"\n'},
     1, "app/lib/state/shell.cpp"),
    ("a folder nested in an app module is its own module, not its parent's DEPS",
     {"app/native": [], "app/native/sender": []},
     {"app/native/sender/sender.cpp": '#include "app/native/max.h"\n', "app/native/max.h": "#pragma once\n"},
     1, "app/native/sender/sender.cpp"),
    ("a core module never includes app/, whatever its DEPS say",
     {"util": ["app/lib/state"], "app/lib/state": []},
     {"util/clock.h": '#pragma once\n#include "app/lib/state/shell.h"\n',
      "app/lib/state/shell.h": "#pragma once\n"},
     1, "core/util/CMakeLists.txt: DEPS names app/lib/state, which is no module"),
    ("a cycle between an app module and a discord module",
     {"app/lib/state": ["discord/bot"], "discord/bot": ["app/lib/state"]},
     {"app/lib/state/shell.h": "#pragma once\n", "discord/bot/bot.h": "#pragma once\n"},
     1, "DEPS cycle app/lib/state -> discord/bot -> app/lib/state"),
]


def main():
    failures = 0
    for why, modules, files, code, text in CASES:
        with tempfile.TemporaryDirectory() as tmp:
            write_tree(pathlib.Path(tmp), modules, files)
            got, out, err = run(tmp)
        lines = [line for line in (out + err).splitlines() if line]
        ok = got == code and any(text in line for line in lines)
        if code == 0:
            ok = ok and len(lines) == 1
        if not ok:
            failures += 1
            print(f"FAIL {why}: exit {got} (want {code}), output {lines!r}, want {text!r}")

    got, out, err = run(SOURCE)
    if got != 0:
        failures += 1
        print(f"FAIL the checkout itself: exit {got}\n{err}")

    with tempfile.TemporaryDirectory() as tmp:
        shutil.copytree(SOURCE / "core", pathlib.Path(tmp) / "core")
        header = pathlib.Path(tmp) / "core" / "util" / "clock.h"
        header.write_text(header.read_text() + '#include "engine/events/engine_event.h"\n')
        got, out, err = run(tmp)
        if got != 1 or "core/util/clock.h" not in err:
            failures += 1
            print(f"FAIL a util header including the engine events: exit {got}\n{err}")

        got, out, err = run(pathlib.Path(tmp) / "core")
        if got != 1 or "core/util/clock.h" not in err:
            failures += 1
            print(f"FAIL the same copy of core/ given itself: exit {got}\n{err}")

    with tempfile.TemporaryDirectory() as tmp:
        for folder in ("core", "app", "discord"):
            shutil.copytree(SOURCE / folder, pathlib.Path(tmp) / folder)
        header = pathlib.Path(tmp) / "app" / "lib" / "state" / "shell.h"
        header.write_text(header.read_text() + '#include "app/startup/setup.h"\n')
        got, out, err = run(tmp)
        if got != 1 or 'app/lib/state/shell.h: includes "app/startup/setup.h"' not in err:
            failures += 1
            print(f"FAIL the shell's state including the composition root: exit {got}\n{err}")

    print(f"{len(CASES) + 4 - failures} of {len(CASES) + 4} cases pass")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
