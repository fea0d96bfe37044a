"""Weibo API v1 stand-in: OAuth 1.0a token exchanges and the few endpoints the programs read.

Signatures are checked with python3-oauthlib's RFC 5849 functions, never with code of our own,
so a client that signs wrongly cannot pass by sharing our mistakes.
"""

import hashlib
import hmac
import json
import re
import secrets
import struct
import threading
import time
import urllib.parse
import zlib
from xml.sax.saxutils import escape as xml_escape

from oauthlib.oauth1.rfc5849 import signature as rfc5849

DEFAULT_CONSUMER_KEY = "5120346987"
DEFAULT_CONSUMER_SECRET = "7b3e90c4d1f26a85e0c9b7d2f4a61e38"

# Error codes of our own numbering; the client only looks at error_code being non-empty and,
# in the token exchanges, at "40112" in the error text.
ERR_PARAMS = ("40101", "Error: missing or malformed oauth parameters!", "缺少或错误的OAuth参数")
ERR_CONSUMER = ("40102", "Error: unknown consumer key!", "未知的应用")
ERR_TIMESTAMP = ("40103", "Error: timestamp refused!", "时间戳错误")
ERR_NONCE = ("40104", "Error: nonce already used!", "随机数重复")
ERR_TOKEN = ("40105", "Error: token unknown or not valid here!", "令牌无效")
ERR_SIGNATURE = ("40107", "Error: signature does not match!", "签名错误")
ERR_VERIFIER = ("40112", "Error: verifier does not match!", "授权码错误")

DEFAULT_USER = {
    "id": "1904178193",
    "screen_name": "云端听歌的猫",
    "name": "云端听歌的猫",
    "province": "11",
    "city": "8",
    "location": "北京 海淀区",
    "description": "喜欢音乐、电影和一切好玩的东西。",
    "url": "http://blog.example.invalid/cat",
    "profile_image_url": "",  # filled from the request's own address
    "domain": "yunduanmao",
    "gender": "f",
    "followers_count": "128",
    "friends_count": "96",
    "statuses_count": "1024",
    "favourites_count": "12",
    "created_at": "Tue Dec 07 10:00:00 +0800 2010",
    "following": "false",
    "allow_all_act_msg": "false",
    "geo_enabled": "true",
    "verified": "false",
}

DEFAULT_COUNTS = {"status": "0", "followers": "0", "comments": "0", "dm": "0", "mentions": "0",
                  "new_status": "0"}


class Token:
    def __init__(self, key, secret, consumer, kind, user_id=""):
        self.key, self.secret, self.consumer, self.kind = key, secret, consumer, kind
        self.user_id = user_id
        self.verifier = ""
        self.authorized = False

    def as_json(self):
        return {"token": self.key, "secret": self.secret, "consumer": self.consumer,
                "kind": self.kind, "user_id": self.user_id, "verifier": self.verifier,
                "authorized": self.authorized}


class OAuthError(Exception):
    def __init__(self, err):
        super().__init__(err[1])
        self.code, self.text, self.text_cn = err


