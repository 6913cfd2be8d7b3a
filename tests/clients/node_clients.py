"""The JavaScript DAV clients of node/, installed from its lock file by `make clients`, run against a host."""
import json
import pathlib
import subprocess

from host import JO, PASSWORD, PATIENCE

FOLDER = pathlib.Path(__file__).resolve().parent / "node"


def run_steps(host, script, user=JO, password=PASSWORD):
    """What each step of the script saw, by step name: {"value": ...} or {"error": ...}."""
    assert (FOLDER / "node_modules").is_dir(), "the JavaScript clients are missing: run `make clients`"
    result = subprocess.run(["node", FOLDER / script, f"http://127.0.0.1:{host.port}", user, password],
                            capture_output=True, text=True, timeout=PATIENCE, cwd=FOLDER)
    assert result.returncode == 0, result.stderr[-4000:]
    return json.loads(result.stdout)


def value(steps, name):
    """The value of a step that must have worked."""
    assert name in steps, f"{name} did not run"
    assert "error" not in steps[name], f"{name}: {steps[name]['error']}"
    return steps[name]["value"]
