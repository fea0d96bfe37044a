#!/usr/bin/python3
"""Development and test server: the product web server and a Weibo API v1 stand-in on 127.0.0.1.

Run with Debian's /usr/bin/python3 (it needs python3-oauthlib). See README.md.
"""

import argparse
import base64
import json
import mimetypes
import os
import posixpath
import select
import signal
import socket
import struct
import sys
import threading
import time
import urllib.parse
from collections import Counter
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import weibo  # noqa: E402

WEIBO_PREFIX = "/weibo"
CONTROL_PREFIX = "/_control/"
CHUNK = 64 * 1024

FAULT_KEYS = {"path", "times", "status", "ignore_range", "length_delta", "drop_after_bytes",
              "drop_at_offset", "drop_at_fraction", "abort", "stall", "stall_seconds",
              "bytes_per_second", "delay_seconds",
              # hostile answers: a body that never ends, one longer than any client should take
              "endless", "endless_seconds", "oversize"}


# Pages a hostile site would serve inside the program's browser windows (for a run on Windows,
# where the browser control has an engine; under Wine the tests play their events directly):
# links to local programs, shares and other protocols that hover and open new windows, and a
# forged login hand-off from another host and from a frame.
_LOCAL_TARGETS = ["file:///C:/Windows/System32/cmd.exe", "\\\\127.0.0.1\\c$\\Windows\\System32\\cmd.exe",
                  "ms-its:C:\\Windows\\Help\\x.chm::/a.htm", "search-ms:query=cmd",
                  "http://user:password@127.0.0.1/", "http://127.0.0.1/%0d%0a"]
HOSTILE_PAGES = {
    "/hostile/open-local.html": (
        "<!DOCTYPE html><html><head><title>open-local</title></head><body>"
        + "".join('<p><a href="%s" onmouseover="window.open(this.href)">%s</a></p>' % (t, t) for t in _LOCAL_TARGETS)
        + "<script>%s</script></body></html>" % "".join("window.open(%r);" % t for t in _LOCAL_TARGETS)),
    "/hostile/forged-hand-off.html": (
        "<!DOCTYPE html><html><head><title>forged-hand-off</title></head><body>"
        '<iframe src="/sina1/put.php?forgedtoken||forgedsecret"></iframe>'
        '<script>top.location = "http://localhost:9/sina1/put.php?forgedtoken||forgedsecret";</script>'
        "</body></html>"),
}

class ServerState:
    def __init__(self, root, weibo_state):
        self.root = os.path.realpath(root) if root else None
        self.weibo = weibo_state
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.reset()

    def reset(self):
        with self.lock:
            self.hits = Counter()
            self.log = []
            self.faults = []

    def take_fault(self, path):
        """The first pending fault for path; a fault with times 0 stays for every request."""
        with self.lock:
            for i, fault in enumerate(self.faults):
                if fault["path"] == path:
                    if fault["times"] > 0:
                        fault["times"] -= 1
                        if fault["times"] == 0:
                            del self.faults[i]
                    return dict(fault)
        return None


