#!/usr/bin/env python3
"""A stand-in catalogue service on 127.0.0.1 for the client's tests.

Makes a throwaway certificate authority with the openssl tool, then serves one reply plan on
five listeners: "https" (a certificate for the IP address 127.0.0.1), "wrong_host" (a
certificate for another host, same authority), "expired" (one for 127.0.0.1 that has expired,
same authority), "self_signed" (one for 127.0.0.1 that signed itself) and "http" (plain). Prints
one JSON line with the ports and the authority's PEM file, then one JSON line per request
received, written before the reply is sent. Runs until its standard input closes; a line
"release" on it lets the held replies go.

The plan (argv[1], JSON) maps request paths to replies; "*" is the reply for any other path:
  status      code of the status line (default 200)
  reason      its reason phrase (default "Whatever"), so tests see whose phrase is used
  headers     object or list of [name, value]; "{http}", "{https}" in a value become those ports
  body        text (UTF-8) or body_hex: bytes in hexadecimal
  repeat      [text, count]: the text `count` times over follows the body, made here
  gzip        true: the body goes out gzip-compressed with "Transfer-Encoding: gzip" and no
              length, and the connection closes after it
  hold        true: the reply waits until the test sends "release"
  head_delay  seconds to wait before sending anything
  body_delay  seconds to wait after the head and the first `sent_early` bytes of the body
  sent_early  how many body bytes go out before body_delay (default 0)
  truncate    true: close the connection after the first `sent_early` bytes of the body
Connections are kept open after a reply, so a client that reused one would be seen doing so.
"""

import gzip
import http.server
import json
import os
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time


def run_openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run_openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "1",
                "-subj", "/CN=Catalogue Test Authority",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    for name, san, days in (("ip", "IP:127.0.0.1", "1"), ("other", "DNS:other-host.invalid", "1"),
                            ("expired", "IP:127.0.0.1", "-1")):
        with open(os.path.join(folder, name + ".ext"), "w") as ext:
            ext.write(f"subjectAltName={san}\nbasicConstraints=CA:FALSE\n"
                      "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
        run_openssl("req", *ec, "-keyout", name + ".key", "-out", name + ".csr",
                    "-subj", "/CN=" + san.split(":", 1)[1], cwd=folder)
        run_openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", name + ".pem", "-days", days,
                    "-extfile", name + ".ext", cwd=folder)
    run_openssl("req", "-x509", *ec, "-keyout", "self.key", "-out", "self.pem", "-days", "1",
                "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", cwd=folder)


output_lock = threading.Lock()
released = threading.Event()


def emit(record):
    with output_lock:
        sys.stdout.write(json.dumps(record) + "\n")
        sys.stdout.flush()


def payload_of(reply):
    """The reply's body as it goes out, made once: large ones take a while to make."""
    if "_payload" not in reply:
        if "body_hex" in reply:
            payload = bytes.fromhex(reply["body_hex"])
        else:
            payload = reply.get("body", "").encode("utf-8")
        if "repeat" in reply:
            text, count = reply["repeat"]
            payload += text.encode("utf-8") * count
        if reply.get("gzip"):
            payload = gzip.compress(payload, compresslevel=1)
        reply["_payload"] = payload
    return reply["_payload"]


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, listener, plan, ports, context=None):
        super().__init__(("127.0.0.1", 0), Handler)
        self.listener, self.plan, self.ports, self.context = listener, plan, ports, context

    def get_request(self):
        sock, address = super().get_request()
        if self.context:
            # The handshake runs in the handler's thread, so a slow client holds up no other.
            sock = self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
        return sock, address

    def handle_error(self, request, client_address):
        pass  # refused handshakes and clients that gave up are part of the tests


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def setup(self):
        if self.server.context:
            self.request.do_handshake()
        super().setup()

    def do_GET(self):
        self.answer()

    def do_POST(self):
        self.answer()

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        emit({"listener": self.server.listener, "client_port": self.client_address[1],
              "method": self.command, "path": self.path,
              "headers": [[k, v] for k, v in self.headers.items()], "body_hex": body.hex()})

        plan = self.server.plan
        reply = plan.get(self.path, plan.get("*", {"status": 404}))
        payload = payload_of(reply)

        if reply.get("hold"):
            released.wait()
        time.sleep(reply.get("head_delay", 0))
        status = reply.get("status", 200)
        head = [f"HTTP/1.1 {status} {reply.get('reason', 'Whatever')}"]
        headers = reply.get("headers", [])
        for name, value in headers.items() if isinstance(headers, dict) else headers:
            for listener, port in self.server.ports.items():
                value = value.replace("{" + listener + "}", str(port))
            head.append(f"{name}: {value}")
        if reply.get("gzip"):
            head.append("Transfer-Encoding: gzip")
            self.close_connection = True
        elif status not in (204, 304) and not (100 <= status < 200):
            head.append(f"Content-Length: {len(payload)}")
        self.wfile.write(("\r\n".join(head) + "\r\n\r\n").encode("latin-1"))
        early = reply.get("sent_early", 0)
        self.wfile.write(payload[:early])
        self.wfile.flush()
        if reply.get("truncate"):
            self.close_connection = True
            return
        time.sleep(reply.get("body_delay", 0))
        self.wfile.write(payload[early:])
        self.wfile.flush()


def main():
    plan = json.loads(sys.argv[1])
    for reply in plan.values():
        payload_of(reply)  # before the first request, so that no reply waits for its making
    with tempfile.TemporaryDirectory(prefix="catalogue-server-") as folder:
        make_certificates(folder)
        contexts = {}
        for listener, name in (("https", "ip"), ("wrong_host", "other"), ("expired", "expired"),
                               ("self_signed", "self")):
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(folder, name + ".pem"),
                                    os.path.join(folder, name + ".key"))
            contexts[listener] = context
        ports = {}
        servers = [Server(listener, plan, ports, contexts.get(listener))
                   for listener in ("https", "wrong_host", "expired", "self_signed", "http")]
        for server in servers:
            ports[server.listener] = server.server_address[1]
            threading.Thread(target=server.serve_forever, daemon=True).start()
        emit({**ports, "ca": os.path.join(folder, "ca.pem")})
        for line in sys.stdin:  # until the test closes the pipe or ends
            if line.strip() == "release":
                released.set()


if __name__ == "__main__":
    main()
