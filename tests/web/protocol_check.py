#!/usr/bin/env python3
"""The page protocol, both sides read as text: every call the game makes on
the page (Module.page.NAME in platforms/web/PageProtocol.cpp) is a function
of the page object in web/protocol.js and each of its functions is called;
every import is declared in PageProtocol.h; every game function the page
calls is exported, and every export is called; what the page hands the
module and takes from it is in the link's lists; and no other file crosses
between the game and the page.

Usage: protocol_check.py SOURCE-ROOT        checks the sources
       protocol_check.py SOURCE-ROOT --planted   checks that planted faults fail
"""
import pathlib
import re
import sys

CROSSING_CPP = re.compile(r"\b(EM_JS|EM_ASYNC_JS|EM_ASM\w*|EMSCRIPTEN_KEEPALIVE)\b|Module\.")
CROSSING_JS = re.compile(r"grulk_web\.js|Module\.page|\._grulk\w*\(|callMain")


def read_sources(root):
    root = pathlib.Path(root)
    sources = {
        "header": (root / "platforms/web/PageProtocol.h").read_text(),
        "imports": (root / "platforms/web/PageProtocol.cpp").read_text(),
        "page": (root / "web/protocol.js").read_text(),
        "cmake": (root / "CMakeLists.txt").read_text(),
        "others": {},
    }
    for folder, pattern in (("platforms/web", "*.[ch]*"), ("programs/web", "*.[ch]*"), ("web", "*.js")):
        for path in sorted((root / folder).glob(pattern)):
            if path.name not in ("PageProtocol.h", "PageProtocol.cpp", "protocol.js"):
                sources["others"][f"{folder}/{path.name}"] = path.read_text()
    return sources


def link_list(cmake, setting):
    match = re.search(r"-s" + setting + r"=\[?([^\]\"]*)", cmake)
    return set(filter(None, (name.strip() for name in match.group(1).split(",")))) if match else set()


def page_functions(page_js):
    """The names of the page object's functions (its keys, two spaces in)."""
    body = re.search(r"^const page = \{\n(.*?)^\};", page_js, re.M | re.S)
    if not body:
        return None
    return set(re.findall(r"^  (\w+)\s*(?:[:(,]|$)", body.group(1), re.M))


def problems(sources):
    found = []
    imports_cpp, header, page_js, cmake = (sources[key] for key in ("imports", "header", "page", "cmake"))
    defined = set(re.findall(r"EM(?:_ASYNC)?_JS\(\s*[^,]+,\s*(\w+)\s*,", imports_cpp))
    declared_block = header.split('extern "C" {', 1)[-1].split("\n}", 1)[0]
    declared = set(re.findall(r"^[\w\s\*]*?\b(\w+)\([^;]*\)[^;]*;", declared_block, re.M))
    exports = set(re.findall(r"EMSCRIPTEN_KEEPALIVE\s+[\w\s\*]*?\b(\w+)\(", imports_cpp))
    for name in sorted(defined - declared):
        found.append(f"the import {name} is defined in PageProtocol.cpp but not listed in PageProtocol.h")
    for name in sorted(declared - defined - exports):
        found.append(f"{name} is listed in PageProtocol.h but neither defined as an import nor exported")

    called = set(re.findall(r"Module\.page\.(\w+)", imports_cpp))
    hooks = page_functions(page_js)
    if hooks is None:
        return found + ["web/protocol.js has no page object (const page = { ... };)"]
    for name in sorted(called - hooks):
        found.append(f"the game calls Module.page.{name}, which web/protocol.js's page object lacks")
    for name in sorted(hooks - called):
        found.append(f"web/protocol.js's page object has {name}, which the game never calls")

    exported_by_link = {name.lstrip("_") for name in link_list(cmake, "EXPORTED_FUNCTIONS")}
    page_calls = set(re.findall(r"\bmodule\._(\w+)\(", page_js))
    for name in sorted(page_calls - exports - exported_by_link):
        found.append(f"web/protocol.js calls the game's _{name}, which the game does not export")
    for name in sorted(exports - page_calls):
        found.append(f"the game exports {name}, which web/protocol.js never calls")

    runtime = link_list(cmake, "EXPORTED_RUNTIME_METHODS")
    for name in sorted(set(re.findall(r"\bmodule\.([A-Za-z]\w*)", page_js)) - runtime):
        found.append(f"web/protocol.js uses the module's {name}, which EXPORTED_RUNTIME_METHODS lacks")
    runtime_in_imports = set(re.findall(r"\b(UTF8ToString|stringToUTF8|lengthBytesUTF8|setValue)\(", imports_cpp))
    for name in sorted(runtime_in_imports - runtime):
        found.append(f"PageProtocol.cpp uses {name}, which EXPORTED_RUNTIME_METHODS lacks")
    handed = re.search(r"createGrulk\(\{(.*?)\}\)\)", page_js, re.S)
    incoming = link_list(cmake, "INCOMING_MODULE_JS_API")
    for name in sorted(set(re.findall(r"^\s{4}(\w+)\s*[:,]", handed.group(1) if handed else "", re.M)) - incoming):
        found.append(f"web/protocol.js hands the module {name}, which INCOMING_MODULE_JS_API lacks")

    for path, text in sources["others"].items():
        crossing = (CROSSING_JS if path.endswith(".js") else CROSSING_CPP).search(text)
        if crossing:
            found.append(f"{path} crosses between the game and the page ({crossing.group(0)}): "
                         "that belongs in the protocol's files")
    return found


def planted(sources):
    """Each fault, applied to a copy of the sources, must be found."""
    def change(key, old, new):
        copy = dict(sources, others=dict(sources["others"]))
        if old not in copy[key]:
            raise SystemExit(f"planted fault: {old!r} is not in {key}: the check's self-test is out of date")
        copy[key] = copy[key].replace(old, new, 1)
        return copy

    def elsewhere(path, text):
        return dict(sources, others=dict(sources["others"], **{path: text}))

    faults = {
        "a hook renamed on the page": change("page", "  bell,", "  ring: bell,"),
        "a call to a hook the page lacks": change("imports", "Module.page.bell()", "Module.page.ring()"),
        "an import not listed": change("header", "void jsBell();", ""),
        "an export the page calls renamed": change("imports", "grulkKeptGames(", "grulkKeptGame("),
        "a runtime method not exported": change("cmake", "callMain,", ""),
        "the memory's view not exported": change("cmake", ",HEAPU8", ""),
        "an incoming setting not allowed": change("cmake", "noInitialRun,", ""),
        "an import outside the protocol": elsewhere("programs/web/main.cpp", "EM_JS(void, jsBeep, (), {});"),
        "the page calling the game from another module": elsewhere("web/scores.js", "Module.page.bell();"),
    }
    missed = [name for name, faulty in faults.items() if not problems(faulty)]
    for name in missed:
        print(f"planted fault not found: {name}")
    return 1 if missed else 0


def main():
    sources = read_sources(sys.argv[1])
    if sys.argv[2:] == ["--planted"]:
        return planted(sources)
    found = problems(sources)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
