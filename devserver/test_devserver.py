"""Tests of devserver itself, run against a real server process on a free port.

/usr/bin/python3 -m unittest discover -s devserver -p 'test_*.py'
"""

import base64
import hashlib
import hmac
import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import xml.etree.ElementTree as ET

from oauthlib.oauth1 import SIGNATURE_TYPE_AUTH_HEADER, SIGNATURE_TYPE_QUERY, Client

HERE = os.path.dirname(os.path.abspath(__file__))
KEY, SECRET = "5120346987", "7b3e90c4d1f26a85e0c9b7d2f4a61e38"
FILE_SIZE = 100000


def start_server(root):
    proc = subprocess.Popen([sys.executable, os.path.join(HERE, "devserver.py"), "--port", "0",
                             "--root", root], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    line = proc.stdout.readline().decode()
    match = re.fullmatch(r"PORT (\d+)\n", line)
    if not match:
        proc.kill()
        raise RuntimeError("devserver did not start: %r %r" % (line, proc.stderr.read()))
    return proc, int(match.group(1))


def raw_get(port, path, extra_headers="", timeout=5.0):
    """GET over a bare socket: (status, headers, body, error) with whatever arrived before the end."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%sConnection: close\r\n\r\n"
                  % (path, port, extra_headers)).encode())
    data, error = b"", None
    try:
        while True:
            piece = sock.recv(65536)
            if not piece:
                break
            data += piece
    except OSError as err:
        error = err
    finally:
        sock.close()
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = int(lines[0].split()[1]) if lines[0] else 0
    headers = {k.lower(): v.strip() for k, _, v in (l.partition(":") for l in lines[1:])}
    return status, headers, body, error


class ServerCase(unittest.TestCase):
    """One server process for the whole class, reset before each test."""

    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="devserver-test-")
        cls.populate(cls.root)
        cls.proc, cls.port = start_server(cls.root)

    @classmethod
    def populate(cls, root):
        pass

    @classmethod
    def tearDownClass(cls):
        cls.proc.send_signal(signal.SIGTERM)
        try:
            cls.proc.wait(timeout=5)
        finally:
            cls.proc.stdout.close()
            cls.proc.stderr.close()
            shutil.rmtree(cls.root, ignore_errors=True)

    def setUp(self):
        self.control("POST", "reset")

    # --- helpers -----------------------------------------------------------------------------

    def request(self, method, path, headers=None, body=None, timeout=5.0):
        # Headers by hand: http.client would add "Content-Length: 0" to a POST without a body,
        # which the client under test never sends.
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.putrequest(method, path, skip_accept_encoding=True)
            for name, value in (headers or {}).items():
                conn.putheader(name, value)
            if body is not None:
                conn.putheader("Content-Length", str(len(body)))
            conn.endheaders(body)
            resp = conn.getresponse()
            return resp.status, resp.getheaders(), resp.read()
        finally:
            conn.close()

    def control(self, method, name, value=None):
        body = json.dumps(value).encode() if value is not None else None
        status, _, payload = self.request(method, "/_control/" + name, body=body)
        self.assertEqual(status, 200, payload)
        return json.loads(payload)

    def url(self, path):
        return "http://127.0.0.1:%d/weibo/%s" % (self.port, path)

    def signed(self, client, method, path, query=""):
        """Sends a request signed by oauthlib's own client; returns (status, body)."""
        uri = self.url(path) + ("?" + query if query else "")
        uri, headers, _ = client.sign(uri, http_method=method)
        status, _, body = self.request(method, uri[len("http://127.0.0.1:%d" % self.port):],
                                       headers=headers)
        return status, body

    def access_token(self, token="acc0001", secret="accsecret0001"):
        self.control("POST", "tokens", {"token": token, "secret": secret, "kind": "access"})
        return token, secret

    def assert_error_document(self, status, body, code):
        self.assertEqual(status, 401, body)
        root = ET.fromstring(body)
        self.assertEqual(root.tag, "hash")
        self.assertEqual(root.findtext("error_code"), "401")
        self.assertTrue(root.findtext("error").startswith(code + ":"), body)
        self.assertTrue(root.findtext("request"))



class DevServerTest(ServerCase):
    @classmethod
    def populate(cls, root):
        os.makedirs(os.path.join(root, "update"))
        os.makedirs(os.path.join(root, "sina1"))
        cls.program = bytes((i * 7 + i // 251) % 256 for i in range(FILE_SIZE))
        with open(os.path.join(root, "update", "tarn.exe"), "wb") as f:
            f.write(cls.program)
        with open(os.path.join(root, "update", "gengxin.xml"), "wb") as f:
            f.write(b'<?xml version="1.0"?><update><file Ver="2.0" Name="tarn.exe"/></update>')
        with open(os.path.join(root, "tongji.html"), "wb") as f:
            f.write(b"<html>ping</html>")
        with open(os.path.join(root, "sina1", "index.html"), "wb") as f:
            f.write("<html>登录</html>".encode())

    # --- product web server --------------------------------------------------------------

    def test_static_files_and_hit_counts(self):
        for path, expected in [("/tongji.html", b"<html>ping</html>"),
                               ("/tongji.html", b"<html>ping</html>"),
                               ("/sina1/", "<html>登录</html>".encode()),
                               ("/update/gengxin.xml", None),
                               ("/sina1/put.php?abc||def", None)]:
            status, _, body = self.request("GET", path)
            self.assertEqual(status, 200, path)
            if expected is not None:
                self.assertEqual(body, expected)
        for path in ["/missing.html", "/../../etc/passwd", "/update/%2e%2e/%2e%2e/etc/passwd"]:
            self.assertEqual(self.request("GET", path)[0], 404, path)
        hits = self.control("GET", "hits")
        self.assertEqual(hits["/tongji.html"], 2)
        self.assertEqual(hits["/sina1/"], 1)
        self.assertEqual(hits["/missing.html"], 1)
        self.assertNotIn("/_control/hits", hits)

    def test_channel_stand_in_pages(self):
        status, headers, body = self.request("GET", "/channels/music-3.html")
        self.assertEqual(status, 200)
        self.assertIn(b"<title>music-3</title>", body)
        self.assertEqual(self.request("GET", "/channels/")[0], 404)
        self.assertEqual(self.control("GET", "hits")["/channels/music-3.html"], 1)

    def test_hostile_pages(self):
        status, _, body = self.request("GET", "/hostile/open-local.html")
        self.assertEqual(status, 200)
        for target in (b"file:///C:/Windows/System32/cmd.exe", b"search-ms:", b"user:password@",
                       b"window.open("):
            self.assertIn(target, body)
        status, _, body = self.request("GET", "/hostile/forged-hand-off.html")
        self.assertEqual(status, 200)
        self.assertIn(b'<iframe src="/sina1/put.php?forgedtoken||forgedsecret">', body)
        self.assertIn(b"http://localhost:9/sina1/put.php?", body)

    def test_range_requests(self):
        size = FILE_SIZE
        cases = [  # (range header, status, first byte, length)
            ("Range:bytes=300-\r\n", 206, 300, size - 300),
            ("Range: bytes=0-\r\n", 206, 0, size),
            ("Range: bytes=10-19\r\n", 206, 10, 10),
            ("Range: bytes=%d-\r\n" % (size - 1), 206, size - 1, 1),
            ("Range: bytes=%d-\r\n" % size, 416, 0, 0),
            ("Range: bytes=%d-\r\n" % (size + 50), 416, 0, 0),
            ("", 200, 0, size),
        ]
        for header, status, first, length in cases:
            with self.subTest(header=header):
                got, headers, body, error = raw_get(self.port, "/update/tarn.exe", header)
                self.assertIsNone(error)
                self.assertEqual(got, status)
                self.assertEqual(int(headers["content-length"]), length)
                self.assertEqual(body, self.program[first:first + length])
                if status == 206:
                    self.assertEqual(headers["content-range"],
                                     "bytes %d-%d/%d" % (first, first + length - 1, size))
                if status == 416:
                    self.assertEqual(headers["content-range"], "bytes */%d" % size)
        log = self.control("GET", "requests?prefix=/update/")
        self.assertIn("Range:bytes=300-\r\n", log[0]["raw_headers"])

    def test_ignore_range_mode_answers_whole_file_every_time(self):
        self.control("POST", "faults", {"path": "/update/tarn.exe", "ignore_range": True, "times": 0})
        for _ in range(2):
            status, headers, body, _ = raw_get(self.port, "/update/tarn.exe", "Range: bytes=500-\r\n")
            self.assertEqual(status, 200)
            self.assertNotIn("content-range", headers)
            self.assertEqual(body, self.program)

    def test_drops_then_resume_gives_the_whole_file(self):
        # Two broken attempts, at 30 % and 50 % of the file, then a clean one.
        self.control("POST", "faults", [
            {"path": "/update/tarn.exe", "drop_at_fraction": 0.3},
            {"path": "/update/tarn.exe", "drop_at_fraction": 0.5}])
        received, offsets, failures = b"", [], 0
        for _ in range(4):
            extra = "Range:bytes=%d-\r\n" % len(received) if received else ""
            offsets.append(len(received))
            status, headers, body, error = raw_get(self.port, "/update/tarn.exe", extra)
            self.assertEqual(status, 206 if received else 200)
            self.assertEqual(int(headers["content-length"]), FILE_SIZE - len(received))
            received += body
            if len(body) == int(headers["content-length"]):
                break
            failures += 1
        self.assertEqual(offsets, [0, 30000, 50000])
        self.assertEqual(failures, 2)
        self.assertEqual(received, self.program)

    def test_drop_after_bytes_is_a_short_read(self):
        for abort in (False, True):
            with self.subTest(abort=abort):
                self.control("POST", "faults", {"path": "/update/tarn.exe",
                                                "drop_after_bytes": 1234, "abort": abort})
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
                conn.request("GET", "/update/tarn.exe")
                resp = conn.getresponse()
                self.assertEqual(resp.getheader("Content-Length"), str(FILE_SIZE))
                with self.assertRaises((http.client.IncompleteRead, ConnectionResetError)) as caught:
                    resp.read()
                if isinstance(caught.exception, http.client.IncompleteRead):
                    self.assertEqual(caught.exception.partial, self.program[:1234])
                conn.close()
                # The fault was for one request only.
                self.assertEqual(raw_get(self.port, "/update/tarn.exe")[2], self.program)

    def test_faults_shape_the_answer(self):
        cases = [  # (fault, status, content-length, body)
            ({"status": 503}, 503, None, None),
            ({"length_delta": -1}, 200, FILE_SIZE - 1, self.program[:-1]),
            ({"length_delta": 10}, 200, FILE_SIZE + 10, self.program),
        ]
        for fault, status, length, body in cases:
            with self.subTest(fault=fault):
                self.control("POST", "faults", dict(fault, path="/update/tarn.exe"))
                got, headers, got_body, _ = raw_get(self.port, "/update/tarn.exe")
                self.assertEqual(got, status)
                if length is not None:
                    self.assertEqual(int(headers["content-length"]), length)
                    self.assertEqual(got_body, body)
        self.assertEqual(self.control("GET", "faults"), [])

    def test_stall_sends_headers_then_nothing(self):
        for fault, sent in [({"stall": True}, 0), ({"stall": True, "drop_after_bytes": 100}, 100)]:
            with self.subTest(fault=fault):
                self.control("POST", "faults", dict(fault, path="/update/tarn.exe"))
                conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=0.5)
                conn.request("GET", "/update/tarn.exe")
                resp = conn.getresponse()
                self.assertEqual(resp.status, 200)
                self.assertEqual(resp.getheader("Content-Length"), str(FILE_SIZE))
                if sent:
                    self.assertEqual(resp.read(sent), self.program[:sent])
                began = time.monotonic()
                with self.assertRaises(socket.timeout):
                    resp.read(1)
                self.assertLess(time.monotonic() - began, 2)
                conn.close()

    # --- hostile answers of the Weibo stand-in ------------------------------------------------

    def read_raw(self, path, at_most, timeout=5.0):
        """(head, body, closed): what a bare GET of path received, stopping after at_most bytes."""
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=timeout)
        sock.sendall(("GET %s HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n" % path).encode())
        data, closed = b"", False
        try:
            while len(data) < at_most:
                piece = sock.recv(65536)
                if not piece:
                    closed = True
                    break
                data += piece
        finally:
            sock.close()
        head, _, body = data.partition(b"\r\n\r\n")
        return head.decode("latin-1").lower(), body, closed

    def test_endless_body_is_the_answer_then_blanks_without_end(self):
        answer = b'{"result":"ok"}'
        self.control("POST", "faults", {"path": "/weibo/help/test.json", "endless": True})
        head, body, closed = self.read_raw("/weibo/help/test.json", 12 << 20)
        self.assertFalse(closed, "the endless body ended")
        self.assertTrue(head.startswith("http/1.0 200") or head.startswith("http/1.1 200"), head)
        self.assertNotIn("content-length", head)
        self.assertGreaterEqual(len(body), (12 << 20) - 65536 * 2)
        self.assertEqual(body[:len(answer)], answer)
        self.assertEqual(body[len(answer):].strip(b" "), b"")
        # The client that left ended it: the next request is answered as usual.
        self.assertEqual(self.request("GET", "/weibo/help/test.json")[2], answer)

    def test_oversize_pads_a_whole_answer_to_the_size_asked(self):
        token, secret = self.access_token()
        self.control("POST", "counts", {"followers": 7})
        self.control("POST", "faults", [{"path": "/weibo/statuses/unread.xml", "oversize": 9 << 20},
                                        {"path": "/weibo/avatar/1.png", "oversize": 3 << 20}])
        status, body = self.signed(Client(KEY, SECRET, token, secret), "GET", "statuses/unread.xml")
        self.assertEqual((status, len(body)), (200, 9 << 20))
        self.assertEqual(ET.fromstring(body).findtext("followers"), "7")  # still a whole document
        status, headers, body = self.request("GET", "/weibo/avatar/1.png")
        self.assertEqual((int(dict(headers)["Content-Length"]), len(body)), (3 << 20, 3 << 20))
        self.assertTrue(body.startswith(b"\x89PNG"))
        # A refused signature is refused whatever the fault: the fault shapes answers, it does not
        # open the service.
        self.control("POST", "faults", {"path": "/weibo/statuses/unread.xml", "oversize": 1 << 20})
        status, body = self.signed(Client(KEY, SECRET, token, secret + "x"), "GET", "statuses/unread.xml")
        self.assertEqual((status, len(body)), (401, 1 << 20))
        self.assertEqual(ET.fromstring(body).findtext("error_code"), "401")

    def test_weibo_answers_stall_or_drop_as_a_broken_network_does(self):
        token, secret = self.access_token()
        user = Client(KEY, SECRET, token, secret)
        # Headers, then silence.
        self.control("POST", "faults", {"path": "/weibo/statuses/unread.xml", "stall": True})
        with self.assertRaises(socket.timeout):
            self.signed_with_timeout(user, "statuses/unread.xml", 0.5, read_body=True)
        # Silence before the headers.
        self.control("POST", "faults", {"path": "/weibo/account/verify_credentials.xml",
                                        "delay_seconds": 3})
        with self.assertRaises(socket.timeout):
            self.signed_with_timeout(user, "account/verify_credentials.xml", 0.5)
        # A dropped connection after the headers: a reset, no document.
        self.control("POST", "faults", {"path": "/weibo/statuses/unread.xml", "drop_after_bytes": 0})
        with self.assertRaises((http.client.IncompleteRead, ConnectionResetError)):
            self.signed_with_timeout(user, "statuses/unread.xml", 5, read_body=True)
        # Each fault was for one request: the service answers again.
        self.assertEqual(self.signed(user, "GET", "statuses/unread.xml")[0], 200)

    def signed_with_timeout(self, client, path, timeout, read_body=False):
        uri, headers, _ = client.sign(self.url(path), http_method="GET")
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request("GET", uri[len("http://127.0.0.1:%d" % self.port):], headers=headers)
            resp = conn.getresponse()
            return resp.read() if read_body else resp.status
        finally:
            conn.close()

    def test_slow_answer_keeps_its_rate(self):
        self.control("POST", "faults", {"path": "/tongji.html", "bytes_per_second": 40})
        began = time.monotonic()
        status, _, body = self.request("GET", "/tongji.html")
        elapsed = time.monotonic() - began
        self.assertEqual((status, body), (200, b"<html>ping</html>"))
        self.assertGreater(elapsed, 0.3)  # 17 bytes at 40 per second
        self.assertLess(elapsed, 3)

    def test_bad_fault_is_refused(self):
        status, _, _ = self.request("POST", "/_control/faults",
                                    body=json.dumps({"path": "/x", "dorp_after_bytes": 1}).encode())
        self.assertEqual(status, 400)

    # --- Weibo stand-in ----------------------------------------------------------------------

    def test_oauth_dance_end_to_end(self):
        self.control("POST", "counts", {"followers": 3, "comments": 2, "dm": 1, "mentions": 4,
                                        "new_status": 1})
        for kind in (SIGNATURE_TYPE_AUTH_HEADER, SIGNATURE_TYPE_QUERY):
            with self.subTest(signature_type=kind):
                status, body = self.signed(Client(KEY, SECRET, signature_type=kind),
                                           "GET", "oauth/request_token")
                self.assertEqual(status, 200, body)
                issued = dict(urllib.parse.parse_qsl(body.decode()))
                status, _, page = self.request("GET", "/weibo/oauth/authorize?oauth_token=%s"
                                               "&oauth_callback=oob" % issued["oauth_token"])
                self.assertEqual(status, 200)
                pin = re.search(r'<span id="pin">(\d+)</span>', page.decode("utf-8")).group(1)

                exchange = Client(KEY, SECRET, issued["oauth_token"], issued["oauth_token_secret"],
                                  verifier=pin, signature_type=kind)
                status, body = self.signed(exchange, "GET", "oauth/access_token")
                self.assertEqual(status, 200, body)
                access = dict(urllib.parse.parse_qsl(body.decode()))
                self.assertNotEqual(access["oauth_token"], issued["oauth_token"])

                user = Client(KEY, SECRET, access["oauth_token"], access["oauth_token_secret"],
                              signature_type=kind)
                status, body = self.signed(user, "GET", "account/verify_credentials.xml")
                self.assertEqual(status, 200, body)
                doc = ET.fromstring(body)
                self.assertEqual(doc.tag, "user")
                self.assertEqual(doc.findtext("id"), access["user_id"])
                self.assertIn("北京".encode("utf-8"), body)
                self.assertEqual(doc.findtext("location"), "北京 海淀区")
                for field in ["screen_name", "name", "province", "city", "description", "url",
                              "profile_image_url", "domain", "gender", "followers_count",
                              "friends_count", "statuses_count", "favourites_count",
                              "created_at", "following", "verified"]:
                    self.assertIsNotNone(doc.find(field), field)

                status, body = self.signed(user, "GET", "statuses/unread.xml", "with_new_status=1")
                self.assertEqual(status, 200, body)
                counts = ET.fromstring(body)
                self.assertEqual(counts.tag, "count")
                self.assertEqual([counts.findtext(n) for n in
                                  ["followers", "comments", "dm", "mentions", "new_status"]],
                                 ["3", "2", "1", "4", "1"])
                status, body = self.signed(user, "GET", "statuses/unread.xml")
                self.assertIsNone(ET.fromstring(body).find("new_status"))

                # The request token bought one access token, and only one.
                exchange2 = Client(KEY, SECRET, issued["oauth_token"],
                                   issued["oauth_token_secret"], verifier=pin, signature_type=kind)
                self.assertEqual(self.signed(exchange2, "GET", "oauth/access_token")[0], 401)

    def test_wrong_verifier_is_a_form_error_with_40112(self):
        status, body = self.signed(Client(KEY, SECRET), "GET", "oauth/request_token")
        issued = dict(urllib.parse.parse_qsl(body.decode()))
        self.request("GET", "/weibo/oauth/authorize?oauth_token=" + issued["oauth_token"])
        status, body = self.signed(Client(KEY, SECRET, issued["oauth_token"],
                                          issued["oauth_token_secret"], verifier="000000x"),
                                   "GET", "oauth/access_token")
        self.assertEqual(status, 401)
        answer = dict(urllib.parse.parse_qsl(body.decode()))
        self.assertIn("40112", answer["error"])
        self.assertEqual(answer["error_CN"], "授权码错误")

    def test_rejected_requests_get_the_error_document(self):
        token, secret = self.access_token()
        self.control("POST", "consumers", {"key": "999", "secret": "othersecret"})
        self.control("POST", "tokens", {"token": "other01", "secret": "s", "consumer": "999"})
        self.control("POST", "tokens", {"token": "req01", "secret": "s", "kind": "request"})
        cases = [  # (name, client, code)
            ("bad signature", Client(KEY, SECRET + "x", token, secret), "40107"),
            ("wrong token secret", Client(KEY, SECRET, token, secret + "x"), "40107"),
            ("unknown token", Client(KEY, SECRET, "nosuchtoken", secret), "40105"),
            ("token of another consumer", Client(KEY, SECRET, "other01", "s"), "40105"),
            ("request token on the API", Client(KEY, SECRET, "req01", "s"), "40105"),
            ("unknown consumer", Client("123", SECRET, token, secret), "40102"),
            ("old timestamp", Client(KEY, SECRET, token, secret,
                                     timestamp=str(int(time.time()) - 3600)), "40103"),
        ]
        for name, client, code in cases:
            for path in ["account/verify_credentials.xml", "statuses/unread.xml"]:
                with self.subTest(case=name, path=path):
                    self.assert_error_document(*self.signed(client, "GET", path), code)

    def test_reused_nonce_is_refused(self):
        token, secret = self.access_token()
        for kind in (SIGNATURE_TYPE_AUTH_HEADER, SIGNATURE_TYPE_QUERY):
            with self.subTest(signature_type=kind):
                nonce = "fixednonce" + kind
                first = Client(KEY, SECRET, token, secret, nonce=nonce, signature_type=kind)
                self.assertEqual(self.signed(first, "GET", "statuses/unread.xml")[0], 200)
                again = Client(KEY, SECRET, token, secret, nonce=nonce, signature_type=kind)
                self.assert_error_document(*self.signed(again, "GET", "statuses/unread.xml"),
                                           "40104")

    def test_emotions_need_only_a_known_source(self):
        status, _, body = self.request("GET", "/weibo/emotions.xml?source=%s&type=face" % KEY)
        self.assertEqual(status, 200, body)
        self.assertEqual(ET.fromstring(body).findtext("emotion/phrase"), "[哈哈]")
        status, _, body = self.request("GET", "/weibo/emotions.xml?source=nobody")
        self.assertEqual(status, 401)
        self.assertEqual(ET.fromstring(body).findtext("error_code"), "401")

    def test_login_pages_hand_a_working_access_token_to_put_php(self):
        # The root's own sina1/ page wins when it has one (this test root does).
        status, _, page = self.request("GET", "/sina1/")
        self.assertEqual(status, 200)
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=5)
        conn.request("GET", "/sina1/login.php")
        answer = conn.getresponse()
        answer.read()
        self.assertEqual(answer.status, 302)
        location = answer.getheader("Location")
        match = re.fullmatch(r"/sina1/put\.php\?([0-9a-f]+)\|\|([0-9a-f]+)", location)
        self.assertIsNotNone(match, location)
        user = Client(KEY, SECRET, match.group(1), match.group(2))
        status, body = self.signed(user, "GET", "account/verify_credentials.xml")
        self.assertEqual(status, 200, body)
        status, _, body = self.request("GET", location)
        self.assertEqual(status, 200)

    def test_avatar_can_be_the_placeholder_or_a_picture_of_the_test(self):
        status, headers, body = self.request("GET", "/weibo/avatar/1.png")
        self.assertTrue(body.startswith(b"\x89PNG"))
        self.control("POST", "avatar", {"kind": "placeholder"})
        status, headers, body = self.request("GET", "/weibo/avatar/1.png")
        self.assertEqual(body.split(b"\0")[0], b"GIF89a2")
        self.control("POST", "avatar", {"body_base64": base64.b64encode(b"\xff\xd8\xff\xe0jpeg").decode()})
        status, headers, body = self.request("GET", "/weibo/avatar/1.png")
        self.assertEqual(body, b"\xff\xd8\xff\xe0jpeg")
        self.assertEqual(dict(headers)["Content-Type"], "image/jpeg")

    def test_help_test_is_unsigned(self):
        status, _, body = self.request("GET", "/weibo/help/test.json")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body), {"result": "ok"})

    def test_control_answers_and_request_log(self):
        token, secret = self.access_token()
        self.control("POST", "answers", {"path": "statuses/friends_timeline.xml", "status": 200,
                                         "body": "<statuses/>"})
        client = Client(KEY, SECRET, token, secret)
        status, body = self.signed(client, "GET", "statuses/friends_timeline.xml", "count=5")
        self.assertEqual((status, body), (200, b"<statuses/>"))
        log = self.control("GET", "requests?prefix=/weibo/")
        self.assertEqual(len(log), 1)
        self.assertEqual(log[0]["method"], "GET")
        self.assertEqual(log[0]["path"], "/weibo/statuses/friends_timeline.xml?count=5")
        self.assertEqual(log[0]["status"], 200)
        headers = dict(log[0]["headers"])
        self.assertTrue(headers["Authorization"].startswith("OAuth "))

    def test_other_endpoints_echo_what_arrived(self):
        token, secret = self.access_token()
        client = Client(KEY, SECRET, token, secret)
        status, body = self.signed(client, "POST", "statuses/update.xml", "status=%E4%BD%A0+&count=5")
        self.assertEqual(status, 200, body)
        echo = ET.fromstring(body)
        self.assertEqual(echo.tag, "echo")
        self.assertEqual(echo.findtext("method"), "POST")
        self.assertEqual(echo.findtext("path"), "/statuses/update.xml")
        self.assertEqual([(p.findtext("name"), p.findtext("value")) for p in echo.findall("param")],
                         [("status", "你 "), ("count", "5")])
        status, body = self.signed(client, "DELETE", "trends/destroy.json", "trend_id=7")
        self.assertEqual(json.loads(body), {"method": "DELETE", "path": "/trends/destroy.json",
                                            "params": [["trend_id", "7"]]})

    def test_friends_timeline_is_a_page_of_statuses_and_is_counted(self):
        token, secret = self.access_token()
        client = Client(KEY, SECRET, token, secret)
        self.assertEqual(self.control("GET", "served"), {})
        status, body = self.signed(client, "GET", "statuses/friends_timeline.xml", "count=3")
        self.assertEqual(status, 200, body)
        statuses = ET.fromstring(body)
        self.assertEqual(statuses.tag, "statuses")
        self.assertEqual(len(statuses.findall("status")), 3)
        for status_element in statuses.findall("status"):
            self.assertTrue(status_element.findtext("id"))
            self.assertTrue(status_element.findtext("text"))
            self.assertTrue(status_element.findtext("user/screen_name"))
        self.assertEqual(self.control("GET", "served"), {"statuses/friends_timeline.xml": 1})

    def test_multipart_picture_is_checked(self):
        token, secret = self.access_token()
        gif = b"GIF89a\x00\x01\x02"

        def form(name="pic", filename="tu.gif", kind="image/gif", data=gif, extra=b""):
            return (b"--AaB03x\r\nContent-Disposition: form-data; name=\"" + name.encode() +
                    b"\"; filename=\"" + filename.encode() + b"\"\r\nContent-Type: " + kind.encode() +
                    b"\r\n\r\n" + data + extra + b"\r\n--AaB03x--")

        def post(body):
            client = Client(KEY, SECRET, token, secret)
            uri, headers, _ = client.sign(self.url("statuses/upload.xml") + "?status=hi", http_method="POST")
            headers["Content-Type"] = "multipart/form-data; boundary=AaB03x"
            status, _, answer = self.request("POST", uri[len("http://127.0.0.1:%d" % self.port):],
                                             headers=headers, body=body)
            return status, ET.fromstring(answer)

        status, echo = post(form())
        self.assertEqual(status, 200)
        self.assertEqual({e.tag: e.text for e in echo.find("picture")},
                         {"filename": "tu.gif", "content_type": "image/gif", "size": str(len(gif)),
                          "sha256": hashlib.sha256(gif).hexdigest(), "detected": "gif"})
        for bad in [form(name="file"), form(extra=b"\r\n--AaB03x\r\n\r\nmore"), form()[:-2],
                    b"no form at all"]:
            status, error = post(bad)
            self.assertEqual(status, 400, bad)
            self.assertEqual(error.tag, "hash")
            self.assertEqual(error.findtext("error_code"), "400")