class WeiboState:
    """Everything the stand-in remembers; one lock, held only for short dictionary work."""

    def __init__(self, consumer_key=DEFAULT_CONSUMER_KEY, consumer_secret=DEFAULT_CONSUMER_SECRET):
        self.lock = threading.Lock()
        self.default_consumer = (consumer_key, consumer_secret)
        self.reset()

    def reset(self):
        with self.lock:
            self.consumers = {self.default_consumer[0]: self.default_consumer[1]}
            self.tokens = {}
            self.nonces = set()
            self.user = dict(DEFAULT_USER)
            self.counts = dict(DEFAULT_COUNTS)
            self.answers = {}
            # API paths answered after a good signature, and how often: tests ask whether the
            # friends timeline was fetched.
            self.served = {}
            # The avatar the stand-in serves: (content type, bytes); None is the built-in PNG.
            self.avatar = None
            # Seconds a timestamp may differ from our clock; None switches the check off.
            self.timestamp_window = 600

    def new_token(self, consumer, kind, user_id=""):
        token = Token(secrets.token_hex(16), secrets.token_hex(16), consumer, kind, user_id)
        with self.lock:
            self.tokens[token.key] = token
        return token

    def add_token(self, key, secret, consumer, kind, user_id):
        with self.lock:
            self.tokens[key] = Token(key, secret, consumer, kind, user_id)

    def verify(self, method, url, query, headers, body, content_type, want_kind, check_token):
        """Checks one signed request the way an RFC 5849 service does; returns (consumer, token).

        want_kind: "request", "access" or None (request-token exchange: no token at all)."""
        try:
            form_body = body.decode("utf-8") if content_type.startswith(
                "application/x-www-form-urlencoded") else ""
            params = rfc5849.collect_parameters(uri_query=query, body=form_body, headers=headers,
                                                exclude_oauth_signature=False)
        except (ValueError, UnicodeDecodeError):
            raise OAuthError(ERR_PARAMS)
        oauth = {}
        for name, value in params:
            if name.startswith("oauth_"):
                if name in oauth:
                    raise OAuthError(ERR_PARAMS)
                oauth[name] = value
        for name in ("oauth_consumer_key", "oauth_signature", "oauth_timestamp", "oauth_nonce"):
            if not oauth.get(name):
                raise OAuthError(ERR_PARAMS)
        if oauth.get("oauth_signature_method") != "HMAC-SHA1":
            raise OAuthError(ERR_PARAMS)
        # The client writes oauth_version "1.0a", which RFC 5849 does not allow; the service
        # took it, so any version passes (it is signed like every other parameter anyway).
        consumer = oauth["oauth_consumer_key"]
        with self.lock:
            consumer_secret = self.consumers.get(consumer)
            token = self.tokens.get(oauth.get("oauth_token", "")) if want_kind else None
        if consumer_secret is None:
            raise OAuthError(ERR_CONSUMER)
        if want_kind and (token is None or token.consumer != consumer or
                          (check_token and token.kind != want_kind)):
            raise OAuthError(ERR_TOKEN)

        unsigned = [(n, v) for n, v in params if n != "oauth_signature"]
        try:
            base = rfc5849.signature_base_string(
                method, rfc5849.base_string_uri(url), rfc5849.normalize_parameters(unsigned))
        except ValueError:
            raise OAuthError(ERR_PARAMS)
        expected = rfc5849.sign_hmac_sha1(base, consumer_secret, token.secret if token else "")
        if not hmac.compare_digest(expected.encode(), oauth["oauth_signature"].encode()):
            raise OAuthError(ERR_SIGNATURE)

        try:
            stamp = int(oauth["oauth_timestamp"])
        except ValueError:
            raise OAuthError(ERR_TIMESTAMP)
        with self.lock:
            window = self.timestamp_window
            if window is not None and abs(time.time() - stamp) > window:
                raise OAuthError(ERR_TIMESTAMP)
            # Nonces are remembered only for requests that proved their signature, so a forger
            # cannot burn a legitimate client's nonces.
            seen = (consumer, oauth["oauth_nonce"])
            if seen in self.nonces:
                raise OAuthError(ERR_NONCE)
            self.nonces.add(seen)
        return consumer, token, oauth


def user_xml(user):
    rows = "".join("  <%s>%s</%s>\n" % (k, xml_escape(v), k) for k, v in user.items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<user>\n%s</user>\n' % rows).encode("utf-8")


def counts_xml(counts, with_new_status):
    names = ["status", "followers", "comments", "dm", "mentions"]
    if with_new_status:
        names.append("new_status")
    rows = "".join("  <%s>%s</%s>\n" % (n, xml_escape(counts.get(n, "0")), n) for n in names)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<count>\n%s</count>\n' % rows).encode("utf-8")


def error_xml(request_path, err, status="401"):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<hash>\n  <request>%s</request>\n'
            '  <error_code>%s</error_code>\n  <error>%s:%s</error>\n</hash>\n'
            % (xml_escape(request_path), status, err.code, xml_escape(err.text))).encode("utf-8")


