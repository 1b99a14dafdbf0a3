#!/usr/bin/python3
"""Times `kordane --info` of binary tables against `cat FILE > /dev/null`.

    bench/binary_bench.py [--build DIR] [--out DIR] [--sizes 10000000,100000000] [--runs N]

For each size N it writes (once, with numpy and h5py, into --out, bench/out by
default) the same N x 4 table of float32 values in five layouts:
  npy-F    .npy in Fortran order (the columns lie one after another: mapped)
  npy-C    .npy in C order (numpy.save's default: converted in one pass)
  h5-cols  HDF5, a group of four contiguous float32 1-D datasets (mapped)
  h5-2d    HDF5, one contiguous float32 N x 4 dataset (converted in one pass)
  h5-gzip  HDF5, the N x 4 dataset chunked and deflated (read by the library
           in a child process); 10M only, as writing 100M compressed is slow
Each file is read once to warm the page cache, then timed N times; the best
wall time of `cat FILE > /dev/null` and of `kordane --info FILE` are printed
with their ratio, against the goals: the mapped .npy within 3 x cat, HDF5
within 2 x the .npy time of the same layout. The --info outputs of every
layout of one size must agree; a difference is reported and fails the run.

The machine is shared: the load average is printed with the figures.
"""
import argparse
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
DIMS = 4


def write_files(out, n):
    """Writes the layouts of an n x 4 table that are missing; returns {name: path}."""
    import numpy
    import h5py
    paths = {
        'npy-F': os.path.join(out, f'table-{n}-F.npy'),
        'npy-C': os.path.join(out, f'table-{n}-C.npy'),
        'h5-cols': os.path.join(out, f'table-{n}-cols.h5'),
        'h5-2d': os.path.join(out, f'table-{n}-2d.h5'),
    }
    if n <= 10_000_000:
        paths['h5-gzip'] = os.path.join(out, f'table-{n}-gzip.h5')
    if all(os.path.exists(p) for p in paths.values()):
        return paths
    rng = numpy.random.default_rng(12345)
    # Column by column, so that 100M x 4 never needs more than the table and one column.
    table = numpy.empty((n, DIMS), dtype=numpy.float32, order='F')
    for d in range(DIMS):
        table[:, d] = rng.standard_normal(n, dtype=numpy.float32) * (d + 1) + d
    tmp = '.tmp'
    if not os.path.exists(paths['npy-F']):
        numpy.save(paths['npy-F'] + tmp + '.npy', table)
        os.replace(paths['npy-F'] + tmp + '.npy', paths['npy-F'])
    if not os.path.exists(paths['h5-cols']):
        with h5py.File(paths['h5-cols'] + tmp, 'w') as f:
            g = f.create_group('table')
            for d in range(DIMS):
                g.create_dataset(f'c{d}', data=table[:, d])
        os.replace(paths['h5-cols'] + tmp, paths['h5-cols'])
    table = numpy.ascontiguousarray(table)  # C order from here on
    if not os.path.exists(paths['npy-C']):
        numpy.save(paths['npy-C'] + tmp + '.npy', table)
        os.replace(paths['npy-C'] + tmp + '.npy', paths['npy-C'])
    if not os.path.exists(paths['h5-2d']):
        with h5py.File(paths['h5-2d'] + tmp, 'w') as f:
            f.create_dataset('table', data=table)
        os.replace(paths['h5-2d'] + tmp, paths['h5-2d'])
    if 'h5-gzip' in paths and not os.path.exists(paths['h5-gzip']):
        with h5py.File(paths['h5-gzip'] + tmp, 'w') as f:
            f.create_dataset('table', data=table, chunks=(65536, DIMS), compression='gzip',
                             compression_opts=1, shuffle=True)
        os.replace(paths['h5-gzip'] + tmp, paths['h5-gzip'])
    return paths


def best(command, runs, stdout=subprocess.PIPE):
    """Best wall time of runs runs of command; (seconds, stdout of the last run)."""
    times = []
    text = b''
    for _ in range(runs):
        start = time.perf_counter()
        run = subprocess.run(command, stdout=stdout, stderr=subprocess.PIPE)
        times.append(time.perf_counter() - start)
        if run.returncode != 0:
            sys.exit(f'{command} failed: {run.stderr.decode(errors="replace")}')
        text = run.stdout or b''
    return min(times), text


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--out', default=os.path.join(HERE, 'out'))
    parser.add_argument('--sizes', default='10000000,100000000')
    parser.add_argument('--runs', type=int, default=5)
    args = parser.parse_args()
    program = os.path.join(args.build, 'src', 'kordane')
    os.makedirs(args.out, exist_ok=True)
    failed = False
    for n in [int(s) for s in args.sizes.split(',')]:
        paths = write_files(args.out, n)
        print(f'\n{n:,} x {DIMS} float32 ({n * DIMS * 4 / 1e9:.2f} GB of values); '
              f'load average {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}')
        print(f'  {"layout":8} {"cat s":>8} {"--info s":>9} {"/cat":>6}')
        results = {}
        outputs = {}
        for name, path in paths.items():
            subprocess.run(['cat', path], stdout=subprocess.DEVNULL, check=True)  # warm the cache
            cat, _ = best(['cat', path], args.runs, stdout=subprocess.DEVNULL)
            info, text = best([program, '--info', path], args.runs)
            results[name] = (cat, info)
            outputs[name] = text
            print(f'  {name:8} {cat:8.3f} {info:9.3f} {info / cat:6.2f}', flush=True)
        first = outputs['npy-F']
        for name, text in outputs.items():
            if text != first:
                print(f'  --info of {name} differs from npy-F:\n{text.decode()}\n{first.decode()}')
                failed = True
        f_cat, f_info = results['npy-F']
        print(f'  goal: npy-F --info <= 3 x cat: {f_info / f_cat:.2f} x '
              f'({"met" if f_info <= 3 * f_cat else "NOT met"})')
        for h5, npy in (('h5-cols', 'npy-F'), ('h5-2d', 'npy-C')):
            ratio = results[h5][1] / results[npy][1]
            print(f'  goal: {h5} <= 2 x {npy}: {ratio:.2f} x ({"met" if ratio <= 2 else "NOT met"})')
        print(f'  load average after: {os.getloadavg()[0]:.2f}')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
