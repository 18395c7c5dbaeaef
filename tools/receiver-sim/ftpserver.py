"""The simulated receiver's FTP server (pyftpdlib), serving the root folder as "/" to one user."""

import argparse
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class ReceiverFTPHandler(FTPHandler):
    banner = "Welcome to the Enigma2 receiver simulator (pyftpdlib)."
    # Names are bytes on a receiver's disk: a name that is not UTF-8 is listed and found again
    # byte for byte instead of being replaced by "?".
    unicode_errors = "surrogateescape"

    def ftp_SIZE(self, path):
        # The receiver's own server answers SIZE in ASCII type too (with the size on disk);
        # the settings backup asks for sizes on an ASCII session.
        if self._current_type == "a":
            self._current_type = "i"
            try:
                return super().ftp_SIZE(path)
            finally:
                self._current_type = "a"
        return super().ftp_SIZE(path)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--address", required=True)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    logging.basicConfig(filename=args.log, level=logging.DEBUG,
                        format="%(asctime)s %(message)s", errors="backslashreplace")
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
    ReceiverFTPHandler.authorizer = authorizer
    server = FTPServer((args.address, args.port), ReceiverFTPHandler)
    server.max_cons = 64
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
