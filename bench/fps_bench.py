#!/usr/bin/python3
"""Frames a second as the user sees them, the still frame, input latency and memory.

    bench/fps_bench.py [--build DIR] [--sizes 10000,100000,...] [--seconds S]
                       [--rate FPS] [--no-memory] [--no-latency] [--density]

For each size it writes a point cloud of that many x 4 numbers with
bench_cloud_gen (once, into bench/out/), starts the real viewer (build/src/kordane
FILE) on a private Xvfb screen with private XDG data and configuration folders,
waits until it has loaded and drawn the table, clicks the "Auto Y" radio with the
X test extension (through ctypes: no tool beyond libX11 and libXtst), and counts
how often the picture changes while it spins: ffmpeg's x11grab grabs the plot at
--rate frames a second for --seconds, framemd5 hashes each grab, and every hash
that differs from the one before is a new picture (so --rate caps the figure).

Then, from the same session:
- still frame: "None" is clicked to stop the spin; the time from that click to
  the last change of the picture (polled with XGetImage) is the time the viewer
  takes to show the complete picture of the resting view;
- input latency: with "Mouse" chosen, the view is dragged, and 0.5 s after the
  view came to rest (while a large table is still being completed) a short drag
  is sent; the time from the button press to the next change of the picture is
  the latency (best and worst of three).
With --density every measure is taken in the density view, switched on from
the dialog's context menu (a right click beside the plot, then its "d" key)
once the table is drawn.

Last, the peak resident memory of a fresh viewer that loads the largest table
from the command line, draws it, spins for a few seconds, colours a lasso round
the middle of the plot (Make, the lasso, Colour sel) and picks a point,
measured with /usr/bin/time -v, against the goal of the table's bytes + 5
bytes a point + 150 MiB.

Figures on a shared, loaded machine vary: the load average is printed with them.
"""
import argparse
import ctypes
import hashlib
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# The main dialog's template (dialog units) and the controls the bench uses.
TEMPLATE_SIZE = (459, 327)
RADIO_NONE = (290, 18, 40, 10)
RADIO_MOUSE = (290, 28, 40, 10)
RADIO_AUTO_Y = (336, 18, 40, 10)
BUTTON_MAKE = (14, 200, 39, 11)
BUTTON_COLOUR_SEL = (16, 215, 39, 11)
GRAPH_CORNER = (117, 64)  # the plot is laid from here to 10 pixels short of the window's edges
GRAPH_MARGIN = 10
DIMENSIONS = 4