def client_encode(text):
    """The client's urlEncode: UTF-8, only letters, digits and -_.~ left as they are."""
    return urllib.parse.quote(text, safe="-_.~")


def client_request(test, method, path, params, pieces, header_form, secret="accsecret0001",
                   token="acc0001"):
    url = test.url(path)
    nonce = hashlib.md5(os.urandom(8)).hexdigest()
    stamp = str(int(time.time()))
    oauth_pieces = ["oauth_consumer_key%3D" + KEY, "oauth_nonce%3D" + nonce,
                    "oauth_signature_method%3DHMAC-SHA1", "oauth_timestamp%3D" + stamp,
                    "oauth_token%3D" + token, "oauth_version%3D1.0a"]
    rest = "%26".join(sorted(oauth_pieces + pieces))
    base = method + "&" + client_encode(url) + "&" + rest
    digest = hmac.new((SECRET + "&" + secret).encode(), base.encode(), hashlib.sha1).digest()
    signature = client_encode(base64.b64encode(digest).decode())
    prefix = "/weibo/" + path
    if header_form:
        auth = ('OAuth oauth_consumer_key="%s",oauth_signature_method="HMAC-SHA1",'
                'oauth_timestamp="%s",oauth_nonce="%s",oauth_version="1.0a",'
                'oauth_token="%s",oauth_signature="%s"' % (KEY, stamp, nonce, token, signature))
        status, _, body = test.request(method, prefix + "?" + params,
                                       headers={"Authorization": auth})
    else:
        status, _, body = test.request("GET", prefix + "?oauth_consumer_key=%s&oauth_signature"
                                       "_method=HMAC-SHA1&oauth_timestamp=%s&oauth_nonce=%s"
                                       "&oauth_version=1.0a&oauth_signature=%s&oauth_token=%s"
                                       % (KEY, stamp, nonce, signature, token))
    return status, body




