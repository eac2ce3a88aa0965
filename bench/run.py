#!/usr/bin/env python3
"""Benchmarks of the host against the bare engine, measured side by side in one run.

Each figure is the median of several alternating runs of the host and of a bare WebKitGTK
window (bench/bare_channel), on one virtual display:
  - start-up: process start to start page loaded, and to the launch cover faded out;
  - memory: proportional set size (PSS) of the process tree once the page has loaded;
  - bridge: round trips one at a time and with 1000 in flight, against the floor, the engine's
    own reply channel (postMessage returning a promise); against the same channel kept in an
    isolated world and reached through window events, as a bridge must keep it from the page;
    and against post-then-evaluate;
  - the native side's own cost per bridge call (bench/native_cost, no engine), and the main
    thread's time for one message at the bridge's limits (bench/message_cost);
  - the native side's own cost per request to the application's origin (bench/scheme_cost);
  - the consent screens at the configuration's bounds, from the call to the first frame
    (bench/consent_screens).
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(os.environ.get("BUILD_DIR", os.path.join(ROOT, "build")))
RUNS = int(os.environ.get("BENCH_RUNS", "7"))
BUNDLE = os.path.join(BUILD, "bench-bundle")
BARE = os.path.join(BUILD, "bench", "bare_channel")
PAGES = os.path.join(ROOT, "bench", "bundle", "www")


def now_ms():
    return time.time() * 1000.0


def start_display():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def tree_pss_kib(pid):
    """PSS of the process and all its descendants, in KiB."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except OSError:
                pass
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def run_until(cmd, env, wanted, timeout=60.0):
    """Starts cmd, waits until every text in `wanted` has appeared in its output; returns
    (start ms, {text: the line}, process) with the process still running."""
    out = tempfile.TemporaryFile(mode="w+")
    started = now_ms()
    proc = subprocess.Popen(cmd, env=env, stdout=out, stderr=subprocess.STDOUT)
    found = {}
    deadline = time.time() + timeout
    while time.time() < deadline and len(found) < len(wanted):
        out.seek(0)
        for line in out.read().splitlines():
            for text in wanted:
                if text in line and text not in found:
                    found[text] = line
        if proc.poll() is not None:
            break
        time.sleep(0.02)
    return started, found, proc


def stamp_ms(log_line):
    """The wall-clock time of a host log line ("YYYY-MM-DD HH:MM:SS.mmm host[...] ...")."""
    date, clock = log_line.split()[:2]
    whole, millis = clock.split(".")
    return time.mktime(time.strptime(f"{date} {whole}", "%Y-%m-%d %H:%M:%S")) * 1000.0 + int(millis)


def stop(proc):
    proc.terminate()
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def startup_bundle(tmp):
    bundle = os.path.join(tmp, "startup-bundle")
    shutil.copytree(BUNDLE, bundle)
    config = {"name": "Bench", "id": "org.example.bench", "startPage": "start.html",
              "preferences": {"LogConsoleMessages": False}, "plugins": []}
    with open(os.path.join(bundle, "shell.json"), "w") as f:
        json.dump(config, f)
    return os.path.join(bundle, "gamehost")


