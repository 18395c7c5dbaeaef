#!/usr/bin/python3
"""Records what "busybox sh" really sends to a 25 x 80 VT100 terminal, for the screen tests.

Usage: capture_busybox.py FOLDER COMMAND... > bytes
Runs an interactive busybox shell on a pseudo terminal in FOLDER with the receiver's prompt,
types each command followed by a carriage return (as the terminal does), answers nothing
(our terminal never answers the cursor position request) and writes every byte received.
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time


def pump(fd, seconds, out):
    end = time.time() + seconds
    while time.time() < end:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if not ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:
            return
        if not data:
            return
        out += data


def main():
    folder, commands = sys.argv[1], sys.argv[2:]
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.execve('/usr/bin/busybox', ['sh', '-i'],
                  {'TERM': 'vt100', 'PS1': 'root@vuduo2:~# ', 'HOME': folder,
                   'PATH': '/bin:/usr/bin', 'USER': 'root'})
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 25, 80, 0, 0))
    out = bytearray()
    pump(fd, 0.5, out)
    for command in commands + ['exit']:
        os.write(fd, command.encode() + b'\r')
        pump(fd, 0.5, out)
    sys.stdout.buffer.write(out)


if __name__ == '__main__':
    main()
