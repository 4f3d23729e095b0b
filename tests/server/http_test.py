#!/usr/bin/env python3
"""The real grulk-server on loopback: hostile requests, slow clients, the
send limit, a full replay queue, SIGTERM's drain and a SIGKILL in a flood.
Usage: http_test.py GRULK-SERVER MAKE-RECORDING REPLAYS-FOLDER"""
import concurrent.futures
import http.client
import json
import os
import signal
import socket
import sqlite3
import subprocess
import sys
import tempfile
import time

SERVER, MAKE_RECORDING, REPLAYS = sys.argv[1:4]
work = tempfile.TemporaryDirectory(prefix="grulk-server-test-")
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


def start(data, *extra):
    site = os.path.join(work.name, "site")
    os.makedirs(site, exist_ok=True)
    with open(os.path.join(site, "index.html"), "w") as page:
        page.write("<title>grulk</title>")
    with open(os.path.join(work.name, "secret.txt"), "w") as outside:
        outside.write("outside the site")
    process = subprocess.Popen([SERVER, "--allow-root", "--port", "0", "--data", data, "--site", site, *extra],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if not line.startswith("listening on"):
        raise SystemExit("the server did not start: " + line + process.stderr.read())
    return process, int(line.strip().rsplit(":", 1)[1])


def request(port, method, path, body=None, headers=None, timeout=10):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    try:
        connection.request(method, path, body=body, headers=headers or {})
    except (BrokenPipeError, ConnectionResetError):
        # Refused before the whole body was sent: the answer is still there.
        return answer_on(connection.sock)
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, dict(response.getheaders()), data


def answer_on(sock):
    data = b""
    try:
        while b"\r\n" not in data:
            got = sock.recv(4096)
            if not got:
                break
            data += got
    except OSError:
        pass
    sock.close()
    parts = data.split(b" ", 2)
    return (int(parts[1]) if len(parts) > 1 else 0), {}, data


def recording(seed):
    path = os.path.join(work.name, "game-%d.rec" % seed)
    if not os.path.exists(path):
        subprocess.run([MAKE_RECORDING, str(seed), os.path.join(REPLAYS, "death.keys"), path], check=True)
    with open(path) as text:
        return text.read()


def send(port, name, text, secret=None, content_type="application/json"):
    body = {"name": name, "recording": text}
    if secret:
        body["secret"] = secret
    return request(port, "POST", "/api/games", json.dumps(body), {"Content-Type": content_type})


def games_in(data):
    with sqlite3.connect(os.path.join(data, "board.sqlite")) as db:
        return db.execute("SELECT count(*) FROM games").fetchone()[0]


def hostile_requests():
    data = os.path.join(work.name, "hostile")
    process, port = start(data)
    with open(os.path.join(REPLAYS, "save_load_printout.rec")) as f:
        reads_a_file = f.read()
    good = recording(7)
    edited = good.replace("key :m", "key :q", 1)
    cases = [
        ("a form, not JSON", "POST", "/api/games", "name=a", {"Content-Type": "application/x-www-form-urlencoded"}, 415),
        ("plain text", "POST", "/api/games", json.dumps({"name": "a", "recording": good}), {"Content-Type": "text/plain"}, 415),
        ("no type", "POST", "/api/games", json.dumps({"name": "a", "recording": good}), {}, 415),
        ("damaged JSON", "POST", "/api/games", "{\"name\":", {"Content-Type": "application/json"}, 400),
        ("no recording", "POST", "/api/games", json.dumps({"name": "a"}), {"Content-Type": "application/json"}, 400),
        ("a blank at the end of the name", "POST", "/api/games", json.dumps({"name": "a ", "recording": good}),
         {"Content-Type": "application/json"}, 400),
        ("a name of 21", "POST", "/api/games", json.dumps({"name": "a" * 21, "recording": good}),
         {"Content-Type": "application/json"}, 400),
        ("a file read during play", "POST", "/api/games", json.dumps({"name": "a", "recording": reads_a_file}),
         {"Content-Type": "application/json"}, 422),
        ("an edited key", "POST", "/api/games", json.dumps({"name": "a", "recording": edited}),
         {"Content-Type": "application/json"}, 422),
        ("a body over the limit", "POST", "/api/games", "{\"name\":\"a\",\"recording\":\"" + "x" * (800 * 1024) + "\"}",
         {"Content-Type": "application/json"}, 413),
        ("a recording over 256 KiB", "POST", "/api/games", json.dumps({"name": "a", "recording": "x" * (257 * 1024)}),
         {"Content-Type": "application/json"}, 413),
        ("a path that climbs", "GET", "/../secret.txt", None, {}, 400),
        ("a path that climbs, escaped", "GET", "/%2e%2e/secret.txt", None, {}, 400),
        ("a NUL in the path", "GET", "/index.html%00", None, {}, 400),
        ("a page of 101", "GET", "/api/board?limit=101", None, {}, 400),
        ("a seed past 32 bits", "GET", "/api/board?seed=4294967296", None, {}, 400),
        ("SQL in the day", "GET", "/api/board?day=x'%20OR%201", None, {}, 400),
        ("a game that is not there", "GET", "/api/games/99/recording", None, {}, 404),
        ("delete without a secret", "DELETE", "/api/games/1", None, {}, 403),
        ("delete a name without a secret", "DELETE", "/api/names/a", None, {}, 403),
        ("an unknown call", "GET", "/api/nothing", None, {}, 404),
        ("POST to the site", "POST", "/index.html", "{}", {"Content-Type": "application/json"}, 405),
    ]
    for what, method, path, body, headers, status in cases:
        got, _, answer = request(port, method, path, body, headers)
        check(got == status, "%s: %d, not %d (%s)" % (what, got, status, answer[:120]))
    # A header that never ends.
    got, _, _ = request(port, "GET", "/api/daily", None, {"X-Long": "y" * 9000})
    check(got in (400, 413, 431), "a header of 9000 bytes: %d" % got)
    check(games_in(data) == 0, "a hostile request stored a game")
    got, _, page = request(port, "GET", "/", None, {})
    check(got == 200 and b"grulk" in page, "the site's index: %d" % got)
    got, _, page = request(port, "GET", "/privacy")
    check(got == 200 and b"addresses" in page, "the privacy page")
    process.send_signal(signal.SIGTERM)
    check(process.wait(10) == 0, "SIGTERM ends it with 0")


def slow_clients_and_limits():
    data = os.path.join(work.name, "slow")
    process, port = start(data, "--replays", "1", "--queue", "1")
    slow = []
    for _ in range(32):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET /api/daily HTTP/1.1\r\nHost: x\r\nX-Slow: ")
        slow.append(s)
    started = time.monotonic()
    got, _, _ = request(port, "GET", "/api/daily")
    took = time.monotonic() - started
    print("with 32 slow clients /api/daily took %.4f s" % took)
    check(got == 200 and took < 0.5, "the board answers at once with 32 slow clients (%.3f s)" % took)
    # A whole request within 10 s: a client that trickles is cut off.
    trickler = slow[0]
    trickler.settimeout(1)
    cut = False
    deadline = time.monotonic() + 14
    while time.monotonic() < deadline and not cut:
        try:
            trickler.sendall(b"a")
            if trickler.recv(1) == b"":
                cut = True
        except socket.timeout:
            pass
        except OSError:
            cut = True
    check(cut and time.monotonic() - started < 13, "a request still coming after 10 s is cut off")
    for s in slow:
        s.close()

    # Ten games a minute from one address, then 429; distinct games, one replay at a time.
    statuses = []
    with concurrent.futures.ThreadPoolExecutor(12) as pool:
        for got, headers, _ in pool.map(lambda seed: send(port, "F%d" % seed, recording(seed)), range(100, 112)):
            statuses.append((got, headers))
    codes = [s for s, _ in statuses]
    print("twelve sends at once:", sorted(codes))
    check(codes.count(429) == 2, "the eleventh and twelfth games of the minute are 429: %s" % codes)
    check(all(c in (201, 429, 503) for c in codes), "each send is stored, limited or busy: %s" % codes)
    check(all(h.get("Retry-After") for s, h in statuses if s == 503), "503 says Retry-After")
    stored = sum(1 for c in codes if c == 201)
    check(games_in(data) == stored, "every 201 is in the database, nothing else (%d)" % stored)
    process.send_signal(signal.SIGTERM)
    check(process.wait(10) == 0, "SIGTERM ends it with 0")

    # SIGTERM while a game is coming: it is read whole, kept and answered.
    process, port = start(os.path.join(work.name, "drain"))
    body = json.dumps({"name": "Late", "recording": recording(300)}).encode()
    coming = socket.create_connection(("127.0.0.1", port))
    coming.sendall(b"POST /api/games HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                   b"Content-Length: %d\r\n\r\n" % len(body) + body[:100])
    time.sleep(0.2)
    process.send_signal(signal.SIGTERM)
    time.sleep(0.2)
    coming.sendall(body[100:])
    coming.settimeout(10)
    answer = coming.recv(100)
    check(answer.startswith(b"HTTP/1.1 201"), "a request in flight at SIGTERM is answered: %r" % answer[:40])
    check(process.wait(10) == 0, "SIGTERM ends it with 0 once the request is answered")
    check(games_in(os.path.join(work.name, "drain")) == 1, "the game in flight is kept")


def the_answer_is_the_truth():
    data = os.path.join(work.name, "truth")
    process, port = start(data)
    got, _, answer = send(port, "Ann", recording(7))
    first = json.loads(answer)
    check(got == 201 and first["place"] == 1 and len(first["secret"]) == 32, "the first game: %d %s" % (got, answer))
    got, _, answer = send(port, "Bea", recording(7))
    check(got == 200 and json.loads(answer)["id"] == first["id"], "the same game again is the one kept")
    got, _, _ = send(port, "ann", recording(8))
    check(got == 403, "a name taken, whatever its case, needs its secret: %d" % got)
    got, _, answer = send(port, "ANN", recording(8), first["secret"])
    check(got == 201, "with its secret: %d %s" % (got, answer))
    got, _, answer = request(port, "GET", "/api/daily")
    daily = json.loads(answer)
    check(len(daily["day"]) == 10 and 0 <= daily["seed"] < 2**32, "the day's seed: %s" % answer)
    got, _, answer = request(port, "GET", "/api/board?seed=7")
    check(json.loads(answer)["games"][0]["name"] == "Ann", "the seed's board: %s" % answer)
    got, _, watched = request(port, "GET", "/api/games/%d/recording" % first["id"])
    check(got == 200 and watched.startswith(b"grulk-recording"), "a recording of another seed is watched")
    got, _, _ = request(port, "DELETE", "/api/games/%d" % first["id"], None,
                        {"X-Grulk-Name": "Ann", "X-Grulk-Secret": first["secret"]})
    check(got == 200, "its name deletes a game")
    got, _, _ = request(port, "DELETE", "/api/names/Ann", None, {"X-Grulk-Secret": first["secret"]})
    check(got == 200 and games_in(data) == 0, "its name deletes itself with its games")
    # A flood killed at once: every game answered 201 is in the database.
    created = []

    def one(seed):
        try:
            got, _, answer = send(port, "K%d" % seed, recording(seed))
            if got == 201:
                created.append(json.loads(answer)["id"])
        except (OSError, http.client.HTTPException):
            pass

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        futures = [pool.submit(one, seed) for seed in range(200, 210)]
        time.sleep(0.05)
        process.send_signal(signal.SIGKILL)
        concurrent.futures.wait(futures, 20)
    process.wait(10)
    with sqlite3.connect(os.path.join(data, "board.sqlite")) as db:
        kept = {row[0] for row in db.execute("SELECT id FROM games")}
    print("killed in a flood: %d answered 201, %d kept" % (len(created), len(kept)))
    check(set(created) <= kept, "a game answered 201 is lost after SIGKILL")
    # Backup from the command line, the board restarted on the copy.
    process, port = start(data)
    backup = os.path.join(work.name, "backup.sqlite")
    subprocess.run([SERVER, "--allow-root", "--data", data, "--backup", backup], check=True)
    restored = os.path.join(work.name, "restored")
    os.makedirs(restored)
    os.rename(backup, os.path.join(restored, "board.sqlite"))
    check(games_in(restored) == len(kept), "the backup holds every game")
    process.send_signal(signal.SIGTERM)
    check(process.wait(10) == 0, "SIGTERM ends it with 0")


def refuses_root():
    if os.geteuid() != 0:
        return
    got = subprocess.run([SERVER, "--port", "0", "--data", os.path.join(work.name, "root")],
                         capture_output=True, text=True, timeout=10)
    check(got.returncode != 0 and "root" in got.stderr, "it refuses to run as root unless told")


hostile_requests()
slow_clients_and_limits()
the_answer_is_the_truth()
refuses_root()
if failures:
    raise SystemExit("%d failures" % len(failures))
print("all passed")
