"""Two local copies of one collection of the host, kept in step by vdirsyncer, which finds it from the DAV root."""
import pathlib
import subprocess

from host import JO, PASSWORD, PATIENCE


class SyncedCopies:
    """Folders `a` and `b`, each paired with the `collection` that the root `url` leads to ("caldav" or "carddav")."""

    def __init__(self, folder, url, kind, collection, extension):
        self.folder = pathlib.Path(folder)
        self.collection = collection
        self.config = self.folder / "config"
        sections = ["[general]", f'status_path = "{self.folder / "status"}"']
        for name in ("a", "b"):
            (self.folder / name / collection).mkdir(parents=True)
            sections += [
                f'[pair {name}]\na = "{name}_local"\nb = "{name}_remote"\ncollections = ["{collection}"]',
                f'[storage {name}_local]\ntype = "filesystem"\npath = "{self.folder / name}"\nfileext = "{extension}"',
                f'[storage {name}_remote]\ntype = "{kind}"\nurl = "{url}"\nusername = "{JO}"\npassword = "{PASSWORD}"',
            ]
        self.config.write_text("\n".join(sections) + "\n")
        self.run("discover")

    def run(self, *arguments):
        command = ["vdirsyncer", "-c", self.config, *arguments]
        result = subprocess.run(command, capture_output=True, text=True, timeout=PATIENCE)
        assert result.returncode == 0, result.stdout + result.stderr
        return result.stdout + result.stderr

    def sync(self, side):
        return self.run("sync", side)

    def items(self, side):
        """Each item's text by its file name."""
        return {file.name: file.read_text() for file in sorted(self.local(side).iterdir())}

    def local(self, side):
        """The folder of one copy."""
        return self.folder / side / self.collection
