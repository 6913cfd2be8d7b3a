"""Requests a second through the host, measured by wrk on loopback. Each request opens a connection of its own."""
import re
import subprocess
import tempfile

from host import JO, Host, basic

LOGS_OFF = {"Debug Enabled": 0, "Activity Log Enabled": 0, "W3C Logging Enabled": 0}


def measure(name, service):
    with tempfile.TemporaryDirectory() as folder, Host(folder, service=service) as host:
        script = host.data / "options.lua"
        script.write_text('wrk.method = "OPTIONS"\n')
        command = ["wrk", "-t2", "-c32", "-d3s", "-s", script, "-H", "Authorization: " + basic(JO), host.url + "/calendar/"]
        report = subprocess.run(command, capture_output=True, text=True, check=True).stdout
    assert "Non-2xx" not in report, report
    rate = float(re.search(r"Requests/sec:\s+(\S+)", report)[1])
    print(f"{name:40}{rate:10.0f} requests a second")


measure("OPTIONS with a login, logs to files", {})
measure("OPTIONS with a login, logs off", LOGS_OFF)
