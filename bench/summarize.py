"""Reads BENCH lines (one JSON object each) and prints medians of the bare engine and the host."""
import json
import statistics
import sys

rows = [json.loads(line) for line in sys.stdin if line.strip()]


def median(label, key):
    values = [r[key] for r in rows if r["label"] == label]
    return statistics.median(values) if values else float("nan")


print(f"{'':26}{'bare engine':>14}{'host':>14}{'ratio':>8}")
for key, name in (("sequentialUs", "sequential, us/call"), ("inFlightUs", "1000 in flight, us/call")):
    bare, host = median("bare", key), median("host", key)
    print(f"{name:26}{bare:14.1f}{host:14.1f}{host / bare:8.2f}")
print(f"({len(rows) // 2} runs of each, alternating)")
