#!/usr/bin/env python3
"""HTTPS server for the update client's tests, on 127.0.0.1 only.

Makes a throw-away certificate authority and a server certificate for 127.0.0.1 with the
openssl command, listens on a free port and writes that port to <dir>/port. Each request is
answered from <dir>/routes.json (re-read every time) and recorded as one JSON line in
<dir>/requests.jsonl, together with the signature the service would expect.

A route: {"status": 200, "body": "...", "body_repeat": ["abc", 1000], "body_file": "/path",
"content_type": "...",
"no_length": false, "stall_ms": 0, "chunk_size": 0, "chunk_delay_ms": 0}
"""
import argparse
import base64
import hashlib
import hmac
import http.server
import json
import os
import ssl
import subprocess
import sys
import time

CHECK_PATH = "/api/client/update-check"
REPORT_PATH = "/api/client/update-report"


def make_certs(folder):
    def run(*args):
        subprocess.run(["openssl", *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.crt", "-days", "2",
        "-subj", "/CN=Halovane Test CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    run("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n")
    run("x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
        "-CAcreateserial", "-out", "server.crt", "-days", "2", "-extfile", "server.ext")


def expected_sign(path, fields, key):
    try:
        if path == CHECK_PATH:
            data = fields["device_id"] + fields["current_version"] + fields["ts"]
        elif path == REPORT_PATH:
            data = fields["device_id"] + fields["target_version"] + fields["stage"] + fields["ts"]
        else:
            return None
    except (KeyError, TypeError):
        return None
    digest = hmac.new(key.encode("utf-8"), data.encode("utf-8"), hashlib.sha256).digest()
    return base64.b64encode(digest).decode("ascii")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # the connection closes after each answer

    def log_message(self, fmt, *args):
        pass

    def record(self, body):
        entry = {"method": self.command, "path": self.path,
                 "content_type": self.headers.get("Content-Type", ""),
                 "body": body.decode("utf-8", errors="replace")}
        try:
            fields = json.loads(body.decode("utf-8"))
            entry["expected_sign"] = expected_sign(self.path, fields, self.server.sign_key)
        except (ValueError, UnicodeDecodeError):
            pass
        with open(os.path.join(self.server.folder, "requests.jsonl"), "a") as log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")

    def answer(self):
        try:
            with open(os.path.join(self.server.folder, "routes.json")) as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        route = routes.get(self.path.split("?")[0], {"status": 404, "body": "no route"})
        if "body_file" in route:
            with open(route["body_file"], "rb") as f:
                body = f.read()
        elif "body_repeat" in route:
            text, count = route["body_repeat"]
            body = (text * count).encode("utf-8")
        else:
            body = route.get("body", "").encode("utf-8")
        self.send_response(route.get("status", 200))
        self.send_header("Content-Type", route.get("content_type", "application/json"))
        if not route.get("no_length", False):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        time.sleep(route.get("stall_ms", 0) / 1000.0)
        chunk = route.get("chunk_size", 0) or max(len(body), 1)
        for start in range(0, len(body), chunk):
            self.wfile.write(body[start:start + chunk])
            self.wfile.flush()
            time.sleep(route.get("chunk_delay_ms", 0) / 1000.0)

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        try:
            self.answer()
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass  # the client went away (time-out and cancel tests)

    do_GET = handle_any
    do_POST = handle_any


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()

    make_certs(args.dir)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.folder = args.dir
    server.sign_key = args.key
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.dir, "server.crt"),
                            os.path.join(args.dir, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)

    port_file = os.path.join(args.dir, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + ".tmp", port_file)
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
