#!/usr/bin/env python3
"""The never-wait list's check (programs/web/check_asyncify.py) on a small
module: a glob that matches nothing and a listed function that reaches a
wait (directly, or through an exception wrapper) are found; a listed
function's indirect call, and an unlisted function that waits, are not.
Usage: check_asyncify_test.py SOURCE-ROOT"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(sys.argv[1]) / "programs/web"))
import check_asyncify  # noqa: E402

MODULE = """\
 (import "env" "__asyncjs__jsWaitKey" (func $jsWaitKey (param f64) (result i32)))
 (import "env" "invoke_vi" (func $invoke_vi (param i32 i32)))
 (elem (i32.const 1) $grulk::readKey\\28\\29 $grulk::draw\\28\\29)
 (func $grulk::readKey\\28\\29
  (drop
   (call $jsWaitKey
    (f64.const 0)
   )
  )
 )
 (func $grulk::draw\\28\\29
  (call $grulk::put\\28\\29)
 )
 (func $grulk::put\\28\\29
 )
 (func $grulk::prompt\\28\\29
  (call $invoke_vi
   (i32.const 1)
   (i32.const 0)
  )
 )
 (func $grulk::askYesNo\\28\\29
  (call $grulk::readKey\\28\\29)
 )
 (func $grulk::runHooks\\28\\29
  (call_indirect (type $0)
   (i32.const 0)
  )
 )
 (func $grulk::turn\\28\\29
  (call $grulk::runHooks\\28\\29)
  (call $grulk::askYesNo\\28\\29)
 )
"""
REPORT = """\
[asyncify] jsWaitKey is an import that can change the state
[asyncify] invoke_vi is an import that can change the state
warning: Asyncify removelist contained a non-matching pattern: grulk::gone* (grulk::gone*)
warning: Asyncify removelist contained a non-matching pattern: grulk::gone* (grulk::gone*)
"""

CASES = [
    # globs, the problems expected (by a word of each)
    (["grulk::draw*", "grulk::put*", "grulk::runHooks*"], []),
    (["grulk::draw*", "grulk::gone*"], ["grulk::gone* matches no function"]),
    (["grulk::prompt*"], ["grulk::prompt() is on the never-wait list but calls grulk::readKey()"]),
    (["grulk::askYesNo*"], ["grulk::askYesNo() is on the never-wait list but calls grulk::readKey()"]),
    (["grulk::readKey*"], ["grulk::readKey() is on the never-wait list but calls jsWaitKey"]),
    (["grulk::turn*"], ["grulk::turn() is on the never-wait list but calls grulk::askYesNo()",
                        "grulk::turn() is on the never-wait list but calls grulk::runHooks()"]),
]

failed = 0
for globs, expected in CASES:
    report = REPORT if "grulk::gone*" in globs else ""
    report += REPORT.split("warning:")[0] if not report else ""
    found = check_asyncify.problems(globs, report, MODULE)
    if len(found) != len(expected) or not all(any(part in line for line in found) for part in expected):
        print(f"globs {globs}: expected {expected}, found {found}")
        failed = 1
sys.exit(failed)
