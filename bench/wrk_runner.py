"""wrk on loopback, for every benchmark that measures many clients at once. Every answer's status is checked, and its
whole body where the caller gives the one expected, by wrk's own script; a run that meets a wrong answer fails. A body
is handed to the script only then: a large one would cost the client more than the server."""
import dataclasses
import re
import subprocess
import tempfile

SCRIPT = """
wrk.method = "{method}"
local expected = {expected}
local threads = {{}}
function setup(thread) table.insert(threads, thread) end
function init(args) wrong = 0 end
{response}
function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do total = total + thread:get("wrong") end
  io.write(string.format("wrong answers: %d\\n", total))
end
"""
UNITS = {"us": 0.001, "ms": 1, "s": 1000, "m": 60_000}
SIZES = {"B": 1e-6, "KB": 1 / 1024, "MB": 1, "GB": 1024, "TB": 1024 * 1024}
BODY = """function response(status, headers, body)
  if status < 200 or status > 299 or body ~= expected then wrong = wrong + 1 end
end"""
ERRORS = ("connect", "read", "write", "timeout")


@dataclasses.dataclass
class Run:
    """A connection that the server closed while the client meant to use it again counts as a read error."""
    rate: float  # answers a second
    p99: float  # milliseconds
    megabytes: float  # read for each answer, headers included
    requests: int
    errors: dict  # socket errors by kind


def _report(url, script_text, authorization, clients, threads, seconds, timeout, headers=()):
    """The report of one run of wrk with `script_text` as its script, once no answer was wrong."""
    with tempfile.NamedTemporaryFile("w", suffix=".lua") as script:
        script.write(script_text)
        script.flush()
        command = ["wrk", f"-t{threads}", f"-c{clients}", f"-d{seconds}s", "--timeout", timeout, "--latency", "-s",
                   script.name, "-H", f"Authorization: {authorization}"]
        for header in headers:
            command += ["-H", header]
        report = subprocess.run([*command, url], capture_output=True, text=True, check=True).stdout
    wrong = re.search(r"wrong answers: (\d+)", report)
    assert "Non-2xx" not in report and wrong and wrong[1] == "0", f"{url}: {report}"
    return report


def _rate(report):
    return float(re.search(r"Requests/sec:\s+(\S+)", report)[1])


def _latency(report, percent):
    """The report's latency at `percent`, in milliseconds."""
    found = re.search(rf"Latency Distribution.*?{percent}%\s+([\d.]+)(us|ms|s|m)\b", report, re.DOTALL)
    return float(found[1]) * UNITS[found[2]]


def wrk(url, authorization, clients, seconds=3, method="GET", body=None, headers=(), threads=None):
    """One run of `seconds` with `clients` connections on `threads` threads (one for each client, up to four). `body`
    is the answer that every request must get; `headers` are further "Name: value" lines."""
    expected = "[[" + body.decode() + "]]" if body is not None else "nil"
    report = _report(url, SCRIPT.format(method=method, expected=expected, response=BODY if body is not None else ""),
                     authorization, clients, threads or min(clients, 4), seconds, "60s", headers)
    count, amount, unit = re.search(r"(\d+) requests in \S+, ([\d.]+)([KMGT]?B) read", report).groups()
    errors = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", report)
    return Run(rate=_rate(report),
               p99=_latency(report, 99),
               megabytes=float(amount) * SIZES[unit] / max(int(count), 1),
               requests=int(count),
               errors=dict(zip(ERRORS, map(int, errors.groups()))) if errors else {})


UPLOADS = """
local size = {size}
local threads = {{}}
local counter = 0
local body
function setup(thread)
  thread:set("id", #threads)
  table.insert(threads, thread)
end
function init(args)
  wrong = 0
  body = string.rep("0123456789abcdef", math.floor(size / 16)) .. string.rep("x", size % 16)
end
function request()
  counter = counter + 1
  return wrk.format("PUT", string.format("{folder}up-%d-%d-%d", id, counter, math.random(1, 2147483647)), nil, body)
end
function response(status, headers, body)
  if status ~= 201 and status ~= 204 then wrong = wrong + 1 end
end
function done(summary, latency, requests)
  local total = 0
  for _, thread in ipairs(threads) do total = total + thread:get("wrong") end
  io.write(string.format("wrong answers: %d\\n", total))
end
"""


def wrk_uploads(url, folder, authorization, clients, size, seconds=3):
    """`clients` connections that PUT new files of `size` bytes into `folder` (a path ending in "/") for `seconds`,
    each to a name of its own; every answer must be 201 or 204. The run's rate and its p50 in milliseconds."""
    report = _report(url, UPLOADS.format(size=size, folder=folder), authorization, clients, min(clients, 4), seconds,
                     "120s")
    return _rate(report), _latency(report, 50)