def main():
    subprocess.run(["cmake", "--build", BUILD, "-j", str(os.cpu_count()), "--target", "gamehost_bench",
                    "bare_channel", "native_cost", "message_cost", "scheme_cost", "consent_screens"],
                   check=True, stdout=subprocess.DEVNULL)
    xvfb, display = start_display()
    env = dict(os.environ, DISPLAY=display, NO_AT_BRIDGE="1", GDK_BACKEND="x11")
    env.pop("WAYLAND_DISPLAY", None)
    channels = {
        "reply": [BARE, "reply", os.path.join(PAGES, "roundtrip.js")],
        "isolated": [BARE, "isolated", os.path.join(PAGES, "roundtrip.js")],
        "evaluate": [BARE, "evaluate", os.path.join(PAGES, "roundtrip.js")],
        "host": [os.path.join(BUNDLE, "gamehost")],
    }
    results = {k: [] for k in ("host_load", "host_faded", "bare_load", "host_pss", "bare_pss")}
    for label in channels:
        results[f"{label}_seq"], results[f"{label}_flight"] = [], []
    try:
        subprocess.run([os.path.join(BUILD, "bench", "consent_screens")], env=env, check=True)
        with tempfile.TemporaryDirectory() as tmp:
            env["XDG_STATE_HOME"] = tmp
            host_startup = startup_bundle(tmp)
            for run in range(RUNS):
                started, found, proc = run_until([BARE, "--page", os.path.join(PAGES, "start.html")], env,
                                                 ["BARE loaded"])
                if "BARE loaded" in found:
                    results["bare_load"].append(int(found["BARE loaded"].split()[-1]) - started)
                    time.sleep(1.0)
                    results["bare_pss"].append(tree_pss_kib(proc.pid))
                stop(proc)

                started, found, proc = run_until([host_startup], env, ["Loaded app://", "Launch cover hidden"])
                if len(found) == 2:
                    results["host_load"].append(stamp_ms(found["Loaded app://"]) - started)
                    results["host_faded"].append(stamp_ms(found["Launch cover hidden"]) - started)
                    time.sleep(0.7)
                    results["host_pss"].append(tree_pss_kib(proc.pid))
                stop(proc)

                # Each run starts with the next channel, so that none always runs on a machine
                # that its predecessors have warmed.
                labels = list(channels)
                labels = labels[run % len(labels):] + labels[:run % len(labels)]
                for label in labels:
                    _, found, proc = run_until(channels[label], env, ["CONSOLE LOG BENCH"], timeout=120)
                    stop(proc)
                    if found:
                        line = found["CONSOLE LOG BENCH"]
                        figures = json.loads(line[line.index("BENCH ") + 6:])
                        results[f"{label}_seq"].append(figures["sequentialUs"])
                        results[f"{label}_flight"].append(figures["inFlightUs"])
    finally:
        xvfb.terminate()
        xvfb.wait()

    def med(key):
        return statistics.median(results[key]) if results[key] else float("nan")

    print(f"{'':34}{'bare engine':>12}{'host':>12}{'ratio':>8}")
    for name, bare, host in (
        ("start-up to page loaded, ms", med("bare_load"), med("host_load")),
        ("start-up to cover faded, ms", med("bare_load"), med("host_faded")),
        ("memory after start, PSS MiB", med("bare_pss") / 1024, med("host_pss") / 1024),
    ):
        print(f"{name:34}{bare:12.1f}{host:12.1f}{host / bare:8.2f}")
    print()
    print(f"{'':34}{'reply ch.':>10}{'isolated':>10}{'post+eval':>10}{'host':>10}"
          f"{'/reply':>8}{'/isol.':>8}{'/eval':>8}")
    for name, key in (("bridge round trip, us", "seq"), ("bridge, 1000 in flight, us/call", "flight")):
        reply, isolated, evaluate, host = (med(f"{label}_{key}") for label in ("reply", "isolated", "evaluate", "host"))
        print(f"{name:34}{reply:10.1f}{isolated:10.1f}{evaluate:10.1f}{host:10.1f}"
              f"{host / reply:8.2f}{host / isolated:8.2f}{host / evaluate:8.2f}")
    print(f"(medians of {RUNS} alternating runs; the cover fade includes the shell's 250 ms minimum fade)")
    sys.stdout.flush()
    subprocess.run([os.path.join(BUILD, "bench", "native_cost")], check=True)
    subprocess.run([os.path.join(BUILD, "bench", "message_cost")], check=True)
    subprocess.run([os.path.join(BUILD, "bench", "scheme_cost")], check=True)


if __name__ == "__main__":
    main()