def echo_xml(echo):
    params = "".join("  <param><name>%s</name><value>%s</value></param>\n"
                     % (xml_escape(n), xml_escape(v)) for n, v in echo["params"])
    picture = ""
    if "picture" in echo:
        picture = "  <picture>\n%s  </picture>\n" % "".join(
            "    <%s>%s</%s>\n" % (k, xml_escape(str(v)), k) for k, v in echo["picture"].items())
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<echo>\n  <method>%s</method>\n  <path>%s</path>\n'
            '%s%s</echo>\n' % (xml_escape(echo["method"]), xml_escape(echo["path"]), params, picture)
            ).encode("utf-8")


PICTURE_TYPES = {b"\xff\xd8": "jpg", b"\x89PNG": "png", b"GIF8": "gif"}


def read_picture_form(content_type, body):
    """The one part "pic" of the client's multipart form: a dict describing the picture, or a
    text saying what is wrong with the form."""
    boundary = content_type.partition("boundary=")[2].strip().strip('"')
    if not boundary:
        return "multipart form without a boundary"
    opening, closing = b"--" + boundary.encode() + b"\r\n", b"\r\n--" + boundary.encode() + b"--"
    if not body.startswith(opening) or not body.endswith(closing):
        return "multipart form not framed by its boundary"
    part = body[len(opening):-len(closing)]
    head, sep, data = part.partition(b"\r\n\r\n")
    if not sep:
        return "multipart part without a header"
    if (b"\r\n--" + boundary.encode()) in data:
        return "more than one part"
    lines = head.decode("latin-1").split("\r\n")
    disposition = next((l for l in lines if l.lower().startswith("content-disposition:")), "")
    part_type = next((l.split(":", 1)[1].strip() for l in lines if l.lower().startswith("content-type:")), "")
    name = re.search(r'name="([^"]*)"', disposition)
    filename = re.search(r'filename="([^"]*)"', disposition)
    if not name or name.group(1) != "pic":
        return "the part is not named pic"
    if not filename:
        return "the part has no file name"
    detected = next((t for lead, t in PICTURE_TYPES.items() if data.startswith(lead)), "")
    return {"filename": filename.group(1), "content_type": part_type, "size": len(data),
            "sha256": hashlib.sha256(data).hexdigest(), "detected": detected}


def friends_timeline(user, args):
    """A page of statuses of people the user follows, newest first, in the service's shape."""
    texts = ["今天天气不错，出去走走。", "刚听完一张新专辑，推荐给大家！", "周末一起看电影吗？",
             "Nimbo 真好用 http://t.cn/h5mwx", "晚安，明天见。"]
    count = int(args.get("count") or 5)
    statuses = []
    for i in range(min(max(count, 1), len(texts))):
        statuses.append({
            "created_at": "Mon Dec 13 %02d:00:00 +0800 2010" % (10 - i),
            "id": str(5000000000 + 100 - i), "text": texts[i], "source": "Nimbo",
            "favorited": "false", "truncated": "false",
            "user": {"id": str(1700000000 + i), "screen_name": "好友%d" % (i + 1),
                     "profile_image_url": "", "gender": "m" if i % 2 else "f"},
        })
    return statuses


def statuses_xml(statuses):
    def fields(d, indent):
        out = ""
        for k, v in d.items():
            if isinstance(v, dict):
                out += "%s<%s>\n%s%s</%s>\n" % (indent, k, fields(v, indent + "  "), indent, k)
            else:
                out += "%s<%s>%s</%s>\n" % (indent, k, xml_escape(v), k)
        return out
    rows = "".join("  <status>\n%s  </status>\n" % fields(s, "    ") for s in statuses)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<statuses>\n%s</statuses>\n' % rows).encode("utf-8")


def error_json(request_path, err):
    return json.dumps({"request": request_path, "error_code": "401",
                       "error": "%s:%s" % (err.code, err.text)}, ensure_ascii=False).encode("utf-8")