class ClientFormCases(ServerCase):
    """The client's own wire forms: what it sends must pass, its one known departure must not."""

    def test_client_forms(self):
        self.control("POST", "tokens", {"token": "acc0001", "secret": "accsecret0001"})
        status_text = "我正在用Nimbo听 Radio (1) & more!*"
        cases = [  # (name, method, path, query, base-string pieces, header form, status)
            ("mode 2, query form", "GET", "account/verify_credentials.xml", "", [], False, 200),
            ("mode 3, header form", "GET", "statuses/unread.xml", "with_new_status=1",
             ["with_new_status%3D1"], True, 200),
            ("mode 3, numbers", "GET", "statuses/friends_timeline.xml", "since_id=12&count=20",
             ["since_id%3D12", "count%3D20"], True, 200),
            # Mode 4: the value travels encoded once and is signed encoded twice.
            ("mode 4, POST with Chinese text", "POST", "statuses/update.xml",
             "status=" + client_encode(status_text),
             ["status%3D" + client_encode(client_encode(status_text))], True, 200),
            ("mode 5, ids before the OAuth names", "GET", "statuses/counts.xml", "ids=1,2",
             ["ids%3D" + client_encode(client_encode("1,2"))], True, 200),
            # Mode 3 does not encode values again: a value with an escape in it is signed
            # differently from RFC 5849, and a standard service refuses it.
            ("mode 3, escaped value (departure)", "GET", "statuses/friends_timeline.xml",
             "since_id=1%2C2", ["since_id%3D1%2C2"], True, 401),
        ]
        for name, method, path, query, pieces, header_form, expected in cases:
            with self.subTest(case=name):
                status, body = client_request(self, method, path, query, pieces, header_form)
                self.assertEqual(status, expected, body)
        posts = [e for e in self.control("GET", "requests") if e["method"] == "POST"]
        self.assertEqual(posts[0]["body"], "")
        self.assertNotIn("Content-Length:", posts[0]["raw_headers"])


