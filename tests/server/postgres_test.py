#!/usr/bin/env python3
"""grulk-server on PostgreSQL: servers that start together migrate once, a
newer schema is refused, no password on the command line, two servers share
one board (distinct games and the same game sent to both at once, a name's
first daily game decided by the database), and a pg_dump restores.

Runs Debian's PostgreSQL in a temporary cluster in a temporary folder, as an
unprivileged user (nobody, when run as root), on a Unix socket in that
folder; a watchdog stops it and removes the folder if this test is killed.
Exits 77 (skipped) without PostgreSQL's programs, except under CI=true.
Usage: postgres_test.py GRULK-SERVER MAKE-RECORDING REPLAYS-FOLDER"""
import concurrent.futures
import http.client
import json
import os
import pwd
import shutil
import signal
import subprocess
import sys
import tempfile

SERVER, MAKE_RECORDING, REPLAYS = sys.argv[1:4]
PG_BIN = os.environ.get("GRULK_PG_BIN", "/usr/lib/postgresql/15/bin")
LONGEST_SECONDS = 600  # the watchdog ends the cluster after this, whatever happens
failures = []

if not os.path.exists(os.path.join(PG_BIN, "initdb")):
    if os.environ.get("CI") == "true":
        raise SystemExit("PostgreSQL's programs are not in " + PG_BIN + " (install postgresql)")
    print("skipped: PostgreSQL's programs are not in", PG_BIN)
    sys.exit(77)


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)


