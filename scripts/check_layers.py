#!/usr/bin/env python3
"""check_layers.py [ROOT]: the modules of ROOT include only what they link.

Every folder below ROOT/core holding a CMakeLists.txt with varnell_module(...) is a module
named by its path below core/ ("track/pack"); every folder below ROOT/app and ROOT/discord
holding one with varnell_app_module(...) is a module named by its path from ROOT
("app/lib/state", "discord/bot"). A module's sources are the .h and .cpp files of its folder
and of its subfolders that are not modules themselves. A quoted include names the module
whose folder holds the header (the longest module path it begins with: "json/value.h" is
core's json, "app/lib/state/shell.h" is app/lib/state). A core module's DEPS name core
modules; an app or discord module's DEPS name any module. Fails (exit 1), naming the file, on
an include of a module outside the including module's DEPS closure (so a core module never
includes app/ or discord/), on a DEPS entry that is no module, and on a cycle of DEPS;
otherwise prints one summary line. ROOT defaults to the checkout holding this script; a copy
of core/ itself may be given too.
"""

import pathlib
import re
import sys

MODULE_CALL = re.compile(r"\bvarnell_module\s*\(([^)]*)\)", re.S)
APP_MODULE_CALL = re.compile(r"\bvarnell_app_module\s*\(([^)]*)\)", re.S)
KEYWORDS = {"DEPS", "LIBS", "PRIVATE_LIBS"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
# The folders beside core/ whose modules are named from the root ("app/lib/state").
APP_FOLDERS = ("app", "discord")


def read_calls(folder, call_re, name_of):
    """Maps each module below `folder` to (its CMakeLists.txt, its DEPS list)."""
    modules = {}
    for lists in sorted(folder.rglob("CMakeLists.txt")):
        if lists.parent == folder:
            continue
        text = "\n".join(line.split("#", 1)[0] for line in lists.read_text().splitlines())
        call = call_re.search(text)
        if not call:
            continue
        deps, section = [], None
        for word in call.group(1).split():
            if word in KEYWORDS:
                section = word
            elif section == "DEPS":
                deps.append(word)
        modules[name_of(lists.parent)] = (lists, deps)
    return modules


def read_modules(core, root=None):
    """Maps each module name to (its CMakeLists.txt, its DEPS list): core's modules by their
    path below `core`, the app and discord modules below `root` by their path from it."""
    modules = read_calls(core, MODULE_CALL, lambda d: d.relative_to(core).as_posix())
    if root is not None:
        for name in APP_FOLDERS:
            if (root / name).is_dir():
                modules.update(read_calls(root / name, APP_MODULE_CALL,
                                          lambda d: d.relative_to(root).as_posix()))
    return modules


def is_app_module(name):
    return name.split("/", 1)[0] in APP_FOLDERS


def known_dep(name, dep, modules):
    """Whether `dep` names a module that `name` may list: a core module lists core's only."""
    return dep in modules and (is_app_module(name) or not is_app_module(dep))


def owner(path, modules):
    """The module whose folder holds `path` (relative to core/), or None."""
    parts = pathlib.PurePosixPath(path).parts[:-1]
    for n in range(len(parts), 0, -1):
        name = "/".join(parts[:n])
        if name in modules:
            return name
    return None


def find_cycle(modules):
    """One cycle of DEPS as a list of module paths (first repeated last), or None."""
    state, stack = {}, []

    def visit(name):
        state[name] = "open"
        stack.append(name)
        for dep in modules[name][1]:
            if not known_dep(name, dep, modules):
                continue
            if state.get(dep) == "open":
                return stack[stack.index(dep):] + [dep]
            if dep not in state:
                found = visit(dep)
                if found:
                    return found
        stack.pop()
        state[name] = "done"
        return None

    for name in sorted(modules):
        if name not in state:
            found = visit(name)
            if found:
                return found
    return None


def closure(name, modules, memo):
    if name not in memo:
        reach = {name}
        for dep in modules[name][1]:
            if known_dep(name, dep, modules):
                reach |= closure(dep, modules, memo)
        memo[name] = reach
    return memo[name]


def sources(root, core):
    """Each source file with its path from its own include root (core/ for core's files, the
    root for those of app/ and discord/)."""
    for source in sorted(core.rglob("*")):
        yield source, source.relative_to(core).as_posix()
    for name in APP_FOLDERS:
        if (root / name).is_dir():
            for source in sorted((root / name).rglob("*")):
                yield source, source.relative_to(root).as_posix()


def check(root, core):
    """The failures (one text each, paths relative to `root`) and the summary line."""
    modules = read_modules(core, root)
    failures = []
    for name, (lists, deps) in sorted(modules.items()):
        for dep in deps:
            if not known_dep(name, dep, modules):
                failures.append(f"{lists.relative_to(root)}: DEPS names {dep}, which is no module")
    cycle = find_cycle(modules)
    if cycle:
        files = ", ".join(str(modules[m][0].relative_to(root)) for m in cycle[:-1])
        failures.append(f"DEPS cycle {' -> '.join(cycle)} ({files})")
        return failures, None

    memo, includes = {}, 0
    for source, rel in sources(root, core):
        if source.suffix not in (".h", ".cpp") or not source.is_file():
            continue
        including = owner(rel, modules)
        if including is None:
            continue
        allowed = closure(including, modules, memo)
        for header in INCLUDE.findall(source.read_text(errors="replace")):
            target = owner(header, modules)
            if target is None:
                continue
            includes += 1
            if target not in allowed:
                failures.append(f"{source.relative_to(root)}: includes \"{header}\" of module "
                                f"{target}, outside the DEPS of {including}")
    summary = (f"check_layers: {len(modules)} modules, {includes} includes, each within its "
               "module's DEPS; no cycle")
    return failures, summary


def main(argv):
    root = pathlib.Path(argv[1]) if len(argv) > 1 else pathlib.Path(__file__).resolve().parent.parent
    core = root / "core"
    if not core.is_dir() and (root / "CMakeLists.txt").is_file():
        # A copy of core/ itself given as ROOT.
        root, core = root.parent, root
    if not core.is_dir():
        print(f"check_layers: no core/ folder in {root}", file=sys.stderr)
        return 2
    failures, summary = check(root, core)
    if failures:
        for failure in failures:
            print(failure, file=sys.stderr)
        return 1
    print(summary)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
