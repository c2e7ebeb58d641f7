#!/usr/bin/env python3
"""How the runs of a batch ended, from their JSON-lines traces.

    trace_summary.py DIR [--top N] [--examples]

DIR holds one NAME.out per run (the stdout of `quilmark run --trace -`) and,
optionally, NAME.rc with its exit status.  Prints how many runs ended without
an error, with an error (and which messages, most frequent first), were
ended by Exit Script, were stopped by the timeout (the end event says so) or
ended abnormally, and how many message boxes the
scripts showed on average.  The generator is tuned with it: at least half of
the scripts should run to their end while the error paths still turn up.
"""

import argparse
import collections
import json
import os
import re
import sys

LINE_RE = re.compile(r" in line \d+$")


def summarize(folder):
    runs = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".out"):
            continue
        base = name[:-4]
        path = os.path.join(folder, name)
        rc = None
        rc_path = os.path.join(folder, base + ".rc")
        if os.path.exists(rc_path):
            with open(rc_path) as f:
                text = f.read().strip()
                rc = int(text) if text.lstrip("-").isdigit() else None
        boxes = inputs = sets = 0
        flag = None
        stopped_by = ""
        last_box = None
        error = None
        with open(path, "rb") as f:
            for raw in f:
                try:
                    e = json.loads(raw.decode("utf-8", "replace"))
                except ValueError:
                    continue
                kind = e.get("event")
                if kind == "msgbox":
                    boxes += 1
                    last_box = e.get("text", "")
                elif kind == "inputbox":
                    inputs += 1
                elif kind in ("set", "refused"):
                    sets += 1
                elif kind == "caret":
                    error = last_box       # the error box comes just before the caret
                elif kind == "end":
                    flag = e.get("flag")
                    stopped_by = e.get("stopped", "")
        if error is not None:
            boxes -= 1                     # the error box is not the script's own
        runs.append(dict(name=base, rc=rc, flag=flag, stopped=stopped_by, boxes=boxes, inputs=inputs, sets=sets,
                         error=error))
    return runs


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("folder")
    ap.add_argument("--top", type=int, default=25, help="how many error messages to list")
    ap.add_argument("--examples", action="store_true", help="name one run for each error message")
    a = ap.parse_args(argv)
    runs = summarize(a.folder)
    n = len(runs)
    if n == 0:
        print("no runs in %s" % a.folder)
        return 1
    clean = [x for x in runs if x["flag"] == 0]
    errors = [x for x in runs if x["flag"] == 1]
    stopped = [x for x in runs if x["flag"] == 2 and not x["stopped"]]
    timed_out = [x for x in runs if x["flag"] == 2 and x["stopped"]]
    broken = [x for x in runs if x["flag"] is None]
    pct = lambda k: 100.0 * k / n
    print("runs: %d" % n)
    print("  ran to their end:         %5d (%.1f%%)" % (len(clean), pct(len(clean))))
    print("  ended with a script error: %4d (%.1f%%)" % (len(errors), pct(len(errors))))
    print("  ended by Exit Script:     %5d (%.1f%%)" % (len(stopped), pct(len(stopped))))
    print("  stopped by the timeout:   %5d (%.1f%%)" % (len(timed_out), pct(len(timed_out))))
    print("  no end event (crash?):    %5d (%.1f%%)" % (len(broken), pct(len(broken))))
    print("message boxes per script (errors not counted): %.1f on average, %.1f for runs that ended cleanly, "
          "%.1f before the error for the others"
          % (sum(x["boxes"] for x in runs) / n, sum(x["boxes"] for x in clean) / max(1, len(clean)),
             sum(x["boxes"] for x in errors) / max(1, len(errors))))
    print("property changes per script: %.1f on average; input boxes %.2f"
          % (sum(x["sets"] for x in runs) / n, sum(x["inputs"] for x in runs) / n))
    counts = collections.Counter()
    example = {}
    for x in errors:
        msg = LINE_RE.sub("", x["error"] or "?")
        counts[msg] += 1
        example.setdefault(msg, x["name"])
    if counts:
        print("errors by message (%d kinds):" % len(counts))
        for msg, k in counts.most_common(a.top):
            print("  %5d  %s%s" % (k, msg, ("   e.g. " + example[msg]) if a.examples else ""))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
