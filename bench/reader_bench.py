#!/usr/bin/python3
"""Times `kordane --info` against numpy.loadtxt and pandas.read_csv on one file.

    bench/reader_bench.py [--build DIR] [--file FILE] [--runs N]

Generates the 1,000,000 x 8 table with bench_reader_gen when FILE is missing,
then runs each reader N times as its own process under /usr/bin/time -v and
prints the best wall time with its CPU time (user + system; on a busy
shared machine the wall time mostly measures waiting) and the peak resident
memory of each, plus the time
the Python readers spent inside the load call alone (interpreter start and
imports excluded), and the ratios the reader is meant to reach.
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

NUMPY = """
import sys, time, numpy
t = time.perf_counter()
a = numpy.loadtxt(sys.argv[1], delimiter=',', skiprows=1, dtype=numpy.float32)
print('load', time.perf_counter() - t, a.shape)
"""
PANDAS = """
import sys, time, numpy, pandas
t = time.perf_counter()
a = pandas.read_csv(sys.argv[1], sep=',', header=0, dtype=numpy.float32)
print('load', time.perf_counter() - t, a.shape)
"""


def timed(command):
    """Runs command under /usr/bin/time -v: (wall s, peak RSS KiB, stdout, CPU s)."""
    run = subprocess.run(['/usr/bin/time', '-v'] + command, capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit('failed: %s\n%s' % (' '.join(command), run.stderr))
    wall = re.search(r'Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)', run.stderr).group(1)
    seconds = 0.0
    for part in wall.split(':'):
        seconds = seconds * 60 + float(part)
    rss = int(re.search(r'Maximum resident set size \(kbytes\): (\d+)', run.stderr).group(1))
    cpu = sum(float(re.search(r'%s time \(seconds\): (\S+)' % kind, run.stderr).group(1))
              for kind in ('User', 'System'))
    return seconds, rss, run.stdout, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--file', default=os.path.join(HERE, 'out', 'table-1000000x8.txt'))
    parser.add_argument('--runs', type=int, default=3)
    args = parser.parse_args()

    kordane = os.path.join(args.build, 'src', 'kordane')
    if not os.path.exists(args.file):
        os.makedirs(os.path.dirname(args.file), exist_ok=True)
        subprocess.run([os.path.join(args.build, 'bench', 'bench_reader_gen'), args.file], check=True)
    size = os.path.getsize(args.file)
    table_bytes = 1000000 * 8 * 4
    print('file %s: %.1f MB' % (args.file, size / 1e6))

    readers = [
        ('kordane --info', [kordane, '--info', args.file]),
        ('numpy.loadtxt', ['/usr/bin/python3', '-c', NUMPY, args.file]),
        ('pandas.read_csv', ['/usr/bin/python3', '-c', PANDAS, args.file]),
    ]
    results = {}
    for name, command in readers:
        best = None
        for _ in range(args.runs):
            seconds, rss, out, cpu = timed(command)
            load = re.search(r'^load (\S+)', out, re.M)
            run = (seconds, rss, float(load.group(1)) if load else None, cpu)
            best = run if best is None or run[0] < best[0] else best
        results[name] = best

    print('%-18s %10s %10s %12s %14s' % ('reader', 'wall s', 'CPU s', 'peak RSS MiB', 'load call s'))
    for name, (seconds, rss, load, cpu) in results.items():
        print('%-18s %10.3f %10.3f %12.1f %14s'
              % (name, seconds, cpu, rss / 1024.0, '%.3f' % load if load else '-'))
    k = results['kordane --info']
    for name, goal in (('numpy.loadtxt', 5), ('pandas.read_csv', 8)):
        print('%s / kordane: wall %.1fx, CPU %.1fx (goal >= %dx)'
              % (name, results[name][0] / k[0], results[name][3] / k[3], goal))
    print('kordane peak RSS %.1f MiB, limit table %.1f MiB + 64 MiB = %.1f MiB'
          % (k[1] / 1024.0, table_bytes / 1048576.0, table_bytes / 1048576.0 + 64))


if __name__ == '__main__':
    main()
