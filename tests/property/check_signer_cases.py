#!/usr/bin/python3
"""Runs signer_cases and checks every signed request it prints with oauthlib (RFC 5849): the
parameters collected from the query and the Authorization header, normalised, give the same base
string as ours, and the signature sent is oauthlib's HMAC-SHA1 of it with the two secrets. The
cases marked as departures document where a mode signs differently by design: they must differ.

usage: check_signer_cases.py SIGNER_CASES [count]
"""
import json
import subprocess
import sys
import urllib.parse

from oauthlib.oauth1.rfc5849 import signature as rfc

MODE_NAMES = ["request token", "access token", "token only", "sorted params", "known params", "ids", "tags"]


def check(case):
    uri = case["uri"]
    headers = {"Authorization": case["authorization"]} if case["authorization"] else {}
    query = urllib.parse.urlsplit(uri).query
    collected = rfc.collect_parameters(uri_query=query, headers=headers, exclude_oauth_signature=False)
    sent = [value for name, value in collected if name == "oauth_signature"]
    params = [(name, value) for name, value in collected if name != "oauth_signature"]
    base = rfc.signature_base_string(case["method"], rfc.base_string_uri(uri), rfc.normalize_parameters(params))
    problems = []
    if base != case["base"]:
        problems.append("base strings differ:\n  ours:    %s\n  oauthlib: %s" % (case["base"], base))
    expected = rfc.sign_hmac_sha1(base, case["client_secret"], case["token_secret"])
    if sent != [expected]:
        problems.append("signature sent %r, oauthlib computes %r" % (sent, expected))
    return problems


def main():
    program, count = sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else "500"
    lines = subprocess.run([program, count], check=True, capture_output=True, text=True).stdout.splitlines()
    seed = json.loads(lines[0])["seed"]
    failures, per_mode = 0, [0] * len(MODE_NAMES)
    for line in lines[1:]:
        case = json.loads(line)
        per_mode[case["mode"]] += 1
        problems = check(case)
        if case["departure"]:
            if not problems:
                failures += 1
                print("documented departure no longer departs: %s" % case["departure"])
            continue
        if problems:
            failures += 1
            if failures <= 5:
                print("mode %d (%s) %s %s" % (case["mode"], MODE_NAMES[case["mode"]], case["method"], case["uri"]))
                print("\n".join(problems))
    print("%d signed requests (per mode: %s), seed %d: %d differ from oauthlib"
          % (len(lines) - 1, per_mode, seed, failures))
    if failures:
        print("repeat with NIMBO_PROPERTY_SEED=%d" % seed)
    return 1 if failures or len(lines) < 2 else 0


if __name__ == "__main__":
    sys.exit(main())