class Cluster:
    """A temporary PostgreSQL cluster owned by an unprivileged user."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="grulk-pg-")
        self.data = os.path.join(self.folder, "data")
        self.as_owner = []
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            os.chown(self.folder, nobody.pw_uid, nobody.pw_gid)
            self.as_owner = ["runuser", "-u", "nobody", "--"]
        password = os.urandom(12).hex()
        password_file = os.path.join(self.folder, "password")
        with open(password_file, "w") as f:
            f.write(password + "\n")
        if self.as_owner:
            os.chown(password_file, pwd.getpwnam("nobody").pw_uid, -1)
        # Clients find the password in a password file, never on a command line.
        self.pgpass = os.path.join(self.folder, "pgpass")
        with open(self.pgpass, "w") as f:
            f.write("*:*:*:grulk:%s\n" % password)
        os.chmod(self.pgpass, 0o600)
        self.environment = dict(os.environ, PGPASSFILE=self.pgpass, PGHOST=self.folder, PGUSER="grulk")
        self.watchdog = subprocess.Popen(
            ["sh", "-c", 'i=0; while kill -0 %d 2>/dev/null && [ $i -lt %d ]; do sleep 1; i=$((i+1)); done; '
             '%s "%s/pg_ctl" -D "%s" -m immediate stop >/dev/null 2>&1; rm -rf "%s"'
             % (os.getpid(), LONGEST_SECONDS, " ".join(self.as_owner), PG_BIN, self.data, self.folder)],
            start_new_session=True, stdin=subprocess.DEVNULL)
        self.owner([os.path.join(PG_BIN, "initdb"), "-D", self.data, "-U", "grulk", "--auth=scram-sha-256",
                    "--pwfile", password_file, "--no-sync"])
        self.owner([os.path.join(PG_BIN, "pg_ctl"), "-D", self.data, "-l", os.path.join(self.folder, "log"),
                    "-w", "-t", "30", "-o", "-k %s -c listen_addresses='' -c fsync=off" % self.folder, "start"])

    def owner(self, command):
        subprocess.run(self.as_owner + command, check=True, timeout=60, stdout=subprocess.DEVNULL)

    def client(self, program, *args, **kwargs):
        return subprocess.run([os.path.join(PG_BIN, program), *args], env=self.environment, timeout=60,
                              check=True, capture_output=True, text=True, **kwargs).stdout

    def sql(self, database, statement):
        return self.client("psql", "-X", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-d", database, "-c", statement).strip()

    def address(self, database):
        return "postgresql://grulk@/%s?host=%s" % (database, self.folder)

    def remove(self):
        subprocess.run(self.as_owner + [os.path.join(PG_BIN, "pg_ctl"), "-D", self.data, "-m", "fast", "stop"],
                       timeout=60, stdout=subprocess.DEVNULL)
        shutil.rmtree(self.folder, ignore_errors=True)
        self.watchdog.kill()


cluster = Cluster()
work = tempfile.TemporaryDirectory(prefix="grulk-pg-test-")


def start(database, *extra):
    process = subprocess.Popen([SERVER, "--allow-root", "--port", "0", "--database", cluster.address(database),
                                *extra], env=cluster.environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    return process


def port_of(process):
    line = process.stdout.readline()
    if not line.startswith("listening on"):
        raise SystemExit("the server did not start: " + line + process.stderr.read())
    return int(line.strip().rsplit(":", 1)[1])


def stop(process):
    process.send_signal(signal.SIGTERM)
    check(process.wait(10) == 0, "SIGTERM ends a server with 0")


def request(port, method, path, body=None, headers=None):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
    connection.request(method, path, body=body, headers=headers or {})
    response = connection.getresponse()
    data = response.read()
    connection.close()
    return response.status, json.loads(data) if data.startswith(b"{") else data


def recording(seed, move=None):
    """A game of death.keys; another third move makes another game of the same seed."""
    path = os.path.join(work.name, "game-%d-%s.rec" % (seed, move))
    keys = os.path.join(REPLAYS, "death.keys")
    if move is not None:
        with open(keys) as f:
            lines = f.read().split("\n")
        keys = path + ".keys"
        with open(keys, "w") as f:
            f.write("\n".join(lines[:2] + [" " + move] + lines[3:]))
    if not os.path.exists(path):
        subprocess.run([MAKE_RECORDING, str(seed), keys, path], check=True)
    with open(path) as text:
        return text.read()


def send(port, name, text, secret=None):
    body = {"name": name, "recording": text}
    if secret:
        body["secret"] = secret
    return request(port, "POST", "/api/games", json.dumps(body), {"Content-Type": "application/json"})


def two_games_of(seed):
    """Two games of the seed that reach an ending, as a board on SQLite finds them."""
    probe = subprocess.Popen([SERVER, "--allow-root", "--port", "0", "--data", os.path.join(work.name, "probe"),
                              "--trust-proxy", "127.0.0.1"], stdout=subprocess.PIPE, text=True)
    port = port_of(probe)
    ending = []
    for digit in range(2, 10):
        text = recording(seed, "m%d" % digit)
        status, _ = request(port, "POST", "/api/games", json.dumps({"name": "Probe%d" % digit, "recording": text}),
                            {"Content-Type": "application/json", "X-Forwarded-For": "10.0.0.%d" % digit})
        if status == 201:
            ending.append(text)
        if len(ending) == 2:
            break
    stop(probe)
    if len(ending) < 2:
        raise SystemExit("no two games of the day's seed reach an ending")
    return ending


def at_once(calls):
    with concurrent.futures.ThreadPoolExecutor(len(calls)) as pool:
        return list(pool.map(lambda call: call[0](*call[1:]), calls))


def servers_starting_together_migrate_once():
    cluster.client("createdb", "board")
    processes = [start("board") for _ in range(4)]
    ports = [port_of(p) for p in processes]
    check(cluster.sql("board", "SELECT string_agg(version::text, ',') FROM board_schema") == "1",
          "the schema is version 1, written once")
    check(cluster.sql("board", "SELECT count(*) FROM meta WHERE key = 'daily_key'") == "1", "one daily key")
    seeds = {request(port, "GET", "/api/daily")[1]["seed"] for port in ports}
    check(len(seeds) == 1, "every server gives the day the same seed: %s" % seeds)
    for process in processes[2:]:
        stop(process)
    return processes[:2], ports[:2]


def a_newer_schema_is_refused():
    cluster.client("createdb", "newer")
    stop_after = start("newer")
    port_of(stop_after)
    stop(stop_after)
    cluster.sql("newer", "UPDATE board_schema SET version = 2")
    refused = start("newer")
    check(refused.wait(20) != 0 and "newer" in refused.stderr.read(), "a newer schema is refused")
    check(cluster.sql("newer", "SELECT version FROM board_schema") == "2", "a newer schema is left as it was")


def no_password_on_the_command_line():
    with_password = "postgresql://grulk:hunter22@/board?host=" + cluster.folder
    for address in (with_password, "postgresql:///board?host=%s&password=hunter22" % cluster.folder):
        got = subprocess.run([SERVER, "--allow-root", "--database", address, "--port", "0"],
                             capture_output=True, text=True, timeout=20, env=cluster.environment)
        check(got.returncode != 0 and "password file" in got.stderr and "hunter22" not in got.stderr,
              "a password in the address is refused, and not repeated: %s" % got.stderr.strip())


def two_servers_one_board(ports):
    a, b = ports
    # Distinct games, half to each server, all at once.
    distinct = at_once([(send, ports[i % 2], "G%d" % seed, recording(seed)) for i, seed in enumerate(range(400, 408))])
    check(all(status == 201 for status, _ in distinct), "distinct games are each kept: %s" % distinct)
    # The same game to both at once, under two names: one game, one name.
    for seed in (500, 501, 502):
        text = recording(seed)
        answers = at_once([(send, a, "S%dA" % seed, text), (send, b, "S%dB" % seed, text)])
        statuses = sorted(status for status, _ in answers)
        check(statuses == [200, 201], "the same game at once: one 201, one 200: %s" % answers)
        check(len({answer.get("id") for _, answer in answers}) == 1, "the same game has one id: %s" % answers)
    for seed in list(range(400, 408)) + [500, 501, 502]:
        seen = []
        for port in ports:
            status, answer = request(port, "GET", "/api/board?seed=%d" % seed)
            seen.append([(game["id"], game["name"]) for game in answer["games"]])
        check(len(seen[0]) == 1 and seen[0] == seen[1], "seed %d is listed once on both boards: %s" % (seed, seen))

    # A name's first game of the day, sent to both servers at once: the database decides.
    _, daily = request(a, "GET", "/api/daily")
    status, first = send(a, "Dayna", recording(600))
    check(status == 201, "a name's first game: %d" % status)
    one, other = two_games_of(daily["seed"])
    answers = at_once([(send, a, "Dayna", one, first.get("secret")), (send, b, "Dayna", other, first.get("secret"))])
    check([status for status, _ in answers] == [201, 201], "both daily games kept: %s" % answers)
    check(sorted(bool(answer.get("furtherTry")) for _, answer in answers) == [False, True],
          "one is the day's first try, the other a further try: %s" % answers)
    boards = [request(port, "GET", "/api/board?day=" + daily["day"])[1]["games"] for port in ports]
    check(boards[0] == boards[1] and len(boards[0]) == 2, "both servers list the day alike: %s" % boards)
    check(sorted(game.get("furtherTry", False) for game in boards[0]) == [False, True],
          "the day's board has one first try and one further try: %s" % boards[0])
    return cluster.sql("board", "SELECT count(*) FROM games")


def a_dump_restores(ports, games):
    dump = os.path.join(work.name, "board.dump")
    cluster.client("pg_dump", "--format=custom", "--file", dump, "board")
    cluster.client("createdb", "restored")
    cluster.client("pg_restore", "--no-owner", "--dbname", "restored", dump)
    restored = start("restored")
    port = port_of(restored)
    check(cluster.sql("restored", "SELECT count(*) FROM games") == games, "the dump holds every game")
    for path in ("/api/daily", "/api/board", "/api/board?seed=401"):
        check(request(port, "GET", path) == request(ports[0], "GET", path), "the restored board answers %s alike" % path)
    status, answer = send(port, "G401", recording(401, "m2"))
    check(status == 403, "a restored name still needs its secret: %d %s" % (status, answer))
    stop(restored)


try:
    servers, ports = servers_starting_together_migrate_once()
    a_newer_schema_is_refused()
    no_password_on_the_command_line()
    games = two_servers_one_board(ports)
    a_dump_restores(ports, games)
    for process in servers:
        stop(process)
finally:
    cluster.remove()
    work.cleanup()
if failures:
    raise SystemExit("%d failures" % len(failures))
print("all passed")
