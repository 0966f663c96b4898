#!/usr/bin/env python3
"""vocalith-speechd with the local engine under load and abuse, on loopback.

    scripts/speechd_abuse.py [--speechd PATH] [--seconds 60] [--clients 32]

Starts vocalith-speechd on 127.0.0.1 (a free port), then for a bounded time
runs, all at once:
  - well-formed clients (default 32): one token each, then synthesis and
    recognition requests (one in four is a recognition of 1 s of speech);
  - slow-loris clients that send their headers a byte at a time, and one
    that drips its body;
  - oversized requests (a 64 MiB body, a 64 KiB header line, an endless
    chunked body) and malformed ones (garbage request lines, broken JSON,
    Base64, escapes, unknown paths);
  - clients that send a request and drop the connection before or while
    the reply comes.
Memory (VmRSS) is sampled throughout. At the end a normal client's token
request is timed beside 0, 8, 64 and 200 connections that are silent or
drip their headers (--waiting-only runs just that), and a starvation probe holds
as many unfinished requests as the server has threads and times one
well-formed request; then SIGTERM, with those still held, must stop the
service with exit status 0 (within 60 s; the time is reported).

Prints requests, failures, p50/p99 latency per kind, peak RSS and what the
abusers saw. Exit status 1 when a well-formed request failed, the service
died, or it did not stop cleanly on SIGTERM; the starvation probe is
reported, not judged. Traffic goes to 127.0.0.1 only; every loop ends at
the deadline.
"""
import argparse
import base64
import http.client
import json
import math
import os
import random
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
import wave

HOST = "127.0.0.1"
LIBRIVOX = "/usr/share/pocketsphinx/test/data/librivox"


def one_second_of_speech():
    """16 kHz mono PCM: a LibriVox utterance when installed, else a tone."""
    try:
        name = sorted(f for f in os.listdir(LIBRIVOX) if f.endswith(".wav"))[1]
        with wave.open(os.path.join(LIBRIVOX, name)) as w:
            if w.getframerate() == 16000 and w.getnchannels() == 1 and w.getsampwidth() == 2:
                return w.readframes(16000)
    except (OSError, IndexError, wave.Error):
        pass
    return b"".join(struct.pack("<h", int(6000 * math.sin(i * 0.07))) for i in range(16000))


class Stats:
    def __init__(self):
        self.lock = threading.Lock()
        self.latency = {"token": [], "synthesis": [], "recognition": []}
        self.failures = []
        self.stale_retries = 0
        self.abuse = {}

    def ok(self, kind, seconds):
        with self.lock:
            self.latency[kind].append(seconds)

    def fail(self, kind, why):
        with self.lock:
            self.failures.append(f"{kind}: {why}")

    def note(self, what, outcome):
        with self.lock:
            self.abuse.setdefault(what, {}).setdefault(outcome, 0)
            self.abuse[what][outcome] += 1


def percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    return s[min(len(s) - 1, int(math.ceil(p / 100.0 * len(s))) - 1)]


