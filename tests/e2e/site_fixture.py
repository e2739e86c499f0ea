"""The product site as the end-to-end tests serve it on loopback.

One TLS server on 127.0.0.1 answers for the site host on every port. The
application reaches it through a small CONNECT proxy (the https_proxy of its
environment), so the build's own site host resolves to loopback without
touching the system's name resolution. The certificates are made per run by
`openssl`: a CA and a server certificate it signed for the site host.
"""

import contextlib
import html
import json
import os
import pathlib
import queue
import select
import socket
import socketserver
import ssl
import subprocess
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PAGES = pathlib.Path(__file__).resolve().parent / "site"

# A cross-origin isolated page has timers finer than a millisecond.
ISOLATION_HEADERS = {"Cross-Origin-Opener-Policy": "same-origin",
                     "Cross-Origin-Embedder-Policy": "require-corp"}

# How long a page's request for its next action is held open.
ACTION_POLL_SECONDS = 1.0
# Longer than any test waits for a page that never comes.
HANG_SECONDS = 600


def make_certificates(folder, host, other_hosts=()):
    """Writes ca.pem, server.pem (leaf), server-chain.pem and server.key; the
    leaf is good for `host`, its subdomains and `other_hosts`."""
    folder = pathlib.Path(folder)

    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, cwd=folder,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=ume end-to-end test CA",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *curve, "-keyout", "server.key", "-out", "server.csr",
            "-subj", f"/CN={host}")
    (folder / "server.ext").write_text(
        "subjectAltName=" + ",".join(f"DNS:{name}" for name in (host, f"*.{host}", *other_hosts))
        + "\n"
        "basicConstraints=CA:FALSE\n"
        "keyUsage=critical,digitalSignature\n"
        "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem")
    chain = (folder / "server.pem").read_text() + (folder / "ca.pem").read_text()
    (folder / "server-chain.pem").write_text(chain)
    return folder / "server.pem"


class Reports:
    """What the pages posted, in arrival order, with a way to wait for one."""

    def __init__(self):
        self._items = []
        self._changed = threading.Condition()

    def add(self, report):
        with self._changed:
            self._items.append(report)
            self._changed.notify_all()

    def mark(self):
        with self._changed:
            return len(self._items)

    def matching(self, predicate, since=0):
        """Every report after `since` that satisfies `predicate`, in order."""
        with self._changed:
            return [r for r in self._items[since:] if predicate(r)]

    def latest(self, predicate, since=0):
        """The last report after `since` that satisfies `predicate`, or None."""
        with self._changed:
            return next((r for r in reversed(self._items[since:]) if predicate(r)), None)

    def wait_for(self, predicate, since=0, guard=60, what="a report"):
        """The first report after `since` that satisfies `predicate`.

        `guard` only stops a test that would otherwise hang; it is no speed check.
        """
        deadline = time.monotonic() + guard
        with self._changed:
            while True:
                for report in self._items[since:]:
                    if predicate(report):
                        return report
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no {what} arrived; reports so far: {self._items[since:]}")
                self._changed.wait(left)


class SiteHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        self.server.site.log.append(fmt % args)

    def do_GET(self):
        site = self.server.site
        url = urllib.parse.urlsplit(self.path)
        site.hits.add({"path": url.path, "query": url.query, "host": self.headers.get("Host")})
        if site.is_dropped(url.path):
            self.close_connection = True
            return
        if url.path == "/api/health":
            self._send(200, "text/plain", b"ok")
        elif url.path in ("/", "/next", "/frame") or url.path.startswith("/print/"):
            self._send(200, "text/html", site.page(url.path, url.query))
        elif url.path == "/hang":
            # Never answers while the run lasts.
            time.sleep(HANG_SECONDS)
        elif url.path == "/isolated":
            self._send(200, "text/html", (PAGES / "isolated.html").read_bytes(), ISOLATION_HEADERS)
        elif url.path == "/redirect":
            # A server redirect to the path in "to".
            target = urllib.parse.parse_qs(url.query).get("to", ["/"])[0]
            self._send(302, "text/plain", b"", {"Location": target})
        elif url.path == "/attachment":
            # A file the browser saves rather than shows.
            self._send(200, "text/plain", b"saved", {"Content-Disposition": 'attachment; filename="saved.txt"'})
        elif url.path.startswith("/status/"):
            # An empty answer with the status in the path, of the type in "type".
            mime = urllib.parse.parse_qs(url.query).get("type", ["text/plain"])[0]
            self._send(int(url.path.removeprefix("/status/")), mime, b"")
        elif url.path == "/agent.js":
            self._send(200, "text/javascript", (PAGES / "agent.js").read_bytes())
        elif url.path == "/action":
            load = urllib.parse.parse_qs(url.query).get("load", [""])[0]
            action = site.next_action(load)
            if action is None:
                self._send(204, "application/json", b"")
            else:
                self._send(200, "application/json", json.dumps(action).encode())
        else:
            self._send(404, "text/plain", b"not here")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        if self.path != "/report":
            self._send(404, "text/plain", b"not here")
            return
        try:
            report = json.loads(body)
        except ValueError:
            self._send(400, "text/plain", b"not JSON")
            return
        report["origin"] = self.headers.get("Origin")
        self.server.site.reports.add(report)
        self._send(204, "text/plain", b"")

    def _send(self, status, mime, body, headers=None):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        self.send_header("Content-Type", mime)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, site, context):
        self.site = site
        self.context = context
        super().__init__(("127.0.0.1", 0), SiteHandler)

    def get_request(self):
        connection, address = self.socket.accept()
        return self.context.wrap_socket(connection, server_side=True,
                                        do_handshake_on_connect=False), address

    def finish_request(self, request, client_address):
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError):
            self.site.handshakes.add({"host": getattr(request, "asked_for", None), "done": False})
            return
        self.site.handshakes.add({"host": getattr(request, "asked_for", None), "done": True})
        super().finish_request(request, client_address)