def mul_div(a, b, c):
    """The rounding MulDiv does (halves away from zero) for non-negative numbers."""
    return (a * b + c // 2) // c


class XImage(ctypes.Structure):
    _fields_ = [('width', ctypes.c_int), ('height', ctypes.c_int), ('xoffset', ctypes.c_int),
                ('format', ctypes.c_int), ('data', ctypes.c_void_p), ('byte_order', ctypes.c_int),
                ('bitmap_unit', ctypes.c_int), ('bitmap_bit_order', ctypes.c_int),
                ('bitmap_pad', ctypes.c_int), ('depth', ctypes.c_int),
                ('bytes_per_line', ctypes.c_int), ('bits_per_pixel', ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [('x', ctypes.c_int), ('y', ctypes.c_int), ('width', ctypes.c_int),
                ('height', ctypes.c_int), ('border_width', ctypes.c_int), ('depth', ctypes.c_int),
                ('visual', ctypes.c_void_p), ('root', ctypes.c_ulong), ('class_', ctypes.c_int),
                ('bit_gravity', ctypes.c_int), ('win_gravity', ctypes.c_int),
                ('backing_store', ctypes.c_int), ('backing_planes', ctypes.c_ulong),
                ('backing_pixel', ctypes.c_ulong), ('save_under', ctypes.c_int),
                ('colormaps', ctypes.c_ulong), ('map_installed', ctypes.c_int),
                ('map_state', ctypes.c_int), ('all_event_masks', ctypes.c_long),
                ('your_event_mask', ctypes.c_long), ('do_not_propagate_mask', ctypes.c_long),
                ('override_redirect', ctypes.c_int), ('screen', ctypes.c_void_p)]


class Display:
    """The few Xlib and XTest calls the bench needs, through ctypes."""

    def __init__(self, name):
        self.x = ctypes.CDLL('libX11.so.6')
        self.xtst = ctypes.CDLL('libXtst.so.6')
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.c_ulong),
                                      ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                      ctypes.POINTER(ctypes.c_uint)]
        self.x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
        self.x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                                ctypes.POINTER(XWindowAttributes)]
        self.x.XFree.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XGetImage.restype = ctypes.POINTER(XImage)
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                     ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        # A window that goes away while it is looked at (a viewer closing) is
        # an X error; the default handler would end the bench.
        handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore_errors = handler(lambda display, event: 0)
        self.x.XSetErrorHandler(self.ignore_errors)
        self.dpy = self.x.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError('cannot open display ' + name)
        self.root = self.x.XDefaultRootWindow(self.dpy)

    def find_window(self, title):
        """(x, y, width, height) of the mapped top-level window with that title, or None."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        for i in range(count.value):
            name = ctypes.c_char_p()
            if self.x.XFetchName(self.dpy, children[i], ctypes.byref(name)) and name.value:
                text = name.value.decode(errors='replace')
                self.x.XFree(name)
                attributes = XWindowAttributes()
                self.x.XGetWindowAttributes(self.dpy, children[i], ctypes.byref(attributes))
                if text == title and attributes.map_state == 2:  # IsViewable
                    found = (attributes.x, attributes.y, attributes.width, attributes.height)
        if children:
            self.x.XFree(children)
        return found

    def click(self, x, y):
        self.press(x, y)
        self.release()

    def press(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
        self.x.XFlush(self.dpy)

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.x.XFlush(self.dpy)

    def release(self):
        self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
        self.x.XFlush(self.dpy)

    def right_click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 3, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.dpy, 3, 0, 0)
        self.x.XFlush(self.dpy)

    def key(self, name):
        code = self.x.XKeysymToKeycode(self.dpy, self.x.XStringToKeysym(name.encode()))
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.dpy, code, 0, 0)
        self.x.XFlush(self.dpy)

    def picture_hash(self, rect):
        """A hash of the screen's pixels inside rect (x, y, width, height)."""
        x, y, w, h = rect
        image = self.x.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return None
        size = image.contents.bytes_per_line * image.contents.height
        digest = hashlib.md5(ctypes.string_at(image.contents.data, size)).hexdigest()
        self.x.XFree(ctypes.c_void_p(image.contents.data))
        self.x.XFree(image)
        return digest


def load_average():
    with open('/proc/loadavg') as f:
        return ' '.join(f.read().split()[:3])


