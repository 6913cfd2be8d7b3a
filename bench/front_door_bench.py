"""Requests a second through the host, measured by wrk on loopback with 16 clients, and the host's processor time
for each request. An OPTIONS answer closes its connection, so each of those opens one of its own; a file's answer
keeps it where the client lets it."""
import os
import re
import subprocess
import tempfile

from host import JO, Host, basic

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
CLIENTS = 16


def processor_ticks(host):
    fields = open(f"/proc/{host.process.pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # user and system, in clock ticks


def measure(host, name, path, *arguments):
    command = ["wrk", "-t2", f"-c{CLIENTS}", "-d3s", "--latency", *arguments, "-H", "Authorization: " + basic(JO),
               host.url + path]
    before = processor_ticks(host)
    report = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    ticks = processor_ticks(host) - before
    assert "Non-2xx" not in report, report
    rate = float(re.search(r"Requests/sec:\s+(\S+)", report)[1])
    count = int(re.search(r"(\d+) requests in", report)[1])
    p99 = re.search(r"Latency Distribution.*?99%\s+(\S+)", report, re.DOTALL)[1]
    cost = ticks / os.sysconf("SC_CLK_TCK") / count * 1e6
    print(f"{name:64}{rate:10.0f} a second   p99 {p99:>8}   {cost:6.0f} µs of processor each")


def run(logs, service):
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=service | {"File Root Enabled": 1}) as host:
        assert host.request("PUT", "/MyFiles/small.txt", b"x" * 1000).status == 201
        options = host.data / "options.lua"
        options.write_text('wrk.method = "OPTIONS"\n')
        measure(host, f"OPTIONS with a login, {logs}", "/calendar/", "-s", str(options))
        measure(host, f"OPTIONS with a login, {logs}, client says close", "/calendar/", "-s", str(options),
                "-H", "Connection: close")
        measure(host, f"GET of 1 KB under /MyFiles/, {logs}, kept alive", "/MyFiles/small.txt")
        measure(host, f"GET of 1 KB under /MyFiles/, {logs}, client says close", "/MyFiles/small.txt",
                "-H", "Connection: close")


run("logs to files", {})
run("logs off", LOGS_OFF)
