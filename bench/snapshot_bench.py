#!/usr/bin/python3
"""Times `kordane --snapshot` against gnuplot's splot and matplotlib's 3-D scatter.

    bench/snapshot_bench.py [--build DIR] [--points N] [--size WxH] [--runs N]

Writes a table of N points x 4 dimensions (x, y, z and a colour index; blank
separated, one header line) to bench/out/, then draws it as a PNG of the given
size with each program, N runs each, each as its own process under
/usr/bin/time -v, and prints the best wall time with its CPU time (user +
system; on a busy shared machine the wall time mostly measures waiting), the
peak resident memory and the ratios against kordane. The kordane run has no
display (the headless path); with DISPLAY set it is also run on the display.
On a software OpenGL renderer kordane draws the points on the processor; it is
also run with KORDANE_GL_POINTS=1 (OpenGL's own points) for comparison.
--kordane-only leaves gnuplot and matplotlib out.
  gnuplot:    splot with points coloured by the fourth column, pngcairo
  matplotlib: pandas.read_csv, then Axes3D.scatter coloured by the fourth
              column, Agg (the faster of the two Python readers)
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

MATPLOTLIB = """
import sys, numpy, pandas, matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
t = pandas.read_csv(sys.argv[1], sep=' ', header=0, dtype=numpy.float32).to_numpy()
w, h = (int(v) for v in sys.argv[3].split('x'))
fig = plt.figure(figsize=(w / 100, h / 100), dpi=100)
ax = fig.add_subplot(projection='3d')
ax.scatter(t[:, 0], t[:, 1], t[:, 2], c=t[:, 3], s=3, marker='o', depthshade=False)
fig.savefig(sys.argv[2], dpi=100)
"""

GNUPLOT = """
set terminal pngcairo size {w},{h}
set output '{out}'
unset key
splot '{table}' using 1:2:3:4 with points pt 7 ps 0.3 lc palette
"""


def timed(command, env=None):
    """Runs command under /usr/bin/time -v: (wall s, peak RSS KiB, CPU s)."""
    run = subprocess.run(['/usr/bin/time', '-v'] + command, capture_output=True, text=True, env=env)
    if run.returncode != 0:
        sys.exit('failed: %s\n%s' % (' '.join(command), run.stderr))
    wall = re.search(r'Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)', run.stderr).group(1)
    seconds = 0.0
    for part in wall.split(':'):
        seconds = seconds * 60 + float(part)
    rss = int(re.search(r'Maximum resident set size \(kbytes\): (\d+)', run.stderr).group(1))
    cpu = sum(float(re.search(r'%s time \(seconds\): (\S+)' % kind, run.stderr).group(1))
              for kind in ('User', 'System'))
    return seconds, rss, cpu


def write_table(path, points):
    import numpy
    rng = numpy.random.default_rng(7)
    xyz = rng.normal(size=(points, 3)).astype(numpy.float32)
    colour = (xyz[:, 0] * 40 + xyz[:, 1] * 20).astype(numpy.float32)
    table = numpy.column_stack([xyz, colour])
    numpy.savetxt(path, table, fmt='%.6g', delimiter=' ', header='x y z c', comments='')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--points', type=int, default=1000000)
    parser.add_argument('--size', default='640x480')
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--kordane-only', action='store_true')
    args = parser.parse_args()

    out = os.path.join(HERE, 'out')
    os.makedirs(out, exist_ok=True)
    table = os.path.join(out, 'scatter-%dx4.txt' % args.points)
    if not os.path.exists(table):
        write_table(table, args.points)
    kordane = os.path.join(args.build, 'src', 'kordane')
    w, h = args.size.split('x')

    headless = {k: v for k, v in os.environ.items()
                if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'XAUTHORITY', 'QT_QPA_PLATFORM')}
    script = os.path.join(out, 'snapshot.gp')
    with open(script, 'w') as f:
        f.write(GNUPLOT.format(w=w, h=h, out=os.path.join(out, 'gnuplot.png'), table=table))
    runs = [
        ('kordane --snapshot (no display)',
         [kordane, '--snapshot', os.path.join(out, 'kordane.png'), '--size', args.size,
          '--dims', '1,2,3,4', table], headless),
        ('kordane --snapshot (no display, OpenGL points)',
         [kordane, '--snapshot', os.path.join(out, 'kordane-gl.png'), '--size', args.size,
          '--dims', '1,2,3,4', table], dict(headless, KORDANE_GL_POINTS='1')),
    ]
    if os.environ.get('DISPLAY'):
        runs.append(('kordane --snapshot (X display)',
                     [kordane, '--snapshot', os.path.join(out, 'kordane-x.png'), '--size', args.size,
                      '--dims', '1,2,3,4', table], None))
    runs += [] if args.kordane_only else [
        ('gnuplot splot (pngcairo)', ['gnuplot', script], None),
        ('matplotlib scatter 3-D (Agg)',
         ['/usr/bin/python3', '-c', MATPLOTLIB, table, os.path.join(out, 'matplotlib.png'), args.size],
         None),
    ]

    print('%d points, %s pixels, best of %d runs' % (args.points, args.size, args.runs))
    print('| program | wall s | CPU s | peak RSS MiB | wall / kordane |')
    print('|---|---|---|---|---|')
    base = None
    for name, command, env in runs:
        best = min((timed(command, env) for _ in range(args.runs)), key=lambda r: r[0])
        if base is None:
            base = best[0]
        print('| %s | %.2f | %.2f | %.1f | %.1f |' % (name, best[0], best[2], best[1] / 1024, best[0] / base))


if __name__ == '__main__':
    main()
