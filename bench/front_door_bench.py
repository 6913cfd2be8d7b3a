"""Requests a second through the host, measured by wrk on loopback with 16 clients, and the host's processor time
for each request, on connections kept where the client lets it, and on one each where it says close."""
import os
import tempfile

from host import JO, Host, basic
from wrk_runner import wrk

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}
CLIENTS = 16


def processor_ticks(host):
    fields = open(f"/proc/{host.process.pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # user and system, in clock ticks


def measure(host, name, path, method="GET", headers=()):
    before = processor_ticks(host)
    run = wrk(host.url + path, basic(JO), CLIENTS, method=method, headers=headers, threads=2)
    cost = (processor_ticks(host) - before) / os.sysconf("SC_CLK_TCK") / run.requests * 1e6
    print(f"{name:64}{run.rate:10.0f} a second   p99 {run.p99:6.2f} ms   {cost:6.0f} µs of processor each")


def run(logs, service):
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=service | {"File Root Enabled": 1}) as host:
        assert host.request("PUT", "/MyFiles/small.txt", b"x" * 1000).status == 201
        measure(host, f"OPTIONS with a login, {logs}", "/calendar/", "OPTIONS")
        measure(host, f"OPTIONS with a login, {logs}, client says close", "/calendar/", "OPTIONS",
                ["Connection: close"])
        measure(host, f"GET of 1 KB under /MyFiles/, {logs}, kept alive", "/MyFiles/small.txt")
        measure(host, f"GET of 1 KB under /MyFiles/, {logs}, client says close", "/MyFiles/small.txt",
                headers=["Connection: close"])


run("logs to files", {})
run("logs off", LOGS_OFF)