def _note_server_name(connection, name, _context):
    """Keeps on the connection the host name its client asked for."""
    connection.asked_for = name


class ConnectProxy(socketserver.ThreadingTCPServer):
    """Tunnels every CONNECT, whatever its host and port, to one address."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, target, connects):
        self.target = target
        self.connects = connects
        super().__init__(("127.0.0.1", 0), ProxyHandler)


class ProxyHandler(socketserver.StreamRequestHandler):
    # Unbuffered: nothing past the request head may stay behind in a buffer.
    rbufsize = 0

    def handle(self):
        request_line = self.rfile.readline().decode("latin-1").split()
        while self.rfile.readline() not in (b"\r\n", b"\n", b""):
            pass
        if len(request_line) < 2 or request_line[0] != "CONNECT":
            self.wfile.write(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        self.server.connects.add(request_line[1])
        with socket.create_connection(self.server.target) as upstream:
            self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self.wfile.flush()
            pipe(self.connection, upstream)


def pipe(a, b):
    sockets = [a, b]
    while True:
        readable, _, _ = select.select(sockets, [], [], HANG_SECONDS)
        if not readable:
            return
        for source in readable:
            try:
                data = source.recv(65536)
                if not data:
                    return
                (b if source is a else a).sendall(data)
            except OSError:
                return


class Site:
    """The fixture: certificates, the TLS server, the proxy, pages' reports and actions."""

    def __init__(self, folder, host, other_hosts=()):
        self.host = host
        self.other_hosts = other_hosts
        self.log = []
        self.reports = Reports()
        self.hits = Reports()
        self._actions = {}
        self._actions_lock = threading.Lock()
        self._drops = set()
        self.certificate = make_certificates(folder, host, other_hosts)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(pathlib.Path(folder) / "server-chain.pem",
                                pathlib.Path(folder) / "server.key")
        context.sni_callback = _note_server_name
        # Every TLS handshake, in the order each ended: the host name its client
        # asked for and whether it was done (a client that refuses the
        # certificate ends it).
        self.handshakes = Reports()
        self._server = TlsServer(self, context)
        # Every tunnel asked for ("host:port"), whether or not a request followed.
        self.connects = Reports()
        self._proxy = ConnectProxy(self._server.server_address, self.connects)
        self._threads = [threading.Thread(target=s.serve_forever, daemon=True)
                         for s in (self._server, self._proxy)]
        for thread in self._threads:
            thread.start()

    @property
    def port(self):
        """The server's own port on 127.0.0.1, for hosts that reach loopback without the proxy."""
        return self._server.server_address[1]

    @property
    def proxy_url(self):
        host, port = self._proxy.server_address
        return f"http://{host}:{port}"

    def app_environment(self, home):
        """The environment of an application that reaches the site through the
        fixture and trusts its certificate, with `home` for all its files."""
        home = pathlib.Path(home)
        return dict(os.environ,
                    HOME=str(home),
                    XDG_DATA_HOME=str(home / "data"),
                    XDG_CONFIG_HOME=str(home / "config"),
                    XDG_CACHE_HOME=str(home / "cache"),
                    https_proxy=self.proxy_url, HTTPS_PROXY=self.proxy_url,
                    http_proxy=self.proxy_url, HTTP_PROXY=self.proxy_url,
                    no_proxy="", NO_PROXY="",
                    UME_E2E_SERVER_CERTIFICATE=str(self.certificate),
                    UME_E2E_CERTIFICATE_HOSTS=",".join(
                        h for h in self.other_hosts if not h.startswith("*.")))

    def close(self):
        for server in (self._proxy, self._server):
            server.shutdown()
            server.server_close()

    def page(self, path, query=""):
        """The page at `path`; with "with-frame=<address>" in the query, it holds
        one more frame at that address, whose load is part of the page's."""
        name = "frame.html" if path == "/frame" else "page.html"
        text = (PAGES / name).read_text().replace("@CROSS_ORIGIN@", f"https://{self.host}:8443")
        for address in urllib.parse.parse_qs(query).get("with-frame", []):
            text = text.replace("</body>", f'<iframe src="{html.escape(address)}"></iframe></body>')
        return text.encode()

    @contextlib.contextmanager
    def dropping(self, path):
        """While the block runs, every request for `path` ends its connection
        without an answer (a client may retry one on a connection it reused),
        so its loads fail."""
        with self._actions_lock:
            self._drops.add(path)
        try:
            yield
        finally:
            with self._actions_lock:
                self._drops.discard(path)

    def is_dropped(self, path):
        with self._actions_lock:
            return path in self._drops

    def _queue(self, load):
        with self._actions_lock:
            return self._actions.setdefault(load, queue.Queue())

    def next_action(self, load):
        try:
            return self._queue(load).get(timeout=ACTION_POLL_SECONDS)
        except queue.Empty:
            return None

    def run(self, load, script, guard=60):
        """Runs `script` (an async function body of `api`, `report`) in the
        page whose load id is `load`; returns {"resolved": value} or {"rejected": text}."""
        action_id = os.urandom(8).hex()
        since = self.reports.mark()
        self._queue(load).put({"id": action_id, "script": script})
        answer = self.reports.wait_for(
            lambda r: r.get("kind") == "answer" and r.get("id") == action_id,
            since, guard, what=f"answer to {script!r}")
        return {k: answer[k] for k in ("resolved", "rejected") if k in answer}

    def start(self, load, script):
        """Like run, for a script whose page will not live to answer."""
        self._queue(load).put({"id": os.urandom(8).hex(), "script": script})