class _RecordingReader:
    """Keeps the header lines exactly as they came, for tests that check bytes on the wire."""

    def __init__(self, inner):
        self.inner, self.lines = inner, []

    def readline(self, *args):
        line = self.inner.readline(*args)
        self.lines.append(line)
        return line

    def __getattr__(self, name):
        return getattr(self.inner, name)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "NimboDevServer/1"

    def version_string(self):
        return self.server_version

    @property
    def state(self):
        return self.server.state

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("devserver: %s\n" % (fmt % args))

    def parse_request(self):
        recorder = _RecordingReader(self.rfile)
        self.rfile = recorder
        try:
            return super().parse_request()
        finally:
            self.rfile = recorder.inner
            self.raw_headers = b"".join(recorder.lines)

    def do_GET(self):
        self._dispatch()

    do_POST = do_PUT = do_DELETE = do_HEAD = do_OPTIONS = do_GET

    def _read_body(self):
        if "chunked" in self.headers.get("Transfer-Encoding", "").lower():
            body = b""
            while True:
                size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def _dispatch(self):
        target = self.path
        if target.startswith(("http://", "https://")):
            parts = urllib.parse.urlsplit(target)
            target = parts.path + ("?" + parts.query if parts.query else "")
        path, _, query = target.partition("?")
        body = self._read_body()
        if path.startswith(CONTROL_PREFIX):
            return self._control(path[len(CONTROL_PREFIX):], query, body)

        entry = {"method": self.command, "path": target, "request_line": self.requestline,
                 "headers": [[k, v] for k, v in self.headers.items()],
                 "raw_headers": self.raw_headers.decode("latin-1"),
                 "body": body.decode("utf-8", "replace"),
                 "body_base64": base64.b64encode(body).decode("ascii"),
                 "time": time.time(), "status": None}
        with self.state.lock:
            entry["id"] = len(self.state.log)
            self.state.log.append(entry)
            self.state.hits[path] += 1
        fault = self.state.take_fault(path)
        self._entry = entry

        if path == WEIBO_PREFIX or path.startswith(WEIBO_PREFIX + "/"):
            host = self.headers.get("Host") or "127.0.0.1:%d" % self.server.server_port
            status, ctype, payload = weibo.WeiboApi(self.state.weibo).handle(
                self.command, path[len(WEIBO_PREFIX):], target, "http://%s%s" % (host, path),
                query, dict(self.headers.items()), body, self.headers.get("Content-Type", ""))
            entry["status"] = status
            return self._answer(status, {"Content-Type": ctype}, _BytesSource(payload), 0,
                                len(payload), len(payload), fault)
        return self._static(path, entry, fault)

    # --- product web server ---------------------------------------------------------------

    def _static(self, path, entry, fault):
        file_path = self._resolve(path)
        if file_path is None:
            if path in ("/sina1/", "/sina1/index.html"):
                return self._login_page(entry, fault)
            if path == "/sina1/login.php":
                return self._login_hand_off(entry)
            if path.endswith("/put.php"):
                # The login hand-off address only has to load; the programs read its URL.
                page = b"<!DOCTYPE html><html><body>OK</body></html>"
                entry["status"] = 200
                return self._answer(200, {"Content-Type": "text/html"}, _BytesSource(page), 0,
                                    len(page), len(page), fault)
            if path in HOSTILE_PAGES:
                page = HOSTILE_PAGES[path].encode("utf-8")
                entry["status"] = 200
                return self._answer(200, {"Content-Type": "text/html; charset=utf-8"}, _BytesSource(page), 0,
                                    len(page), len(page), fault)
            if path.startswith("/channels/") and path.endswith(".html"):
                # Stand-in channel pages (tarn's NIMBO_CHANNEL_ROOT points its channels here).
                name = posixpath.basename(path)[:-len(".html")]
                page = ("<!DOCTYPE html><html><head><title>%s</title></head><body>"
                        "<h1>%s</h1><a href=\"/channels/%s-next.html\" target=\"_blank\">next</a>"
                        "</body></html>" % (name, name, name)).encode("ascii", "replace")
                entry["status"] = 200
                return self._answer(200, {"Content-Type": "text/html"}, _BytesSource(page), 0,
                                    len(page), len(page), fault)
            entry["status"] = 404
            page = b"not found\n"
            return self._answer(404, {"Content-Type": "text/plain"}, _BytesSource(page), 0,
                                len(page), len(page), fault)
        size = os.path.getsize(file_path)
        ctype = mimetypes.guess_type(file_path)[0] or "application/octet-stream"
        headers = {"Content-Type": ctype, "Accept-Ranges": "bytes"}
        status, start, length = 200, 0, size
        wanted = self.headers.get("Range")
        if wanted and not (fault and fault.get("ignore_range")):
            parsed = _parse_range(wanted)
            if parsed is not None:
                first, last = parsed
                if first >= size:
                    entry["status"] = 416
                    headers["Content-Range"] = "bytes */%d" % size
                    return self._answer(416, headers, _BytesSource(b""), 0, 0, size, None)
                last = size - 1 if last is None else min(last, size - 1)
                status, start, length = 206, first, last - first + 1
                headers["Content-Range"] = "bytes %d-%d/%d" % (first, last, size)
        entry["status"] = status
        with open(file_path, "rb") as f:
            self._answer(status, headers, _FileSource(f), start, length, size, fault)

    def _login_page(self, entry, fault):
        page = ("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>新浪微博登陆</title></head>"
                "<body><p>用新浪微博帐号登录 Nimbo</p><p><a id=\"login\" href=\"login.php\">登录并授权</a></p>"
                "</body></html>").encode("utf-8")
        entry["status"] = 200
        return self._answer(200, {"Content-Type": "text/html; charset=utf-8"}, _BytesSource(page), 0,
                            len(page), len(page), fault)

    def _login_hand_off(self, entry):
        """The product's login page after the user authorised the program on the Weibo web site:
        it holds the access token (obtained with the program's app key) and hands it to the
        program by navigating to put.php?TOKEN||SECRET."""
        wb = self.state.weibo
        with wb.lock:
            user_id = wb.user["id"]
        access = wb.new_token(wb.default_consumer[0], "access", user_id)
        entry["status"] = 302
        self.send_response(302)
        self.send_header("Location", "/sina1/put.php?%s||%s" % (access.key, access.secret))
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _resolve(self, path):
        root = self.state.root
        if root is None:
            return None
        rel = posixpath.normpath(urllib.parse.unquote(path)).lstrip("/")
        candidate = os.path.realpath(os.path.join(root, rel))
        if candidate != root and not candidate.startswith(root + os.sep):
            return None
        if os.path.isdir(candidate):
            candidate = os.path.join(candidate, "index.html")
        return candidate if os.path.isfile(candidate) else None

    # --- answering, with faults --------------------------------------------------------------

    def _answer(self, status, headers, source, start, length, full_size, fault):
        """Sends status, headers and length bytes of source from start, shaped by fault."""
        fault = fault or {}
        if fault.get("delay_seconds") and self.state.stopping.wait(float(fault["delay_seconds"])):
            return self._abort()
        if fault.get("status"):
            status = int(fault["status"])
            payload = ("fault: status %d\n" % status).encode()
            headers, source, start, length = {"Content-Type": "text/plain"}, \
                _BytesSource(payload), 0, len(payload)
            fault = {}
            self._entry["status"] = status
        if fault:
            self.close_connection = True
        if fault.get("endless"):
            return self._endless(status, headers, source, start, length,
                                 float(fault.get("endless_seconds", 300)))
        if fault.get("oversize"):
            # The real answer padded with blanks to the size asked for: still a whole document,
            # so only a client that refuses the size refuses it.
            size = max(int(fault["oversize"]), length)
            source, start, length, full_size = _PaddedSource(source, start, length), 0, size, size
        reported = length + int(fault.get("length_delta", 0))
        limit = min(length, max(reported, 0))
        cut = None
        if "drop_after_bytes" in fault:
            cut = int(fault["drop_after_bytes"])
        elif "drop_at_offset" in fault:
            cut = int(fault["drop_at_offset"]) - start
        elif "drop_at_fraction" in fault:
            cut = int(full_size * float(fault["drop_at_fraction"])) - start
        elif fault.get("stall"):
            cut = 0
        if cut is not None:
            limit = max(0, min(limit, cut))

        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(max(reported, 0)))
        if self.close_connection:
            self.send_header("Connection", "close")
        self.end_headers()
        if self.command == "HEAD":
            return
        rate = float(fault.get("bytes_per_second", 0))
        sent, began = 0, time.monotonic()
        try:
            while sent < limit:
                piece = min(CHUNK, limit - sent)
                if rate > 0:
                    piece = min(piece, max(1, int(rate / 20)))
                data = source.read(start + sent, piece)
                if not data:
                    break
                self.wfile.write(data)
                sent += len(data)
                if rate > 0:
                    ahead = began + sent / rate - time.monotonic()
                    if ahead > 0 and self.state.stopping.wait(ahead):
                        return self._abort()
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
            return
        if fault.get("stall"):
            return self._stall(float(fault.get("stall_seconds", 300)))
        if cut is not None and sent < length and not fault.get("stall"):
            if fault.get("abort", True):
                return self._abort()
            self.close_connection = True

    def _endless(self, status, headers, source, start, length, seconds):
        """The real answer, then blanks for ever: no Content-Length, so the body ends only when
        the client leaves, `seconds` pass or the server stops."""
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command == "HEAD":
            return
        padded = _PaddedSource(source, start, length)
        deadline = time.monotonic() + seconds
        sent = 0
        try:
            while not self.state.stopping.is_set() and time.monotonic() < deadline:
                data = padded.read(sent, CHUNK)
                self.wfile.write(data)
                sent += len(data)
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def _stall(self, seconds):
        """Keeps the connection open and silent until the client leaves, time runs out or we stop."""
        deadline = time.monotonic() + seconds
        while not self.state.stopping.is_set() and time.monotonic() < deadline:
            try:
                readable, _, _ = select.select([self.connection], [], [], 0.2)
                if readable and not self.connection.recv(4096, socket.MSG_PEEK):
                    break
            except OSError:
                break
        self.close_connection = True

    def _abort(self):
        """Ends the connection with a reset, as a broken line looks to the client."""
        self.close_connection = True
        try:
            # Give the bytes already written time to reach the client (until the peer has
            # acknowledged them all, at most 2 s) before the reset overtakes them.
            deadline = time.monotonic() + 2.0
            while time.monotonic() < deadline and _unacknowledged(self.connection) > 0:
                time.sleep(0.01)
            time.sleep(0.05)
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            os.close(self.connection.detach())
        except OSError:
            pass

    # --- control interface --------------------------------------------------------------------

    def _json(self, status, value):
        payload = json.dumps(value, ensure_ascii=False, indent=1).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json; charset=utf-8")
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(payload)

    def _control(self, name, query, body):
        args = dict(urllib.parse.parse_qsl(query))
        try:
            data = json.loads(body.decode("utf-8")) if body.strip() else {}
        except (ValueError, UnicodeDecodeError) as err:
            return self._json(400, {"error": "bad JSON: %s" % err})
        post = self.command == "POST"
        state, wb = self.state, self.state.weibo
        try:
            if name == "ping":
                return self._json(200, {"ok": True, "port": self.server.server_port})
            if name == "hits":
                with state.lock:
                    return self._json(200, dict(state.hits))
            if name == "requests":
                prefix = args.get("prefix", "")
                since = int(args.get("since", 0))
                with state.lock:
                    found = [e for e in state.log[since:] if e["path"].startswith(prefix)]
                    return self._json(200, found)
            if name == "reset" and post:
                state.reset()
                wb.reset()
                return self._json(200, {"ok": True})
            if name == "requests/clear" and post:
                with state.lock:
                    state.log, state.hits = [], Counter()
                return self._json(200, {"ok": True})
            if name == "faults":
                if post:
                    added = data if isinstance(data, list) else [data]
                    for fault in added:
                        unknown = set(fault) - FAULT_KEYS
                        if unknown or not str(fault.get("path", "")).startswith("/"):
                            return self._json(400, {"error": "bad fault", "unknown": sorted(unknown)})
                        fault.setdefault("times", 1)
                    with state.lock:
                        state.faults.extend(added)
                with state.lock:
                    return self._json(200, list(state.faults))
            if name == "faults/clear" and post:
                with state.lock:
                    state.faults = []
                return self._json(200, {"ok": True})
            if name == "counts":
                with wb.lock:
                    if post:
                        wb.counts.update({k: str(v) for k, v in data.items()})
                    return self._json(200, wb.counts)
            if name == "avatar" and post:
                # {"kind": "placeholder"} or {"body_base64": ..., "content_type": ...}; {} restores
                # the built-in picture.
                if data.get("kind") == "placeholder":
                    avatar = ("image/gif", weibo.placeholder_gif())
                elif "body_base64" in data:
                    avatar = (data.get("content_type", "image/jpeg"), base64.b64decode(data["body_base64"]))
                else:
                    avatar = None
                with wb.lock:
                    wb.avatar = avatar
                return self._json(200, {"ok": True})
            if name == "user":
                with wb.lock:
                    if post:
                        wb.user.update({k: str(v) for k, v in data.items()})
                    return self._json(200, wb.user)
            if name == "tokens":
                if post:
                    wb.add_token(data["token"], data["secret"],
                                 data.get("consumer", wb.default_consumer[0]),
                                 data.get("kind", "access"), data.get("user_id", wb.user["id"]))
                    with wb.lock:
                        token = wb.tokens[data["token"]]
                        token.verifier = data.get("verifier", "")
                        token.authorized = bool(data.get("authorized", token.verifier))
                with wb.lock:
                    return self._json(200, [t.as_json() for t in wb.tokens.values()])
            if name == "consumers" and post:
                with wb.lock:
                    wb.consumers[data["key"]] = data["secret"]
                    return self._json(200, {"ok": True})
            if name == "settings":
                with wb.lock:
                    if post and "timestamp_window" in data:
                        wb.timestamp_window = data["timestamp_window"]
                    return self._json(200, {"timestamp_window": wb.timestamp_window})
            if name == "served" and not post:
                with wb.lock:
                    return self._json(200, dict(wb.served))
            if name == "answers" and post:
                with wb.lock:
                    path = data["path"].lstrip("/")
                    if data.get("clear"):
                        wb.answers.pop(path, None)
                    else:
                        body_bytes = (base64.b64decode(data["body_base64"])
                                      if "body_base64" in data else data.get("body", "").encode())
                        wb.answers[path] = {"status": int(data.get("status", 200)),
                                            "content_type": data.get(
                                                "content_type", "text/xml; charset=utf-8"),
                                            "body": body_bytes}
                    return self._json(200, {"ok": True})
            if name == "update/publish" and post:
                return self._json(200, publish_update(state.root, data))
        except (KeyError, TypeError, ValueError) as err:
            return self._json(400, {"error": "bad request: %r" % (err,)})
        return self._json(404, {"error": "no control named %s for %s" % (name, self.command)})


