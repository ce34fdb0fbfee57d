#!/usr/bin/env python3
"""Reads the JSON output of the benchmark programs and prints the medians, the figures
with their goals, and last one line `NAME: RATIO` per figure (ours divided by the
baseline of the same run, lower is better)."""

import json
import math
import re
import sys

# name, ours, baseline, goal (the ratio must stay at or below / below it), strict; a goal
# given as ("at least", N) compares the bytes per second instead, higher is better.
FIGURES = [
    ("early-stop-64MiB-vs-1KiB", "payload/ours/64MiB", "payload/ours/1KiB", 1.3, False),
    ("payload-1KiB-vs-xerces-early-stop", "payload/ours/1KiB",
     "payload/xerces-sax-early-stop/1KiB", 1.1, False),
    ("payload-64MiB-vs-pugixml", "payload/ours/64MiB", "payload/pugixml/64MiB", 0.01, True),
    ("payload-64MiB-vs-xerces-dom", "payload/ours/64MiB", "payload/xerces-dom/64MiB", 0.01,
     True),
    ("records-100k-vs-xerces-sax-collect", "records/ours/100k",
     "records/xerces-sax-collect/100k", 1.3, False),
    ("records-100k-vs-xerces-dom", "records/ours/100k", "records/xerces-dom/100k", 0.2, True),
    ("writer-10k-vs-plain-appends", "writer/ours/10k", "writer/plain-appends/10k", 1.5, False),
    ("payload-4-threads-vs-1-thread", "payload/ours-4-threads/1KiB", "payload/ours-1-thread/1KiB",
     ("at least", 3.2), False),
]

# Shown beside the figures, without a goal, as the rates or as the times: how far the
# machine lets reads that share nothing of ours grow with the threads, to read the 4-thread
# figure against; and ours against a bare parse on Xerces' own memory manager, where the
# figure's peer takes its blocks from the manager ours uses.
REFERENCES = [
    ("xerces-4-threads-vs-1-thread", "payload/xerces-sax-early-stop-4-threads/1KiB",
     "payload/xerces-sax-early-stop-1-thread/1KiB", "rate"),
    ("payload-1KiB-vs-xerces-early-stop-stock-memory", "payload/ours/1KiB",
     "payload/xerces-sax-early-stop-stock-memory/1KiB", "time"),
]

UNIT_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def base_name(run_name):
    # Google Benchmark appends the options it was given to the name.
    name = re.sub(r"/(min_time|repeats|iterations|threads):[^/]*", "", run_name)
    return re.sub(r"/(real_time|manual_time)\b", "", name)


def load(paths):
    medians, errors = {}, []
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for run in json.load(f)["benchmarks"]:
                name = base_name(run.get("run_name", run["name"]))
                if run.get("error_occurred"):
                    errors.append(f"{name}: {run.get('error_message', 'failed')}")
                    continue
                if run.get("run_type") != "aggregate" or run.get("aggregate_name") != "median":
                    continue
                medians[name] = {
                    "cpu_ns": run["cpu_time"] * UNIT_NS[run["time_unit"]],
                    "bytes_per_second": run.get("bytes_per_second"),
                }
    return medians, errors


def show_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def show_rate(bytes_per_second):
    if bytes_per_second is None:
        return ""
    for unit, scale in (("TB/s", 1e12), ("GB/s", 1e9), ("MB/s", 1e6), ("kB/s", 1e3)):
        if bytes_per_second >= scale:
            return f"{bytes_per_second / scale:.3g} {unit}"
    return f"{bytes_per_second:.3g} B/s"


def show_ratio(ratio):
    if ratio <= 0 or ratio >= 1:
        return f"{ratio:.2f}"
    return f"{ratio:.{max(2, 2 - math.floor(math.log10(ratio)))}f}"


def print_tables(medians):
    # One markdown table per group: a row per reader or writer, a column per size.
    groups = {}
    for name, median in medians.items():
        group, peer, size = name.split("/")
        peers, sizes = groups.setdefault(group, ({}, []))
        peers.setdefault(peer, {})[size] = median
        if size not in sizes:
            sizes.append(size)
    for group, (peers, sizes) in groups.items():
        sizes.sort(key=size_key)
        print(f"\n| {group} | " + " | ".join(sizes) + " |")
        print("|---|" + "---|" * len(sizes))
        for peer in sorted(peers, key=lambda p: (p != "ours", p)):
            cells = []
            for size in sizes:
                median = peers[peer].get(size)
                cells.append(f"{show_time(median['cpu_ns'])} ({show_rate(median['bytes_per_second'])})"
                             if median else "")
            print(f"| {peer} | " + " | ".join(cells) + " |")
    print()


def rate_ratio(medians, ours, baseline):
    return medians[ours]["bytes_per_second"] / medians[baseline]["bytes_per_second"]


def time_ratio(medians, ours, baseline):
    return medians[ours]["cpu_ns"] / medians[baseline]["cpu_ns"]


def size_key(size):
    number = int(re.match(r"\d+", size).group())
    return number * {"KiB": 1 << 10, "MiB": 1 << 20, "k": 1000}.get(size.lstrip("0123456789"), 1)


def main(paths):
    medians, errors = load(paths)
    if errors:
        print("benchmarks failed:", *errors, sep="\n  ", file=sys.stderr)
        return 1
    print("== medians of the CPU time per read or write, and the bytes per second")
    print_tables(medians)
    print("== figures: ours / baseline, goal")
    lines = []
    for figure, ours, baseline, goal, strict in FIGURES:
        missing = [name for name in (ours, baseline) if name not in medians]
        if missing:
            print(f"missing benchmark results: {', '.join(missing)}", file=sys.stderr)
            return 1
        if isinstance(goal, tuple):
            # Throughput: the rate of ours over the rate of the baseline, higher is better.
            ratio = rate_ratio(medians, ours, baseline)
            met = ratio >= goal[1]
            print(f"{figure}: rate of {ours} / rate of {baseline}, goal >= {goal[1]}: "
                  f"{'met' if met else 'not met'}")
        else:
            ratio = time_ratio(medians, ours, baseline)
            met = ratio < goal if strict else ratio <= goal
            print(f"{figure}: {ours} / {baseline}, goal {'<' if strict else '<='} {goal}: "
                  f"{'met' if met else 'not met'}")
        lines.append(f"{figure}: {show_ratio(ratio)}")
    for reference, ours, baseline, measure in REFERENCES:
        if ours not in medians or baseline not in medians:
            continue
        if measure == "rate":
            ratio = rate_ratio(medians, ours, baseline)
            print(f"{reference}: rate of {ours} / rate of {baseline}, no goal: "
                  f"{show_ratio(ratio)}")
        else:
            ratio = time_ratio(medians, ours, baseline)
            print(f"{reference}: {ours} / {baseline}, no goal: {show_ratio(ratio)}")
    print(*lines, sep="\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
