#!/usr/bin/env python3
"""Times loading one settings file with the store and with Python 3.11 side by side.

Generates a config of about 100,000 options with mixed literals and one twice that size, and
measures three things:

- in process: configini_bench's load of each file (Google Benchmark, CPU time, fastest of the
  repetitions) against Python's configparser.ConfigParser(strict=True, interpolation=None) plus
  ast.literal_eval of every value on the same bytes (CPU time, fastest of the repeats), and how
  each grows with the doubled file;
- whole processes: `configini_dump FILE > /dev/null` against `python3` loading and evaluating
  the same file, started alternately, fastest of the repeats, by wall-clock and by CPU time;
- memory: configini_dump's peak resident memory on the file, less its peak on an empty file,
  as a multiple of the file's size.

Usage: bench/configini_vs_python.py [path of configini_bench] [--dump path] [options]
Goals: in process at least 30x faster than Python, the doubled file at most 2.2x the time;
whole processes at least 35x faster, so that a slower or busier machine still sees 25x; peak
memory at most 3x the file.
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


# What `python3` runs as a whole process: the same load as python_load, nothing else imported.
PYTHON_PROCESS = """
import ast, configparser, io, sys
with open(sys.argv[1], "rb") as file:
    text = file.read().decode("cp1252")
parser = configparser.ConfigParser(strict=True, interpolation=None)
parser.read_file(io.StringIO(text, newline=None))
values = {s: {k: ast.literal_eval(v) for k, v in parser.items(s, raw=True)}
          for s in parser.sections()}
"""


def run_process(launcher, command):
    """Wall-clock seconds, CPU seconds (user and system) and peak resident KiB of one run,
    started through run_measured so that the peak is the command's own."""
    done = subprocess.run([launcher] + command, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode not in (0, 1):
        sys.exit(f"{command[0]} failed with status {done.returncode}: {done.stderr[-500:]}")
    wall, cpu, peak = done.stderr.split()[-3:]
    return float(wall), float(cpu), int(peak)


def whole_processes(launcher, dump, path, empty, repeats):
    """Fastest wall and CPU times of configini_dump and of python3 on `path`, run alternately,
    and the dump's peak memory on `path` and on an empty file (KiB)."""
    ours = [float("inf"), float("inf")]
    theirs = [float("inf"), float("inf")]
    peak = empty_peak = 0
    for _ in range(repeats):
        wall, cpu, rss = run_process(launcher, [dump, path])
        ours = [min(ours[0], wall), min(ours[1], cpu)]
        peak = max(peak, rss)
        wall, cpu, _ = run_process(launcher, [sys.executable, "-c", PYTHON_PROCESS, path])
        theirs = [min(theirs[0], wall), min(theirs[1], cpu)]
        empty_peak = max(empty_peak, run_process(launcher, [dump, empty])[2])
    return ours, theirs, peak, empty_peak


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
    parser.add_argument("--dump", default=os.path.join(here, "..", "build", "native", "tools",
                                                       "configini_dump"))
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
        empty = os.path.join(folder, "empty.ini")
        open(empty, "wb").close()
        size = os.path.getsize(paths[0])
        process_ours, process_python, peak, empty_peak = whole_processes(
            os.path.join(os.path.dirname(args.bench), "run_measured"), args.dump, paths[0],
            empty, args.repeats)

    for count, mine, theirs in zip((args.options, 2 * args.options), ours, python):
        print(f"{count:>8} options in process: store {mine * 1e3:8.1f} ms, "
              f"Python {theirs * 1e3:8.1f} ms, store {theirs / mine:5.1f}x faster")
    print(f"doubled file: store {ours[1] / ours[0]:.2f}x the time, "
          f"Python {python[1] / python[0]:.2f}x the time")
    wall_ratio = process_python[0] / process_ours[0]
    cpu_ratio = process_python[1] / process_ours[1]
    print(f"{args.options:>8} options as whole processes: configini_dump "
          f"{process_ours[0] * 1e3:.1f} ms ({process_ours[1] * 1e3:.1f} ms CPU), python3 "
          f"{process_python[0] * 1e3:.1f} ms ({process_python[1] * 1e3:.1f} ms CPU): "
          f"{wall_ratio:.1f}x faster ({cpu_ratio:.1f}x by CPU)")
    memory = (peak - empty_peak) * 1024 / size
    print(f"peak memory: {peak} KiB on the file ({size / 1024:.0f} KiB), {empty_peak} KiB on an "
          f"empty file: {memory:.1f}x the file")
    ratio = python[0] / ours[0]
    scaling = ours[1] / ours[0]
    met = ratio >= 30 and scaling <= 2.2 and wall_ratio >= 35 and memory <= 3
    print("goals (in process >= 30x, doubled file <= 2.2x the time, whole processes >= 35x, "
          f"memory <= 3x the file): {'met' if met else 'NOT met'}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