class Speechd:
    def __init__(self, path, threads):
        self.proc = subprocess.Popen(
            [path, "--listen", f"{HOST}:0", "--backend", "local", "--threads", str(threads)],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith(f"listening on {HOST}:"):
            raise SystemExit(f"vocalith-speechd did not start: {line!r} {self.proc.stderr.read()!r}")
        self.port = int(line.split(f"{HOST}:", 1)[1].split()[0])

    def rss_kib(self):
        try:
            with open(f"/proc/{self.proc.pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return -1

    def alive(self):
        return self.proc.poll() is None

    def stop(self, limit=10.0):
        """SIGTERM; (exit status or None on a hang, seconds taken)."""
        start = time.monotonic()
        self.proc.send_signal(signal.SIGTERM)
        try:
            code = self.proc.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            code = None
        return code, time.monotonic() - start


class Client:
    """One well-formed client on a keep-alive connection."""

    def __init__(self, port, speech, stats, n):
        self.port, self.stats, self.n = port, stats, n
        self.speech_b64 = base64.b64encode(speech).decode()
        self.speech_len = len(speech)
        self.conn = None
        self.token = ""

    def request(self, method, path, body=None, headers=None):
        """(status, content type, body); one retry on a fresh connection
        when a kept-alive one turns out closed before any reply byte."""
        for attempt in range(2):
            if self.conn is None:
                self.conn = http.client.HTTPConnection(HOST, self.port, timeout=120)
            try:
                self.conn.request(method, path, body=body, headers=headers or {})
                r = self.conn.getresponse()
                data = r.read()
                if r.getheader("Connection", "").lower() == "close":
                    self.conn.close()
                    self.conn = None
                return r.status, r.getheader("Content-Type", ""), data
            except (http.client.RemoteDisconnected, BrokenPipeError, ConnectionResetError):
                self.conn.close()
                self.conn = None
                if attempt == 1:
                    raise
                with self.stats.lock:
                    self.stats.stale_retries += 1
        raise AssertionError("unreachable")

    def timed(self, kind, fn):
        start = time.monotonic()
        try:
            why = fn()
        except (OSError, http.client.HTTPException) as e:
            why = f"transport: {type(e).__name__} {e}"
        if why:
            self.stats.fail(kind, why)
        else:
            self.stats.ok(kind, time.monotonic() - start)

    def get_token(self):
        q = urllib.parse.urlencode({"grant_type": "client_credentials", "client_id": f"k{self.n}",
                                    "client_secret": "s"})
        status, _, data = self.request("GET", "/oauth/2.0/token?" + q)
        if status != 200:
            return f"{status} {data[:200]!r}"
        self.token = json.loads(data).get("access_token", "")
        return "" if self.token else "no access_token"

    def synthesis(self, i):
        text = ["你好，世界。", "Load test sentence number", "混合 mixed 文本"][i % 3] + f" {i}"
        body = urllib.parse.urlencode({"tex": text, "tok": self.token, "cuid": "abuse", "ctp": "1",
                                       "lan": "zh", "spd": str(i % 10), "per": str(i % 2)})
        status, ctype, data = self.request(
            "POST", "/text2audio", body, {"Content-Type": "application/x-www-form-urlencoded"})
        if status != 200 or ctype != "audio/mp3" or len(data) < 200:
            return f"{status} {ctype} {data[:200]!r}"
        return ""

    def recognition(self):
        doc = json.dumps({"format": "pcm", "rate": 16000, "channel": 1, "cuid": "abuse",
                          "token": self.token, "dev_pid": 1737, "len": self.speech_len,
                          "speech": self.speech_b64})
        status, _, data = self.request("POST", "/server_api", doc, {"Content-Type": "application/json"})
        try:
            reply = json.loads(data)
        except ValueError:
            return f"{status} not JSON {data[:200]!r}"
        if status != 200 or reply.get("err_no") != 0 or not isinstance(reply.get("result"), list):
            return f"{status} {data[:200]!r}"
        return ""

    def run(self, deadline):
        self.timed("token", self.get_token)
        i = self.n
        while time.monotonic() < deadline and self.token:
            if i % 4 == 3:
                self.timed("recognition", self.recognition)
            else:
                self.timed("synthesis", lambda: self.synthesis(i))
            i += 1
        if self.conn:
            self.conn.close()


def raw_exchange(port, payload, read_timeout=35.0, chunks=None, delay=0.0):
    """Sends payload (or the chunks, `delay` apart) and reads until the
    server closes or answers; 'answered NNN', 'closed', 'reset' or 'hung'."""
    s = socket.create_connection((HOST, port), timeout=read_timeout)
    try:
        try:
            if chunks is None:
                s.sendall(payload)
            else:
                for c in chunks:
                    s.sendall(c)
                    if delay:
                        time.sleep(delay)
        except (BrokenPipeError, ConnectionResetError):
            return "closed while sending"
        except socket.timeout:
            return "hung while sending"
        try:
            data = s.recv(4096)
        except socket.timeout:
            return "hung"
        except ConnectionResetError:
            return "reset"
        if not data:
            return "closed"
        first = data.split(b"\r\n", 1)[0].decode("latin-1")
        parts = first.split()
        return f"answered {parts[1]}" if len(parts) > 1 and first.startswith("HTTP/") else "answered ?"
    finally:
        s.close()


def malformed_requests(token):
    junk = bytes(random.getrandbits(8) for _ in range(300))
    doc_bad_b64 = json.dumps({"format": "pcm", "rate": 16000, "channel": 1, "cuid": "c", "token": token,
                              "len": 3, "speech": "!!!="}).encode()

    def post(path, body, ctype):
        return (f"POST {path} HTTP/1.1\r\nHost: x\r\nContent-Type: {ctype}\r\n"
                f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n").encode() + body

    return {
        "garbage bytes": junk + b"\r\n\r\n",
        "bad request line": b"GARBAGE\r\n\r\n",
        "bad JSON": post("/server_api", b'{"format": "pcm", "speech": ', "application/json"),
        "deep JSON": post("/server_api", b"[" * 100000, "application/json"),
        "bad Base64": post("/server_api", doc_bad_b64, "application/json"),
        "bad escapes": post("/text2audio", b"tex=%zz&tok=" + token.encode(), "application/x-www-form-urlencoded"),
        "unknown path": b"GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
        "junk query": b"GET /oauth/2.0/token?" + b"%" * 4000 + b" HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
        "length lies": b"POST /text2audio HTTP/1.1\r\nHost: x\r\nContent-Length: -5\r\n\r\n",
        "bad chunking": b"POST /server_api HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nxx\r\n",
    }


def abuser(kind, port, stats, deadline, token):
    """Loops one kind of abuse until the deadline."""
    rng = random.Random(kind)
    while time.monotonic() < deadline:
        try:
            if kind == "slow-loris":
                # Headers a byte at a time, 1 s apart, never finished before the deadline.
                head = b"POST /text2audio HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"a" * 4096
                left = max(1.0, deadline - time.monotonic())
                n = min(len(head), int(left))
                outcome = raw_exchange(port, None, chunks=[head[i:i + 1] for i in range(n)], delay=1.0)
            elif kind == "slow body":
                head = b"POST /text2audio HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n"
                left = max(1.0, deadline - time.monotonic())
                outcome = raw_exchange(port, None, chunks=[head] + [b"a"] * min(1000, int(left)), delay=1.0)
            elif kind == "oversized":
                choice = rng.randrange(3)
                if choice == 0:
                    head = (b"POST /server_api HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                            b"Content-Length: 67108864\r\n\r\n")
                    outcome = "64 MiB body: " + raw_exchange(port, None, chunks=[head] + [b"x" * (1 << 20)] * 64)
                elif choice == 1:
                    outcome = "64 KiB header: " + raw_exchange(
                        port, b"GET /oauth/2.0/token HTTP/1.1\r\nHost: x\r\nX-Big: " + b"b" * 65536 + b"\r\n\r\n")
                else:
                    head = b"POST /server_api HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                    chunk = b"100000\r\n" + b"y" * 0x100000 + b"\r\n"
                    outcome = "endless chunked: " + raw_exchange(port, None, chunks=[head] + [chunk] * 40)
            elif kind == "malformed":
                # The wait outlasts the server's own 30 s read limit, so a
                # request it merely queues behind the load is not "hung".
                for name, payload in malformed_requests(token).items():
                    stats.note(kind, f"{name}: {raw_exchange(port, payload, read_timeout=40.0)}")
                continue
            elif kind == "disconnect":
                body = urllib.parse.urlencode({"tex": "drop me " * 40, "tok": token, "cuid": "c",
                                               "ctp": "1", "lan": "zh"}).encode()
                req = (b"POST /text2audio HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                       b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
                s = socket.create_connection((HOST, port), timeout=30)
                s.sendall(req)
                if rng.randrange(2):
                    s.recv(16)  # a few bytes of the reply, then gone
                    outcome = "dropped mid-reply"
                else:
                    outcome = "dropped before the reply"
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                s.close()
                time.sleep(0.2)
            else:
                raise ValueError(kind)
        except OSError as e:
            outcome = f"{type(e).__name__}"
        stats.note(kind, outcome)


def starvation_probe(port, threads, limit=20.0):
    """Holds `threads` unfinished requests, then times one token request;
    (what happened, the held sockets: the caller closes them)."""
    held = []
    for _ in range(threads):
        s = socket.create_connection((HOST, port), timeout=5)
        s.sendall(b"GET /oauth/2.0/token HTTP/1.1\r\nHost: x\r\n")  # never finished
        held.append(s)
    time.sleep(0.5)
    start = time.monotonic()
    try:
        c = http.client.HTTPConnection(HOST, port, timeout=limit)
        c.request("GET", "/oauth/2.0/token?grant_type=client_credentials&client_id=a&client_secret=b")
        status = c.getresponse().status
        c.close()
        result = f"answered {status} after {time.monotonic() - start:.1f} s"
    except (OSError, http.client.HTTPException) as e:
        result = f"no answer within {limit:.0f} s ({type(e).__name__})"
    return result, held


def waiting_clients_probe(port, counts=(0, 8, 64, 200), asks=5):
    """For each count, holds that many connections that send nothing (then
    as many that drip their headers a byte every 0.1 s) and times `asks`
    token requests of a normal client, one after another; rows of
    (count, how, median s, worst s, statuses)."""
    rows = []
    for count in counts:
        for how in ("silent", "dripping"):
            if count == 0 and how == "dripping":
                continue
            held = [socket.create_connection((HOST, port), timeout=5) for _ in range(count)]
            stop = threading.Event()

            def drip():
                head = b"GET /oauth/2.0/token HTTP/1.1\r\nHost: x\r\nX-Drip: " + b"d" * 4096
                for i in range(len(head)):
                    for s in held:
                        try:
                            s.send(head[i:i + 1])
                        except OSError:
                            pass
                    if stop.wait(0.1):
                        return

            dripper = threading.Thread(target=drip, daemon=True) if how == "dripping" else None
            if dripper:
                dripper.start()
            waits, statuses = [], []
            for _ in range(asks):
                start = time.monotonic()
                try:
                    c = http.client.HTTPConnection(HOST, port, timeout=60)
                    c.request("GET", "/oauth/2.0/token?grant_type=client_credentials&client_id=a&client_secret=b")
                    statuses.append(c.getresponse().status)
                    c.close()
                except (OSError, http.client.HTTPException) as e:
                    statuses.append(type(e).__name__)
                waits.append(time.monotonic() - start)
            stop.set()
            if dripper:
                dripper.join()
            for s in held:
                s.close()
            rows.append((count, how, percentile(waits, 50), max(waits), statuses))
            time.sleep(0.5)  # the server closes its ends of the held ones
    return rows


def print_waiting_rows(rows, threads):
    print(f"a normal client's token request beside connections that send no request ({threads} workers):")
    print(f"{'held':>5} {'how':<9} {'median s':>9} {'worst s':>8}  replies")
    for count, how, median, worst, statuses in rows:
        print(f"{count:>5} {how:<9} {median:>9.3f} {worst:>8.3f}  {statuses}")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--speechd", default=os.path.join(here, "..", "build", "bin", "vocalith-speechd"))
    ap.add_argument("--seconds", type=float, default=60.0, help="length of the load phase")
    ap.add_argument("--clients", type=int, default=32, help="well-formed clients")
    ap.add_argument("--threads", type=int, default=8, help="the service's worker threads")
    ap.add_argument("--slow", type=int, default=2, help="slow-loris clients during the load")
    ap.add_argument("--no-abuse", action="store_true",
                    help="well-formed clients only (to tell the engine's memory from the abusers')")
    ap.add_argument("--waiting-only", action="store_true",
                    help="only time a normal client beside 0, 8, 64 and 200 silent or dripping connections")
    args = ap.parse_args()

    if args.waiting_only:
        server = Speechd(args.speechd, args.threads)
        rows = waiting_clients_probe(server.port)
        code, _ = server.stop(limit=60.0)
        print_waiting_rows(rows, args.threads)
        return 0 if code == 0 else 1

    speech = one_second_of_speech()
    server = Speechd(args.speechd, args.threads)
    stats = Stats()
    # Warm-up: every worker thread loads its recogniser and voice, so the
    # memory after it is the base that growth is measured against.
    warm = [Client(server.port, speech, stats, n) for n in range(args.threads)]

    def warm_up(c):
        c.timed("token", c.get_token)
        if c.token:
            c.timed("recognition", c.recognition)
            c.timed("synthesis", lambda: c.synthesis(0))

    ts = [threading.Thread(target=warm_up, args=(c,)) for c in warm]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    if not warm[0].token or stats.failures:
        raise SystemExit(f"the service failed the warm-up: {stats.failures}")
    token = warm[0].token
    rss_start = server.rss_kib()

    deadline = time.monotonic() + args.seconds
    threads = [threading.Thread(target=Client(server.port, speech, stats, n + 1).run, args=(deadline,))
               for n in range(args.clients)]
    abusers = [] if args.no_abuse else (
        ["slow-loris"] * args.slow + ["slow body", "oversized", "malformed", "disconnect"])
    threads += [threading.Thread(target=abuser, args=(k, server.port, stats, deadline, token), daemon=True)
                for k in abusers]
    started = time.monotonic()
    for t in threads:
        t.start()
    peak = rss_start
    # Memory at each quarter of the run: growth that levels off is the
    # allocator settling; growth that keeps on is a leak.
    quarters = []
    while time.monotonic() < deadline + 5 and any(t.is_alive() for t in threads[:args.clients]):
        rss = server.rss_kib()
        peak = max(peak, rss)
        if len(quarters) < 4 and time.monotonic() - started >= args.seconds * (len(quarters) + 1) / 4:
            quarters.append(rss)
        time.sleep(0.2)
    for t in threads[:args.clients]:
        t.join(timeout=max(0.0, deadline + 180 - time.monotonic()))
    hung_clients = sum(t.is_alive() for t in threads[:args.clients])
    elapsed = time.monotonic() - started
    for t in threads[args.clients:]:
        t.join(timeout=40)
    rss_end = server.rss_kib()
    alive = server.alive()
    waiting = waiting_clients_probe(server.port) if alive else []
    probe, held = starvation_probe(server.port, args.threads) if alive else ("service gone", [])
    # SIGTERM while those requests are still held open.
    code, stop_seconds = server.stop(limit=60.0) if alive else (server.proc.returncode, 0.0)
    for s in held:
        s.close()

    total = sum(len(v) for v in stats.latency.values())
    print(f"vocalith-speechd under load: {args.clients} clients, "
          f"{'no abusers' if args.no_abuse else str(args.slow) + ' slow-loris and the other abusers'}, "
          f"{args.threads} worker threads, {elapsed:.0f} s")
    print(f"{'kind':<12} {'requests':>9} {'p50 ms':>9} {'p99 ms':>9}")
    for kind, values in stats.latency.items():
        print(f"{kind:<12} {len(values):>9} {percentile(values, 50) * 1000:>9.0f} "
              f"{percentile(values, 99) * 1000:>9.0f}")
    print(f"answered well-formed requests: {total}, failures: {len(stats.failures)}, "
          f"retries on a closed keep-alive connection: {stats.stale_retries}, clients still waiting: {hung_clients}")
    for f in stats.failures[:10]:
        print(f"  failure: {f}")
    print(f"RSS KiB: after warm-up {rss_start}, at each quarter {quarters}, peak {peak}, end {rss_end}")
    print("abusers:")
    for kind, outcomes in sorted(stats.abuse.items()):
        for outcome, count in sorted(outcomes.items()):
            print(f"  {kind:<11} {count:>5} x {outcome}")
    if waiting:
        print_waiting_rows(waiting, args.threads)
    print(f"starvation probe ({args.threads} unfinished requests held): {probe}")
    print(f"SIGTERM with those {len(held)} requests held: "
          f"{'exit ' + str(code) if code is not None else 'no exit'} after {stop_seconds:.1f} s")

    bad = stats.failures or hung_clients or not alive or code != 0
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
