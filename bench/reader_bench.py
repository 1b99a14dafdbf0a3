#!/usr/bin/python3
"""Times `kordane --info` against numpy.loadtxt and pandas.read_csv on one file,
and against `wc -l` on a table of a hundred million points.

    bench/reader_bench.py [--build DIR] [--file FILE] [--runs N]
                          [--large FILE] [--large-runs N] [--skip-small] [--skip-large]

Generates the 1,000,000 x 8 table with bench_reader_gen when FILE is missing,
then runs each reader N times as its own process under /usr/bin/time -v and
prints the best wall time with its CPU time (user + system; on a busy
shared machine the wall time mostly measures waiting) and the peak resident
memory of each, plus the time
the Python readers spent inside the load call alone (interpreter start and
imports excluded), and the ratios the reader is meant to reach.

The large table (100,000,000 x 4, about 3 GB, made by bench_cloud_gen when
missing; it needs that much disk and 1.5 GB of memory to read) is read once
to warm the page cache, then `wc -l` and `kordane --info` take turns, one
process at a time; the best times give the ratio, and the peak resident
memory is set against the table plus 5 bytes a point plus 150 MiB. The load
average is printed before and after: the machine may be shared.
"""
import argparse
import os
import re
import subprocess
import sys
import time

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
    """Runs command under /usr/bin/time -v: (wall s, peak RSS KiB, stdout, CPU s). The wall
    time is taken here, to the microsecond: /usr/bin/time prints hundredths, too coarse for
    a read of a tenth of a second."""
    start = time.perf_counter()
    run = subprocess.run(['/usr/bin/time', '-v'] + command, capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if run.returncode != 0:
        sys.exit('failed: %s\n%s' % (' '.join(command), run.stderr))
    rss = int(re.search(r'Maximum resident set size \(kbytes\): (\d+)', run.stderr).group(1))
    cpu = sum(float(re.search(r'%s time \(seconds\): (\S+)' % kind, run.stderr).group(1))
              for kind in ('User', 'System'))
    return seconds, rss, run.stdout, cpu


def load_average():
    with open('/proc/loadavg') as f:
        return ' '.join(f.read().split()[:3])


def large(args, kordane):
    """kordane --info against wc -l on the warm 100M x 4 table."""
    points = 100000000
    if not os.path.exists(args.large):
        os.makedirs(os.path.dirname(args.large), exist_ok=True)
        print('writing %s (about 3 GB) ...' % args.large)
        subprocess.run([os.path.join(args.build, 'bench', 'bench_cloud_gen'), args.large, str(points)],
                       check=True)
    size = os.path.getsize(args.large)
    print('file %s: %.2f GB' % (args.large, size / 1e9))
    with open(args.large, 'rb') as f:  # into the page cache
        while f.read(1 << 24):
            pass
    best = {}
    for _ in range(args.large_runs):
        for name, command in (('wc -l', ['wc', '-l', args.large]),
                              ('kordane --info', [kordane, '--info', args.large])):
            run = timed(command)
            if name not in best or run[0] < best[name][0]:
                best[name] = run
    print('%-18s %10s %10s %12s %10s' % ('reader', 'wall s', 'CPU s', 'peak RSS MiB', 'GB/s'))
    for name, (seconds, rss, _, cpu) in best.items():
        print('%-18s %10.3f %10.3f %12.1f %10.2f' % (name, seconds, cpu, rss / 1024.0, size / seconds / 1e9))
    k, w = best['kordane --info'], best['wc -l']
    table_mib = points * 4 * 4 / 1048576.0
    goal_mib = table_mib + points * 5 / 1048576.0 + 150
    print('kordane --info / wc -l: wall %.1fx (goal <= 4x), CPU %.1fx' % (k[0] / w[0], k[3] / w[3]))
    print('kordane peak RSS %.1f MiB: table %.1f MiB + %.1f MiB (goal at most table + 5 B a point + 150 MiB'
          ' = %.1f MiB)' % (k[1] / 1024.0, table_mib, k[1] / 1024.0 - table_mib, goal_mib))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--file', default=os.path.join(HERE, 'out', 'table-1000000x8.txt'))
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--large', default=os.path.join(HERE, 'out', 'cloud-100000000x4.csv'))
    parser.add_argument('--large-runs', type=int, default=3)
    parser.add_argument('--skip-small', action='store_true')
    parser.add_argument('--skip-large', action='store_true')
    args = parser.parse_args()

    kordane = os.path.join(args.build, 'src', 'kordane')
    print('load average before: %s' % load_average())
    if not args.skip_small:
        small(args, kordane)
    if not args.skip_large:
        large(args, kordane)
    print('load average after: %s' % load_average())


def small(args, kordane):
    """kordane --info against numpy and pandas on the 1M x 8 table."""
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
        module = name.split('.')[0]
        if module in ('numpy', 'pandas') and subprocess.run(['/usr/bin/python3', '-c', 'import ' + module],
                                                            capture_output=True).returncode != 0:
            print('%s: not installed for /usr/bin/python3, left out' % module)
            continue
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
    for name, goal in (('numpy.loadtxt', 10), ('pandas.read_csv', 8)):
        if name not in results:
            continue
        print('%s / kordane: wall %.1fx, CPU %.1fx (goal >= %dx)'
              % (name, results[name][0] / k[0], results[name][3] / k[3], goal))
    print('kordane peak RSS %.1f MiB, limit table %.1f MiB + 64 MiB = %.1f MiB'
          % (k[1] / 1024.0, table_bytes / 1048576.0, table_bytes / 1048576.0 + 64))


if __name__ == '__main__':
    main()
