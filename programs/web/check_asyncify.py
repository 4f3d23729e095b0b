#!/usr/bin/env python3
"""The link of the browser program, checked against its never-wait list.

Run as the link's launcher: check_asyncify.py GLOBS -- LINK-COMMAND...
Before the real link it links the same objects once more, with names kept
and ASYNCIFY's report on, and fails with a plain message when
- a glob of GLOBS matches no function (the list says something of nothing), or
- a function the list exempts calls, directly or through an exception
  wrapper (invoke_*), a function that can wait for the page: one that calls
  a waiting import, or an indirect call, or another such function, without
  being exempted itself. Such a wait would stop the page with "unreachable".
An indirect call under an exempted function is the list's own claim (the
session's hooks only compute) and is not checked.
"""
import os
import re
import subprocess
import sys
import tempfile

ESCAPE = re.compile(r"\\([0-9a-f]{2})")


def readable(name):
    return ESCAPE.sub(lambda m: chr(int(m.group(1), 16)), name)


def read_globs(path):
    with open(path, encoding="utf-8") as file:
        lines = [line.strip() for line in file]
    return [line for line in lines if line and not line.startswith("#")]


def glob_pattern(glob):
    return re.compile(".*".join(re.escape(part) for part in glob.split("*")) + r"\Z")


def check_link(command, folder):
    """The link command with its output in folder, names kept and the report on."""
    out = command.index("-o")
    checked = command[:out + 1] + [os.path.join(folder, os.path.basename(command[out + 1]))] + command[out + 2:]
    return checked + ["-sASYNCIFY_ADVISE", "--profiling-funcs"]


def parse_module(text):
    """Each function's direct callees (invoke_* resolved through the table),
    the functions with an indirect call, and every function's name."""
    table = {}
    for match in re.finditer(r"^ \(elem \(i32\.const (\d+)\)((?: \$\S+)*)\)", text, re.M):
        for offset, name in enumerate(re.findall(r"\$([^\s()]+)", match.group(2))):
            table[int(match.group(1)) + offset] = readable(name)
    calls, indirect, names = {}, set(), set()
    current = None
    lines = text.splitlines()
    for index, line in enumerate(lines):
        if line.startswith(" (import ") and "(func $" in line:
            names.add(readable(re.search(r"\(func \$(\S+)", line).group(1)))
            continue
        if line.startswith(" (func $"):
            current = readable(re.match(r" \(func \$(\S+)", line).group(1))
            names.add(current)
            calls[current] = set()
            continue
        if current is None:
            continue
        if "call_indirect" in line:
            indirect.add(current)
            continue
        call = re.search(r"\(call \$([^\s()]+)", line)
        if not call:
            continue
        callee = readable(call.group(1))
        wrapper = re.match(r"(?:legalimport\$)?invoke_", callee)
        target = re.match(r"\s*\(i32\.const (\d+)\)", lines[index + 1]) if wrapper else None
        calls[current].add(table.get(int(target.group(1)), callee) if target else callee)
    return calls, indirect, names


def waiting_imports(report):
    found = re.findall(r"^\[asyncify\] (\S+) is an import that can change the state$", report, re.M)
    return {readable(name) for name in found if not re.match(r"(?:legalimport\$)?invoke_", name)}


def problems(globs, report, module_text):
    found = []
    for glob in dict.fromkeys(re.findall(r"non-matching pattern: (.*) \(", report)):
        found.append(f"the never-wait glob {glob} matches no function: remove it")
    calls, indirect, names = parse_module(module_text)
    patterns = [glob_pattern(glob) for glob in globs]
    exempt = {name for name in names if any(pattern.match(name) for pattern in patterns)}
    can_wait = waiting_imports(report) | (indirect - exempt)
    grew = True
    while grew:
        grew = False
        for caller, callees in calls.items():
            if caller not in exempt and caller not in can_wait and callees & can_wait:
                can_wait.add(caller)
                grew = True
    for caller in sorted(exempt):
        for callee in sorted(calls.get(caller, set()) & can_wait):
            found.append(f"{caller} is on the never-wait list but calls {callee}, which can wait for the page")
    return found


def main():
    separator = sys.argv.index("--")
    globs = read_globs(sys.argv[1])
    command = sys.argv[separator + 1:]
    with tempfile.TemporaryDirectory() as folder:
        link = subprocess.run(check_link(command, folder), capture_output=True, text=True)
        report = link.stdout + link.stderr
        if link.returncode != 0:
            sys.stderr.write(report)
            return link.returncode
        wasm = [name for name in os.listdir(folder) if name.endswith(".wasm")][0]
        text = subprocess.run(["wasm-dis", os.path.join(folder, wasm)], capture_output=True, text=True,
                              check=True).stdout
    found = problems(globs, report, text)
    if found:
        sys.stderr.write("The never-wait list (" + sys.argv[1] + ") does not fit the program:\n")
        sys.stderr.writelines("  " + line + "\n" for line in found)
        return 1
    return subprocess.run(command).returncode


if __name__ == "__main__":
    sys.exit(main())