UPDATE_KEY = os.path.join(HERE, "..", "tests", "fixtures", "update-test-key.pem")


def der_signature(raw):
    """The raw r||s of the updater's signatures as the DER form openssl verifies."""
    def integer(value):
        value = value.lstrip(b"\0") or b"\0"
        if value[0] & 0x80:
            value = b"\0" + value
        return b"\x02" + bytes([len(value)]) + value
    body = integer(raw[:32]) + integer(raw[32:])
    return b"\x30" + bytes([len(body)]) + body


class UpdatePublishTest(ServerCase):
    """The update folders a product server (or an attacker holding one) publishes."""

    @classmethod
    def populate(cls, root):
        os.makedirs(os.path.join(root, "update"))
        cls.program = bytes((i * 13 + i // 7) % 256 for i in range(FILE_SIZE))
        with open(os.path.join(root, "update", "tarn.exe"), "wb") as f:
            f.write(cls.program)

    def verifies(self, data, sig_base64, key_pem=UPDATE_KEY):
        with tempfile.TemporaryDirectory() as folder:
            pub, sig, message = (os.path.join(folder, n) for n in ("pub.pem", "sig.der", "message"))
            subprocess.run(["openssl", "pkey", "-in", key_pem, "-pubout", "-out", pub], check=True)
            with open(sig, "wb") as f:
                f.write(der_signature(base64.b64decode(sig_base64)))
            with open(message, "wb") as f:
                f.write(data)
            return subprocess.run(["openssl", "dgst", "-sha256", "-verify", pub, "-signature", sig, message],
                                  capture_output=True).returncode == 0

    def entry(self, folder):
        status, _, body = self.request("GET", folder + "gengxin.xml")
        self.assertEqual(status, 200)
        return ET.fromstring(re.sub(rb"^<\?xml[^>]*\?>", b"", body))[0].attrib

    def test_signings_of_an_entry(self):
        sha = hashlib.sha256(self.program).hexdigest()
        canonical = ("nimbo-update-entry-v2\nname=%s\nversion=%s\nsize=%d\nsha256=%s\n"
                     % ("tarn.exe", "0.9", FILE_SIZE, sha)).encode()
        rows = [
            # signing, name, what the signature covers under the test key (None: nothing)
            ("entry", "tarn.exe", canonical),
            ("file", "tarn.exe", self.program),
            ("other_key", "tarn.exe", None),
            ("entry", "user.ini", canonical.replace(b"name=tarn.exe", b"name=user.ini")),
        ]
        for i, (signing, name, covered) in enumerate(rows):
            with self.subTest(signing=signing, name=name):
                folder = "/hostile-%d/update/" % i
                self.control("POST", "update/publish", {"folder": folder, "source": "update/tarn.exe", "name": name,
                                                         "version": "0.9", "signing": signing, "key": UPDATE_KEY})
                attrs = self.entry(folder)
                self.assertEqual((attrs["Ver"], attrs["Name"], attrs["Size"]), ("0.9", name, str(FILE_SIZE)))
                self.assertEqual(attrs.get("Sha256"), None if signing == "file" else sha)
                self.assertEqual(self.request("GET", folder + name)[2], self.program)
                for candidate in (canonical, self.program, canonical.replace(b"name=tarn.exe", b"name=user.ini")):
                    self.assertEqual(self.verifies(candidate, attrs["Sig"]), candidate == covered)

    def test_a_published_file_takes_the_update_faults(self):
        self.control("POST", "update/publish", {"folder": "/h/update/", "version": "2.0", "key": UPDATE_KEY,
                                                 "body_base64": base64.b64encode(self.program).decode()})
        self.control("POST", "faults", [{"path": "/h/update/tarn.exe", "length_delta": 5},
                                        {"path": "/h/update/tarn.exe", "length_delta": -1000}])
        status, headers, body, _ = raw_get(self.port, "/h/update/tarn.exe")
        self.assertEqual((status, headers["content-length"], body), (200, str(FILE_SIZE + 5), self.program))
        status, headers, body, _ = raw_get(self.port, "/h/update/tarn.exe")
        self.assertEqual((status, headers["content-length"], body), (200, str(FILE_SIZE - 1000), self.program[:-1000]))

    def test_bad_publications_are_refused(self):
        for bad in [{"folder": "/../outside/", "source": "update/tarn.exe", "version": "1", "key": UPDATE_KEY},
                    {"folder": "/x/", "source": "/../../etc/passwd", "version": "1", "key": UPDATE_KEY},
                    {"folder": "/x/", "source": "update/tarn.exe", "version": "1", "name": "../a", "key": UPDATE_KEY},
                    {"folder": "/x/", "source": "update/tarn.exe", "version": "1 0", "key": UPDATE_KEY},
                    {"folder": "/x/", "source": "update/tarn.exe", "version": "1", "signing": "none"},
                    {"source": "update/tarn.exe", "version": "1", "key": UPDATE_KEY}]:
            with self.subTest(bad=bad):
                status, _, _ = self.request("POST", "/_control/update/publish", body=json.dumps(bad).encode())
                self.assertEqual(status, 400)


class StopTest(unittest.TestCase):
    def test_sigterm_stops_promptly_even_with_a_stalled_client(self):
        root = tempfile.mkdtemp(prefix="devserver-test-")
        try:
            with open(os.path.join(root, "f.bin"), "wb") as f:
                f.write(b"x" * 1000)
            proc, port = start_server(root)
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
            conn.request("POST", "/_control/faults", body=json.dumps({"path": "/f.bin",
                                                                     "stall": True}))
            conn.getresponse().read()
            stalled = socket.create_connection(("127.0.0.1", port), timeout=5)
            stalled.sendall(b"GET /f.bin HTTP/1.1\r\nHost: x\r\n\r\n")
            self.assertTrue(stalled.recv(100).startswith(b"HTTP/1.1 200"))
            began = time.monotonic()
            proc.send_signal(signal.SIGTERM)
            self.assertEqual(proc.wait(timeout=5), 0)
            self.assertLess(time.monotonic() - began, 3)
            stalled.close()
            conn.close()
            proc.stdout.close()
            proc.stderr.close()
        finally:
            shutil.rmtree(root, ignore_errors=True)

    def test_listens_on_loopback_only(self):
        root = tempfile.mkdtemp(prefix="devserver-test-")
        proc, port = start_server(root)
        try:
            out = subprocess.run(["ss", "-ltnH", "sport = :%d" % port], capture_output=True,
                                 text=True).stdout if shutil.which("ss") else ""
            if out:
                self.assertIn("127.0.0.1:%d" % port, out)
                self.assertNotIn("0.0.0.0:%d" % port, out)
        finally:
            proc.terminate()
            proc.wait(timeout=5)
            proc.stdout.close()
            proc.stderr.close()
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