def error_form(err):
    # The token exchanges answer in form encoding; the client reads error_CN and error from it.
    return urllib.parse.urlencode({"error_code": "401", "error": "%s:%s" % (err.code, err.text),
                                   "error_CN": err.text_cn},
                                  quote_via=urllib.parse.quote).encode("ascii")


def avatar_png(size=50):
    """A plain orange square: enough for a picture decoder, without shipping a binary file."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\x00" + b"\xf0\x80\x20" * size for _ in range(size))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def placeholder_gif(width=50, height=50):
    """The service's stand-in avatar: a one-colour GIF89a whose width byte reads "2" (50)."""
    return (b"GIF89a" + struct.pack("<HH", width, height) + b"\x80\x00\x00" +
            b"\xcc\xcc\xcc\x00\x00\x00" + b"\x2c" + struct.pack("<HHHH", 0, 0, width, height) +
            b"\x00\x02\x02\x44\x01\x00\x3b")


def pin_page(token, verifier):
    return ("""<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>授权成功</title></head>
<body><p>应用已获得授权。请把下面的授权码输入到应用中：</p>
<p>授权码：<span id="pin">%s</span></p>
<p style="display:none" id="token">%s</p></body></html>
""" % (verifier, xml_escape(token))).encode("utf-8")


class WeiboApi:
    """Answers requests under the prefix; returns (status, content_type, body)."""

    def __init__(self, state):
        self.state = state

    def handle(self, method, sub_path, full_path, url, query, headers, body, content_type):
        path = sub_path.lstrip("/")
        fmt = "json" if path.endswith(".json") else "xml"
        if path.startswith("avatar/"):
            with self.state.lock:
                avatar = self.state.avatar
            return (200,) + avatar if avatar else (200, "image/png", avatar_png())
        try:
            if path == "oauth/request_token":
                return self._request_token(method, url, query, headers, body, content_type)
            if path == "oauth/access_token":
                return self._access_token(method, url, query, headers, body, content_type)
            if path == "oauth/authorize":
                return self._authorize(query)
            if path in ("emotions.xml", "emotions.json"):
                return self._emotions(fmt, query)
            if path in ("help/test.json", "help/test.xml"):
                if fmt == "json":
                    return 200, "application/json; charset=utf-8", b'{"result":"ok"}'
                return 200, "text/xml; charset=utf-8", (
                    b'<?xml version="1.0" encoding="UTF-8"?>\n<ok>true</ok>\n')
            self.state.verify(method, url, query, headers, body, content_type, "access", True)
        except OAuthError as err:
            if path.startswith("oauth/"):
                return 401, "text/plain; charset=utf-8", error_form(err)
            request_path = "/" + path
            if fmt == "json":
                return 401, "application/json; charset=utf-8", error_json(request_path, err)
            return 401, "text/xml; charset=utf-8", error_xml(request_path, err)

        picture = None
        if content_type.startswith("multipart/form-data"):
            picture = read_picture_form(content_type, body)
            if isinstance(picture, str):
                return 400, "text/xml; charset=utf-8", error_xml("/" + path, OAuthError(
                    ("40013", "Error: " + picture, "图片格式错误")), "400")
        with self.state.lock:
            canned = self.state.answers.get(path)
            user = dict(self.state.user)
            counts = dict(self.state.counts)
            self.state.served[path] = self.state.served.get(path, 0) + 1
        if canned is not None:
            return canned["status"], canned["content_type"], canned["body"]
        args = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
        if path in ("account/verify_credentials.xml", "account/verify_credentials.json"):
            if not user.get("profile_image_url"):
                user["profile_image_url"] = url.split("/account/")[0] + "/avatar/" + user["id"] + ".png"
            if fmt == "json":
                return 200, "application/json; charset=utf-8", json.dumps(
                    user, ensure_ascii=False).encode("utf-8")
            return 200, "text/xml; charset=utf-8", user_xml(user)
        if path in ("statuses/unread.xml", "statuses/unread.json"):
            with_new = args.get("with_new_status") == "1"
            if fmt == "json":
                shown = {k: v for k, v in counts.items() if with_new or k != "new_status"}
                return 200, "application/json; charset=utf-8", json.dumps(shown).encode()
            return 200, "text/xml; charset=utf-8", counts_xml(counts, with_new)
        if path in ("statuses/friends_timeline.xml", "statuses/friends_timeline.json"):
            statuses = friends_timeline(user, args)
            if fmt == "json":
                return 200, "application/json; charset=utf-8", json.dumps(
                    statuses, ensure_ascii=False).encode("utf-8")
            return 200, "text/xml; charset=utf-8", statuses_xml(statuses)
        # Any other endpoint: the signature was good; echo what arrived, so that client tests of
        # the whole catalog can compare it with what they meant to send.
        echo = {"method": method, "path": "/" + path,
                "params": urllib.parse.parse_qsl(query, keep_blank_values=True)}
        if picture is not None:
            echo["picture"] = picture
        if fmt == "json":
            return 200, "application/json; charset=utf-8", json.dumps(echo, ensure_ascii=False).encode("utf-8")
        return 200, "text/xml; charset=utf-8", echo_xml(echo)

    def _emotions(self, fmt, query):
        """Unsigned, like the service's: the application names itself by its source key alone."""
        args = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
        with self.state.lock:
            known = args.get("source", "") in self.state.consumers
        if not known:
            err = OAuthError(ERR_CONSUMER)
            if fmt == "json":
                return 401, "application/json; charset=utf-8", error_json("/emotions." + fmt, err)
            return 401, "text/xml; charset=utf-8", error_xml("/emotions." + fmt, err)
        faces = [{"phrase": "[哈哈]", "type": "face", "category": ""},
                 {"phrase": "[爱你]", "type": "face", "category": ""}]
        if fmt == "json":
            return 200, "application/json; charset=utf-8", json.dumps(faces, ensure_ascii=False).encode("utf-8")
        rows = "".join("  <emotion>\n%s  </emotion>\n" % "".join(
            "    <%s>%s</%s>\n" % (k, xml_escape(v), k) for k, v in face.items()) for face in faces)
        return 200, "text/xml; charset=utf-8", (
            '<?xml version="1.0" encoding="UTF-8"?>\n<emotions>\n%s</emotions>\n' % rows).encode("utf-8")

    def _request_token(self, method, url, query, headers, body, content_type):
        # RFC 5849 wants oauth_callback here; the client never sends it and the service did
        # not insist, so neither do we.
        consumer, _, _ = self.state.verify(method, url, query, headers, body, content_type,
                                           None, False)
        token = self.state.new_token(consumer, "request")
        return 200, "text/plain; charset=utf-8", urllib.parse.urlencode(
            {"oauth_token": token.key, "oauth_token_secret": token.secret}).encode()

    def _authorize(self, query):
        args = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
        with self.state.lock:
            token = self.state.tokens.get(args.get("oauth_token", ""))
            if token is None or token.kind != "request":
                return 401, "text/html; charset=utf-8", (
                    '<!DOCTYPE html><html><head><meta charset="utf-8"><title>授权失败</title>'
                    '</head><body><p>令牌无效</p></body></html>').encode("utf-8")
            if not token.verifier:
                token.verifier = "%06d" % secrets.randbelow(1000000)
            token.authorized = True
            token.user_id = self.state.user["id"]
            verifier = token.verifier
        return 200, "text/html; charset=utf-8", pin_page(token.key, verifier)

    def _access_token(self, method, url, query, headers, body, content_type):
        consumer, token, oauth = self.state.verify(method, url, query, headers, body,
                                                   content_type, "request", True)
        with self.state.lock:
            if not token.authorized or not hmac.compare_digest(
                    token.verifier.encode(), oauth.get("oauth_verifier", "").encode()):
                raise OAuthError(ERR_VERIFIER)
            # A request token buys one access token only.
            del self.state.tokens[token.key]
        access = self.state.new_token(consumer, "access", token.user_id)
        return 200, "text/plain; charset=utf-8", urllib.parse.urlencode(
            {"oauth_token": access.key, "oauth_token_secret": access.secret,
             "user_id": access.user_id}).encode()