# --- update folders, genuine or hostile --------------------------------------------------------

_update_keys = {}  # "module": scripts/update-key.py; "other": a throwaway key of this run


def _update_key_module():
    if "module" not in _update_keys:
        import runpy
        import types
        path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "update-key.py")
        # The script's name has a hyphen, so it is run for its functions rather than imported.
        _update_keys["module"] = types.SimpleNamespace(**runpy.run_path(path, run_name="update_key"))
    return _update_keys["module"]


def _other_key():
    """A P-256 key made for this server run: it signs entries the updater must refuse."""
    if "other" not in _update_keys:
        import subprocess
        import tempfile
        folder = tempfile.mkdtemp(prefix="devserver-key-")
        path = os.path.join(folder, "other.pem")
        subprocess.run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-out", path], check=True, capture_output=True)
        _update_keys["other"] = path
    return _update_keys["other"]


def publish_update(root, data):
    """Writes an update folder under root as a product server (or an attacker holding one) would:
    the program file and a gengxin.xml whose entry is signed as `signing` says. See README.md."""
    if root is None:
        raise ValueError("devserver has no --root")
    folder = os.path.realpath(os.path.join(root, str(data["folder"]).lstrip("/")))
    if not folder.startswith(root + os.sep):
        raise ValueError("folder outside the root")
    name, version = str(data.get("name", "tarn.exe")), str(data["version"])
    if "body_base64" in data:
        content = base64.b64decode(data["body_base64"])
    else:
        source = os.path.realpath(os.path.join(root, str(data["source"]).lstrip("/")))
        if not source.startswith(root + os.sep):
            raise ValueError("source outside the root")
        with open(source, "rb") as f:
            content = f.read()
    if "/" in name or "\\" in name or name in ("", ".", "..", "gengxin.xml"):
        raise ValueError("name must be a file name")
    signing = data.get("signing", "entry")
    keys = _update_key_module()
    if signing == "file":
        # The older form: a signature over the file's SHA-256 alone, no Sha256 attribute.
        key = str(data["key"])
        sig = base64.b64encode(keys.raw_signature(key, data=content)).decode()
        fields = [("Size", str(len(content))), ("Sig", sig)]
    elif signing in ("entry", "other_key"):
        key = str(data["key"]) if signing == "entry" else _other_key()
        signed = dict(keys.sign_entry(key, name, version, content))
        fields = [("Size", signed["size"]), ("Sha256", signed["sha256"]), ("Sig", signed["sig"])]
    else:
        raise ValueError("signing must be entry, file or other_key")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(content)
    manifest = '<?xml version="1.0" encoding="gb2312"?><update><file Ver="%s" Name="%s" %s/></update>' % (
        version, name, " ".join('%s="%s"' % field for field in fields))
    with open(os.path.join(folder, "gengxin.xml"), "w", encoding="ascii") as f:
        f.write(manifest)
    return {"manifest": manifest, "size": len(content)}


