#!/usr/bin/python3
"""A stand-in for the Velmora FTP server, on 127.0.0.1 only.

    /usr/bin/python3 scripts/ftpserver.py --root DIR [--port N] [--port-file FILE]
                                          [--throttle BYTES_PER_SECOND] [--confirm-delay SECONDS]
                                          [--watch-pid PID] [--tls-cert PEM]

Two accounts, as the register uses them:
    PerdugoKelvan / h9TK?3za   static data and program updates   DIR/static (read only)
    QZW / #8wmd2PX             uploads                            DIR/upload, with DIR/upload/Import

Port 0 (the default) lets the system choose a free port. The port in use is
printed on the first line of standard output and, with --port-file, written
to that file (complete when it appears). --throttle slows every transfer down,
so that a test can stop the server in the middle of one. --confirm-delay holds
the reply to a complete upload back, so that a test can stop the server after
the client sent the last byte and before the server confirmed it. With --watch-pid the
server ends by itself once that process is gone, so a test program that dies
leaves no server behind. With --tls-cert (a PEM file holding the certificate
and its key) the server speaks TLS (AUTH TLS) and requires it on the control
and the data connections, so a client that stays in clear is refused.

Run it with Debian's own python3 (python3-pyftpdlib is a Debian package; a
python3 found first on the PATH may not have it).
"""
import argparse
import logging
import os
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

# Account names and passwords must match the register's (register/exchange/VelmoraServer.h).
STATIC_USER, STATIC_PASSWORD = "PerdugoKelvan", "h9TK?3za"
UPLOAD_USER, UPLOAD_PASSWORD = "QZW", "#8wmd2PX"


def watch(pid):
    # A parent that died is noticed by the change of parent at once, before
    # its own parent has collected it.
    child = os.getppid() == pid
    while True:
        if child and os.getppid() != pid:
            os._exit(0)
        try:
            os.kill(pid, 0)
        except OSError:
            os._exit(0)
        time.sleep(0.5)


def main():
    ap = argparse.ArgumentParser(description="Velmora test FTP server")
    ap.add_argument("--root", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file")
    ap.add_argument("--throttle", type=int, default=0)
    ap.add_argument("--confirm-delay", type=float, default=0)
    ap.add_argument("--watch-pid", type=int, default=0)
    ap.add_argument("--tls-cert")
    args = ap.parse_args()
    if args.tls_cert and args.throttle:
        ap.error("--throttle does not combine with --tls-cert")

    root = os.path.abspath(args.root)
    static = os.path.join(root, "static")
    upload = os.path.join(root, "upload")
    os.makedirs(static, exist_ok=True)
    os.makedirs(os.path.join(upload, "Import"), exist_ok=True)

    auth = DummyAuthorizer()
    auth.add_user(STATIC_USER, STATIC_PASSWORD, static, perm="elr")
    # a: append (uploads are appended to a file of the same name), d: delete (lock files).
    auth.add_user(UPLOAD_USER, UPLOAD_PASSWORD, upload, perm="elradfmw")

    handler = FTPHandler
    if args.tls_cert:
        # Imported here: TLS needs python3-openssl, the plain server does not.
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class TlsData(TLS_DTPHandler):
            # pyftpdlib closes a data connection that is readable before its
            # transfer command has come, and a TLS client sends its first
            # handshake bytes right then: wait for the handshake instead.
            def readable(self):
                return self._ssl_accepting or super().readable()

        handler = TLS_FTPHandler
        handler.dtp_handler = TlsData
        handler.certfile = args.tls_cert
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = auth
    handler.banner = "Velmora test server ready."
    if args.throttle > 0:
        dtp = ThrottledDTPHandler
        dtp.read_limit = args.throttle
        dtp.write_limit = args.throttle
        handler.dtp_handler = dtp
    if args.confirm_delay > 0:
        base = handler.dtp_handler
        delay = args.confirm_delay

        class SlowConfirm(base):
            # The whole server waits: a test stops it in the meantime.
            def close(self):
                if not self._closed and self.receive:
                    time.sleep(delay)
                base.close(self)

        handler.dtp_handler = SlowConfirm

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    server = FTPServer(("127.0.0.1", args.port), handler)
    port = server.socket.getsockname()[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, args.port_file)
    print(port, flush=True)
    if args.watch_pid:
        threading.Thread(target=watch, args=(args.watch_pid,), daemon=True).start()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
