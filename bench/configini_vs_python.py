#!/usr/bin/env python3
"""Times loading one settings file with the store and with Python 3.11 side by side.

Generates a config of about 100,000 options with mixed literals and one twice that size, times
configini_bench's load of each (Google Benchmark, CPU time, fastest of the repetitions) and
Python's configparser.ConfigParser(strict=True, interpolation=None) plus ast.literal_eval of
every value on the same bytes (CPU time, fastest of the repeats), and prints the times, the
ratio and how each grows with the doubled file.

Usage: bench/configini_vs_python.py [path of configini_bench] [options]
Goals: the store at least 20x faster than Python; the doubled file at most 2.2x the time.
"""

import argparse
import ast
import configparser
import io
import json
import os
import random
import subprocess
import sys
import tempfile
import time

VALUES = [
    "60", "-1_000", "0x1F", "2.5", "1e-3", "True", "False", "None",
    "'C:\\\\Games\\\\GW Launcher\\\\GW Launcher.exe'", "r'C:\\tools\\Example.exe'",
    "\"caf\\u00e9 \\x41\\t\"", "''", "[1, 2, 3]", "(1, 'two', 3.0)",
    "{'a': 1, 'b': [True, None]}", "'''two\n    lines'''", "True    # a comment",
    "'caf\xe9 \u20ac'",
]


def make_config(options, seed=42):
    rng = random.Random(seed)
    lines = ["[DEFAULT]", "active = False"]
    for i in range(options):
        if i % 100 == 0:
            lines.append(f"[section{i // 100}]")
        lines.append(f"Option{i} = {rng.choice(VALUES)}")
    return ("\n".join(lines) + "\n").encode("cp1252")


def python_load(path):
    with open(path, "rb") as file:
        text = file.read().decode("cp1252")
    parser = configparser.ConfigParser(strict=True, interpolation=None)
    parser.read_file(io.StringIO(text, newline=None))
    values = {}
    for section in parser.sections():
        values[section] = {k: ast.literal_eval(v) for k, v in parser.items(section, raw=True)}
    return values


def time_python(path, repeats):
    best = float("inf")
    for _ in range(repeats):
        start = time.process_time()
        values = python_load(path)
        best = min(best, time.process_time() - start)
        del values  # freeing is not part of the load, on either side
    return best


def time_store(bench, paths, repeats):
    """The fastest of `repeats` runs of each file's load benchmark, in CPU seconds. The fastest
    run, as on the Python side, is the one least disturbed by other work on the machine."""
    env = dict(os.environ, CONFIGINI_BENCH_FILES=":".join(paths))
    done = subprocess.run(
        [bench, "--benchmark_filter=BM_LoadFile/", "--benchmark_format=json",
         f"--benchmark_repetitions={repeats}"],
        env=env, capture_output=True, text=True, check=True)
    report = json.loads(done.stdout)
    seconds = {}
    for run in report["benchmarks"]:
        if run.get("run_type") != "iteration":
            continue
        path = run["run_name"].split("BM_LoadFile/", 1)[1]
        unit = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[run["time_unit"]]
        seconds[path] = min(seconds.get(path, float("inf")), run["cpu_time"] * unit)
    return [seconds[p] for p in paths]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default_bench = os.path.join(here, "..", "build", "native", "bench", "configini_bench")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bench", nargs="?", default=default_bench)
    parser.add_argument("--options", type=int, default=100_000)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args()

    with tempfile.TemporaryDirectory(prefix="configini_bench_") as folder:
        paths = []
        for count in (args.options, 2 * args.options):
            path = os.path.join(folder, f"config_{count}.ini")
            with open(path, "wb") as file:
                file.write(make_config(count))
            paths.append(path)
        ours = time_store(args.bench, paths, args.repeats)
        python = [time_python(p, args.repeats) for p in paths]

    for count, path, mine, theirs in zip((args.options, 2 * args.options), paths, ours, python):
        size = os.path.getsize(path) if os.path.exists(path) else 0
        print(f"{count:>8} options: store {mine * 1e3:8.1f} ms, Python {theirs * 1e3:8.1f} ms, "
              f"store {theirs / mine:5.1f}x faster")
    print(f"doubled file: store {ours[1] / ours[0]:.2f}x the time, "
          f"Python {python[1] / python[0]:.2f}x the time")
    ratio = python[0] / ours[0]
    scaling = ours[1] / ours[0]
    verdict = "met" if ratio >= 20 and scaling <= 2.2 else "NOT met"
    print(f"goals (>= 20x faster, doubled file <= 2.2x the time): {verdict}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