def cpu_ticks(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except OSError:
        return None


def table_file(build, points):
    path = os.path.join(HERE, 'out', 'cloud-%dx%d.txt' % (points, DIMENSIONS))
    if not os.path.exists(path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        generator = os.path.join(build, 'bench', 'bench_cloud_gen')
        if not os.path.exists(generator):
            sys.exit('missing %s: cmake --build %s --target bench_cloud_gen' % (generator, build))
        print('writing %s' % path, flush=True)
        subprocess.run([generator, path + '.part', str(points)], check=True)
        os.replace(path + '.part', path)
    return path


class Screen:
    """A private Xvfb screen."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '1280x1024x24',
                                         '-nolisten', 'tcp'], pass_fds=(write,),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.name = ':' + f.readline().strip()
        self.display = Display(self.name)

    def close(self):
        self.process.terminate()
        self.process.wait()


class Viewer:
    """The real viewer on the screen, with private data and configuration folders."""

    def __init__(self, viewer, screen, table, wrap=()):
        self.screen = screen
        self.home = tempfile.mkdtemp(prefix='kordane-fps-')
        env = dict(os.environ)
        env.update(DISPLAY=screen.name, XDG_DATA_HOME=os.path.join(self.home, 'data'),
                   XDG_CONFIG_HOME=os.path.join(self.home, 'config'), QT_QPA_PLATFORM='xcb',
                   XDG_RUNTIME_DIR=self.home)
        env.pop('DBUS_SESSION_BUS_ADDRESS', None)
        command = list(wrap) + [viewer, table]
        self.started = time.monotonic()
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE, text=True)
        self.pid = self.process.pid

    def viewer_pid(self):
        """The viewer's own process (the child of a wrapper such as /usr/bin/time)."""
        try:
            with open('/proc/%d/task/%d/children' % (self.pid, self.pid)) as f:
                children = f.read().split()
            return int(children[0]) if children else self.pid
        except OSError:
            return self.pid

    def wait_ready(self, timeout):
        """Waits for the window and then for the viewer to go idle (loaded and drawn)."""
        d = self.screen.display
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError('the viewer ended: ' + self.process.stderr.read())
            self.window = d.find_window('Kordane')
            if self.window:
                break
            time.sleep(0.1)
        else:
            raise RuntimeError('no window')
        pid = self.viewer_pid()
        hz = os.sysconf('SC_CLK_TCK')
        previous = cpu_ticks(pid)
        while time.monotonic() < deadline:
            time.sleep(0.5)
            now = cpu_ticks(pid)
            if now is None:
                raise RuntimeError('the viewer ended')
            if (now - previous) / hz < 0.05:
                self.ready = time.monotonic() - self.started
                self.window = d.find_window('Kordane')
                self.layout()
                return
            previous = now
        raise RuntimeError('the viewer did not settle in %d s' % timeout)

    def layout(self):
        wx, wy, ww, wh = self.window
        units = None
        # At its first start the window grows by a pixel on every side past
        # the template's size (which lays the graph out over its placeholder).
        for grown in (0, 2):
            for bw in range(2, 40):
                for bh in range(4, 80):
                    if (mul_div(TEMPLATE_SIZE[0], bw, 4) + grown,
                            mul_div(TEMPLATE_SIZE[1], bh, 8) + grown) == (ww, wh):
                        units = (bw, bh)
        if units is None:
            raise RuntimeError('window %dx%d is not the dialog template\'s size' % (ww, wh))
        self.units = units
        gx = wx + mul_div(GRAPH_CORNER[0], units[0], 4)
        gy = wy + mul_div(GRAPH_CORNER[1], units[1], 8)
        self.plot = (gx, gy, wx + ww - GRAPH_MARGIN - gx, wy + wh - GRAPH_MARGIN - gy)

    def control_point(self, rect):
        """A point inside a radio button's label, in screen pixels."""
        bw, bh = self.units
        x = self.window[0] + mul_div(rect[0], bw, 4) + 6
        y = self.window[1] + mul_div(rect[1], bh, 8) + mul_div(rect[3], bh, 8) // 2
        return x, y

    def click_control(self, rect):
        self.screen.display.click(*self.control_point(rect))

    def show_density(self, timeout):
        """Switches the density view on from the context menu and waits for its picture."""
        d = self.screen.display
        before = d.picture_hash(self.plot)
        # Beside the plot, below the dialog's controls: the dialog's own menu.
        d.right_click(self.window[0] + 4, self.window[1] + self.window[3] - 4)
        time.sleep(0.5)
        d.key('d')
        if next_change(d, self.plot, before, timeout) is None:
            raise RuntimeError('the picture did not change after "Show density"')
        self.settle(timeout)

    def settle(self, timeout):
        """Waits until the viewer has gone idle again."""
        pid = self.viewer_pid()
        hz = os.sysconf('SC_CLK_TCK')
        previous = cpu_ticks(pid)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            time.sleep(0.5)
            now = cpu_ticks(pid)
            if now is None or (now - previous) / hz < 0.05:
                return
            previous = now

    def close(self):
        if self.process.poll() is None:
            os.kill(self.viewer_pid(), signal.SIGTERM)
        try:
            _, err = self.process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            os.kill(self.viewer_pid(), signal.SIGKILL)
            _, err = self.process.communicate()
        shutil.rmtree(self.home, ignore_errors=True)
        return err


def count_pictures(screen, plot, seconds, rate):
    """Grabs the plot with ffmpeg for seconds at rate: (changes a second, grabs)."""
    x, y, w, h = plot
    w -= w % 2
    h -= h % 2
    run = subprocess.run(['ffmpeg', '-hide_banner', '-loglevel', 'error', '-f', 'x11grab',
                          '-draw_mouse', '0', '-framerate', str(rate), '-video_size', '%dx%d' % (w, h),
                          '-i', '%s+%d,%d' % (screen.name, x, y), '-t', str(seconds),
                          '-f', 'framemd5', '-'], capture_output=True, text=True)
    if run.returncode != 0:
        raise RuntimeError('ffmpeg: ' + run.stderr)
    hashes = [line.split(',')[-1].strip() for line in run.stdout.splitlines()
              if line and not line.startswith('#')]
    changes = sum(1 for a, b in zip(hashes, hashes[1:]) if a != b)
    return changes / seconds, len(hashes)


def wait_still(display, plot, quiet, limit):
    """Polls the plot until it has not changed for quiet seconds: the time of the last change."""
    start = time.monotonic()
    last = display.picture_hash(plot)
    last_change = start
    while True:
        now = time.monotonic()
        if now - last_change >= quiet or now - start >= limit:
            return last_change - start, now - start >= limit
        h = display.picture_hash(plot)
        if h != last:
            last, last_change = h, time.monotonic()
        time.sleep(0.005)


def next_change(display, plot, before, limit):
    """Seconds until the plot differs from the hash before (None after limit seconds)."""
    start = time.monotonic()
    while time.monotonic() - start < limit:
        if display.picture_hash(plot) != before:
            return time.monotonic() - start
        time.sleep(0.002)
    return None


def measure_size(build, screen, points, args):
    table = table_file(build, points)
    viewer = Viewer(args.viewer, screen, table)
    result = {'points': points}
    try:
        viewer.wait_ready(args.timeout)
        result['ready'] = viewer.ready
        if args.density:
            viewer.show_density(args.timeout)
        d = screen.display
        before = d.picture_hash(viewer.plot)
        viewer.click_control(RADIO_AUTO_Y)
        if next_change(d, viewer.plot, before, args.timeout) is None:
            raise RuntimeError('the plot does not spin after clicking "Auto Y"')
        time.sleep(1.0)  # past the first frames of the spin
        pid = viewer.viewer_pid()
        ticks = cpu_ticks(pid)
        result['fps'], result['grabs'] = count_pictures(screen, viewer.plot, args.seconds, args.rate)
        cpu = (cpu_ticks(pid) - ticks) / os.sysconf('SC_CLK_TCK')
        # The viewer's processor time per picture: what the frame costs when
        # the machine is not shared (grabs that saw no change cost little).
        result['cpu_ms'] = cpu * 1000 / max(1.0, result['fps'] * args.seconds)
        result['load'] = load_average()

        # A picture counts as complete after a quiet time of several frames.
        quiet = max(args.quiet, 3.0 / max(result['fps'], 0.1))
        viewer.click_control(RADIO_NONE)
        result['still'], result['still_cut'] = wait_still(d, viewer.plot, quiet, args.timeout)

        if not args.no_latency:
            viewer.click_control(RADIO_MOUSE)
            px, py, pw, ph = viewer.plot
            cx, cy = px + pw // 2, py + ph // 2
            latencies = []
            for _ in range(3):
                # A drag moves the view; 0.5 s after it stops the program is busy
                # completing the picture when the table is large.
                d.press(cx, cy)
                for step in range(1, 11):
                    d.move(cx + 3 * step, cy)
                    time.sleep(0.02)
                d.release()
                time.sleep(0.5)
                before = d.picture_hash(viewer.plot)
                d.press(cx, cy)
                d.move(cx + 9, cy)
                latency = next_change(d, viewer.plot, before, args.timeout)
                d.release()
                latencies.append(latency)
                wait_still(d, viewer.plot, quiet, args.timeout)
            result['latency'] = latencies
    finally:
        viewer.close()
    return result


def measure_memory(build, screen, points, args):
    table = table_file(build, points)
    viewer = Viewer(args.viewer, screen, table, wrap=('/usr/bin/time', '-v'))
    try:
        viewer.wait_ready(args.timeout)
        if args.density:
            viewer.show_density(args.timeout)
        viewer.click_control(RADIO_AUTO_Y)
        time.sleep(args.seconds)
        # A lasso round the middle of the plot, coloured with Colour sel, then
        # a pick: every point is projected for each.
        viewer.click_control(RADIO_NONE)
        viewer.settle(args.timeout)
        viewer.click_control(BUTTON_MAKE)
        x, y, w, h = viewer.plot
        d = viewer.screen.display
        corners = [(x + w // 4, y + h // 4), (x + 3 * w // 4, y + h // 4), (x + 3 * w // 4, y + 3 * h // 4),
                   (x + w // 4, y + 3 * h // 4), (x + w // 4, y + h // 4 + 2)]
        d.press(*corners[0])
        for cx, cy in corners[1:]:
            time.sleep(0.1)
            d.move(cx, cy)
        d.release()
        viewer.settle(args.timeout)
        viewer.click_control(BUTTON_COLOUR_SEL)
        viewer.settle(args.timeout)
        d.click(x + w // 2, y + h // 2)
        viewer.settle(args.timeout)
    finally:
        err = viewer.close()
    match = re.search(r'Maximum resident set size \(kbytes\): (\d+)', err or '')
    if not match:
        raise RuntimeError('no figure from /usr/bin/time:\n' + (err or ''))
    peak = int(match.group(1)) * 1024
    table_bytes = points * DIMENSIONS * 4
    goal = table_bytes + points * 5 + 150 * 2**20
    return peak, table_bytes, goal


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--build', default=os.path.join(ROOT, 'build'))
    parser.add_argument('--viewer', help='the viewer to run (default: BUILD/src/kordane)')
    parser.add_argument('--sizes', default='10000,100000,1000000,10000000')
    parser.add_argument('--seconds', type=float, default=6.0, help='grab time while spinning')
    parser.add_argument('--rate', type=int, default=30, help='grabs a second (caps the figure)')
    parser.add_argument('--quiet', type=float, default=3.0,
                        help='the picture counts as complete after this long without a change')
    parser.add_argument('--timeout', type=float, default=240.0)
    parser.add_argument('--no-memory', action='store_true')
    parser.add_argument('--no-latency', action='store_true')
    parser.add_argument('--density', action='store_true', help='measure in the density view')
    parser.add_argument('--memory-only', action='store_true')
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(',') if s]
    args.viewer = args.viewer or os.path.join(args.build, 'src', 'kordane')

    screen = Screen()
    try:
        print('%10s %8s %8s %10s %8s %14s %s' % ('points', 'ready s', 'fps', 'cpu ms/pic', 'still s',
                                                  'latency ms', 'load average'), flush=True)
        for points in ([] if args.memory_only else sizes):
            r = measure_size(args.build, screen, points, args)
            latency = '-'
            if 'latency' in r:
                latency = '/'.join('%.0f' % (v * 1000) if v is not None else 'none' for v in r['latency'])
            print('%10d %8.1f %8.1f %10.0f %7.2f%s %14s %s' % (
                r['points'], r['ready'], r['fps'], r['cpu_ms'], r['still'], '+' if r['still_cut'] else ' ',
                latency, r['load']), flush=True)
        if not args.no_memory:
            points = max(sizes)
            peak, table_bytes, goal = measure_memory(args.build, screen, points, args)
            print('memory at %d x %d points: peak %.0f MiB, table %.0f MiB, goal %.0f MiB (%s)' % (
                points, DIMENSIONS, peak / 2**20, table_bytes / 2**20, goal / 2**20,
                'met' if peak <= goal else 'missed'), flush=True)
    finally:
        screen.close()


if __name__ == '__main__':
    main()
