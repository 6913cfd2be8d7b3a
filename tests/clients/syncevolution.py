"""SyncEvolution, a real SyncML client, with a configuration and a home of its own for each device."""
import os
import pathlib
import subprocess

from host import JO, PASSWORD, PATIENCE

SHIM = pathlib.Path(__file__).with_name("curl_callbacks.c")


def build_shim(folder):
    """The packaged client needs its curl callbacks set; see curl_callbacks.c."""
    library = folder / "curl_callbacks.so"
    if not library.exists():
        subprocess.run(["cc", "-shared", "-fPIC", "-o", library, SHIM, "-ldl"], check=True, timeout=PATIENCE)
    return library


class SyncEvolution:
    def __init__(self, host, folder, user=JO, password=PASSWORD):
        self.host, self.home = host, folder / "home"
        self.home.mkdir(parents=True)
        self.env = os.environ | {
            "HOME": str(self.home),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "LD_PRELOAD": str(build_shim(folder)),
        }
        self.run("--configure", "--template", "none", f"syncURL={host.url}/SyncML", f"username={user}",
                 f"password={password}", "keyring=no", "clientAuthType=basic", "enableWBXML=0", "enableRefreshSync=1",
                 "RetryDuration=3", "RetryInterval=0", "printChanges=0", "dumpData=0", "t")

    def run(self, *arguments):
        result = subprocess.run(["syncevolution", "--daemon=no", *arguments], env=self.env, capture_output=True,
                                text=True, timeout=PATIENCE)
        assert result.returncode == 0, result.stdout + result.stderr
        return result.stdout + result.stderr

    def add_store(self, name, uri, database, data_format="text/vcard", *options):
        database.mkdir(parents=True, exist_ok=True)
        self.run("--configure", "backend=file", f"database=file://{database}", f"databaseFormat={data_format}",
                 f"uri={uri}", "sync=two-way", *options, "t", name)

    def sync(self, mode="two-way"):
        return self.run("--sync", mode, "t")
