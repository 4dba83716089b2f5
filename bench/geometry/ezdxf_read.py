#!/usr/bin/python3
"""Times ezdxf reading the drawing geometry_bench writes (BM_Dxf*), for the
side-by-side figure in bench/README.md. Usage: /usr/bin/python3 ezdxf_read.py [path] [runs]"""
import os
import sys
import tempfile
import time

import ezdxf

path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(tempfile.gettempdir(), "lasmira_bench_200k.dxf")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
times, cpu = [], []
for _ in range(runs):
    start, start_cpu = time.perf_counter(), time.process_time()
    doc = ezdxf.readfile(path)
    count = len(doc.modelspace())
    times.append(time.perf_counter() - start)
    cpu.append(time.process_time() - start_cpu)
    del doc
median = len(times) // 2
print(f"ezdxf {ezdxf.__version__}: {count} entities, {os.path.getsize(path) / 1e6:.1f} MB, "
      f"readfile median {sorted(times)[median] * 1000:.0f} ms real, "
      f"{sorted(cpu)[median] * 1000:.0f} ms CPU over {runs} runs")