class _BytesSource:
    def __init__(self, data):
        self.data = data

    def read(self, offset, n):
        return self.data[offset:offset + n]


class _PaddedSource:
    """length bytes of source from start, then blanks without end."""

    def __init__(self, source, start, length):
        self.source, self.start, self.length = source, start, length

    def read(self, offset, n):
        data = self.source.read(self.start + offset, min(n, self.length - offset)) \
            if offset < self.length else b""
        return data + b" " * (n - len(data))


class _FileSource:
    def __init__(self, f):
        self.f = f

    def read(self, offset, n):
        self.f.seek(offset)
        return self.f.read(n)


def _unacknowledged(sock):
    """Bytes written to sock that the peer has not acknowledged yet (0 where that is unknown)."""
    try:
        import fcntl
        import termios
        return struct.unpack("i", fcntl.ioctl(sock.fileno(), termios.TIOCOUTQ, b"\0\0\0\0"))[0]
    except (ImportError, OSError, AttributeError):
        return 0


def _parse_range(value):
    """(first, last or None) for a single "bytes=N-" or "bytes=N-M" range, else None (ignored)."""
    unit, _, ranges = value.strip().partition("=")
    if unit.strip().lower() != "bytes" or "," in ranges:
        return None
    first, dash, last = ranges.strip().partition("-")
    if not dash or not first.strip().isdigit():
        return None
    first = int(first)
    if last.strip() == "":
        return first, None
    if not last.strip().isdigit() or int(last) < first:
        return None
    return first, int(last)


class DevServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, default=0, help="TCP port on 127.0.0.1; 0 = any free one")
    parser.add_argument("--root", help="folder served at / (pages, /pic/, /update/)")
    parser.add_argument("--consumer-key", default=weibo.DEFAULT_CONSUMER_KEY)
    parser.add_argument("--consumer-secret", default=weibo.DEFAULT_CONSUMER_SECRET)
    parser.add_argument("--verbose", action="store_true", help="log each request on stderr")
    options = parser.parse_args(argv)
    if options.root and not os.path.isdir(options.root):
        parser.error("--root %s is not a folder" % options.root)

    server = DevServer(("127.0.0.1", options.port), Handler)
    server.state = ServerState(options.root,
                               weibo.WeiboState(options.consumer_key, options.consumer_secret))
    server.verbose = options.verbose

    def stop(signum, frame):
        server.state.stopping.set()
        # shutdown() waits for serve_forever to return, so it must not run on that thread.
        threading.Thread(target=server.shutdown, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    print("PORT %d" % server.server_port, flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
