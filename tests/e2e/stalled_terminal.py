"""Runs grulk on a terminal that stops taking its output, then signals it.

Usage: stalled_terminal.py GRULK SIGNAL
The game runs on a pseudo-terminal of 80x25 whose master side is read only
until the first command prompt; then keys that redraw the whole screen (the
map and back) are typed until the game stops reading them, stuck writing.
SIGNAL (TERM, HUP or INT) is then sent. Prints, one a line: "stalled after N
keys", "status N" (128 + N for a signal, as a shell says it), "waited MS"
(from the signal to the end) and "terminal same" or "terminal changed" (the
terminal's settings after the game against those before it).
"""
import fcntl
import os
import select
import signal
import struct
import sys
import termios
import time


def read_until(master, text, seconds):
    seen = b""
    deadline = time.monotonic() + seconds
    while text not in seen:
        left = deadline - time.monotonic()
        if left <= 0:
            sys.exit("the screen never showed " + text.decode())
        ready, _, _ = select.select([master], [], [], left)
        if ready:
            seen += os.read(master, 65536)


def waiting_keys(slave):
    """Bytes typed that the game has not read yet."""
    return struct.unpack("i", fcntl.ioctl(slave, termios.FIONREAD, b"\0" * 4))[0]


def main():
    grulk, name = sys.argv[1], sys.argv[2]
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    before = termios.tcgetattr(slave)
    child = os.fork()
    if child == 0:
        os.close(master)
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
        os.execve(grulk, [grulk, "--seed", "5"], env)

    read_until(master, b"Grulk", 10)
    os.write(master, b" ")
    read_until(master, b"Instructions?", 15)
    os.write(master, b"n")
    read_until(master, b"Enter your Command.", 10)
    # From here on nobody reads the terminal.
    keys = 0
    while True:
        os.write(master, b"p")
        keys += 1
        time.sleep(0.2)
        if waiting_keys(slave) > 0:
            time.sleep(0.5)
            if waiting_keys(slave) > 0:
                break
        os.write(master, b" ")
        keys += 1
        if keys > 400:
            sys.exit("the game never stalled")
    print("stalled after", keys, "keys")

    started = time.monotonic()
    os.kill(child, getattr(signal, "SIG" + name))
    # The game may still write a little when it ends; that is read and dropped.
    deadline = started + 5
    status = None
    while status is None and time.monotonic() < deadline:
        pid, raw = os.waitpid(child, os.WNOHANG)
        if pid == child:
            status = raw
        else:
            time.sleep(0.01)
    if status is None:
        os.kill(child, signal.SIGKILL)
        os.waitpid(child, 0)
        print("status none")
        return
    waited = int((time.monotonic() - started) * 1000)
    if os.WIFSIGNALED(status):
        print("status", 128 + os.WTERMSIG(status))
    else:
        print("status", os.WEXITSTATUS(status))
    print("waited", waited)
    print("terminal", "same" if termios.tcgetattr(slave) == before else "changed")


main()
