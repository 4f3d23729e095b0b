#!/usr/bin/env python3
"""The board on PostgreSQL: the p99 of a game kept and of a page listed at
100,000 games (grulk_board_bench against a temporary cluster), and verified
games a second with one server and with two servers on the one database,
each sent from many addresses at once through a trusted proxy's header.

Runs Debian's PostgreSQL in a temporary cluster as an unprivileged user
(nobody, when run as root) on a Unix socket in a temporary folder; without
PostgreSQL's programs it says so in one line and stops.
Usage: board_scale.py GRULK-SERVER BOARD-BENCH RECORDING [GAMES]"""
import concurrent.futures
import http.client
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

SERVER, BENCH, RECORDING = sys.argv[1:4]
GAMES = sys.argv[4] if len(sys.argv) > 4 else "100000"
PG_BIN = os.environ.get("GRULK_PG_BIN", "/usr/lib/postgresql/15/bin")
SENDS = 600  # games sent to the servers in each run

if not os.path.exists(os.path.join(PG_BIN, "initdb")):
    print("board on PostgreSQL: skipped, PostgreSQL's programs are not in", PG_BIN)
    sys.exit(0)

folder = tempfile.mkdtemp(prefix="grulk-pg-bench-")
data = os.path.join(folder, "data")
as_owner = []
if os.geteuid() == 0:
    nobody = pwd.getpwnam("nobody")
    os.chown(folder, nobody.pw_uid, nobody.pw_gid)
    as_owner = ["runuser", "-u", "nobody", "--"]
environment = dict(os.environ, PGHOST=folder, PGUSER="grulk")


def owner(*command):
    subprocess.run(as_owner + list(command), check=True, timeout=60, stdout=subprocess.DEVNULL)


def address(database):
    return "postgresql://grulk@/%s?host=%s" % (database, folder)


def send(port, index, text):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    body = json.dumps({"name": "Bench%d" % (index % 1000), "recording": text})
    # Another address a game: the limit of games a minute from one address stays out of the way.
    headers = {"Content-Type": "application/json", "X-Forwarded-For": "10.%d.%d.1" % (index // 250, index % 250)}
    connection.request("POST", "/api/games", body, headers)
    response = connection.getresponse()
    response.read()
    connection.close()
    return response.status


def start_server(database):
    process = subprocess.Popen([SERVER, "--allow-root", "--port", "0", "--database", address(database),
                                "--trust-proxy", "127.0.0.1", "--queue", "4096"],
                               env=environment, stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if not line.startswith("listening on"):
        raise SystemExit("the server did not start: " + line)
    return process, int(line.strip().rsplit(":", 1)[1])


def verified_a_second(database, servers):
    owner(os.path.join(PG_BIN, "createdb"), "-h", folder, "-U", "grulk", database)
    started = [start_server(database) for _ in range(servers)]
    ports = [port for _, port in started]
    with open(RECORDING) as f:
        text = f.read()
    try:
        begin = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(64) as pool:
            statuses = list(pool.map(lambda i: send(ports[i % len(ports)], i, text), range(SENDS)))
        took = time.monotonic() - begin
    finally:
        for process, _ in started:
            process.terminate()
            process.wait(10)
    kept = sum(status in (200, 201) for status in statuses)
    busy = sum(status == 503 for status in statuses)
    print("verified games a second, %d server%s on one PostgreSQL, %d cores: %.0f (%d of %d kept, %d busy)"
          % (servers, "" if servers == 1 else "s", os.cpu_count(), kept / took, kept, SENDS, busy))


try:
    owner(os.path.join(PG_BIN, "initdb"), "-D", data, "-U", "grulk", "--auth=trust", "--no-sync")
    owner(os.path.join(PG_BIN, "pg_ctl"), "-D", data, "-l", os.path.join(folder, "log"), "-w", "-t", "30",
          "-o", "-k %s -c listen_addresses='' -c fsync=off" % folder, "start")
    owner(os.path.join(PG_BIN, "createdb"), "-h", folder, "-U", "grulk", "bench")
    subprocess.run([BENCH, RECORDING, GAMES, address("bench")], check=True, env=environment)
    verified_a_second("one", 1)
    verified_a_second("two", 2)
finally:
    subprocess.run(as_owner + [os.path.join(PG_BIN, "pg_ctl"), "-D", data, "-m", "fast", "stop"],
                   timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(folder, ignore_errors=True)
