"""What the server answers before a login, and the C interface as an outsider meets it."""
import os
import re
import subprocess

from host import BUILD, PATIENCE, ROOT, Host


def test_answers_without_a_login(host):
    for path, status, words in [
        ("/", 200, "<h1>Tessaroute Services</h1>"),
        ("/CALENDAR", 200, "<h1>Tessaroute (CalDAV)</h1>"),
        ("/sapi/x", 404, ""),
        ("/a/../b", 403, "multistatus"),
        ("/a/%2e%2e/b", 403, "multistatus"),
    ]:
        answer = host.request("GET", path, user=None)
        assert answer.status == status and words in answer.text, path

    moved = host.request("GET", "/.well-known/caldav", user=None)
    assert (moved.status, moved.headers["Location"]) == (301, "/calendar/")

    challenge = host.request("GET", "/calendar/x", user=None)
    assert challenge.status == 401
    assert [line.split()[0] for line in challenge.headers.get_all("WWW-Authenticate")] == ["Digest", "Basic"]


def run(*command, **arguments):
    result = subprocess.run(command, capture_output=True, text=True, timeout=PATIENCE, **arguments)
    assert result.returncode == 0, result.stdout + result.stderr
    return result.stdout


def test_the_library_exports_what_its_header_declares_and_no_more():
    declared = re.findall(r"^OMBRELIN_API \w+\*? (\w+)\(", (ROOT / "include/ombrelin/ombrelin.h").read_text(), re.MULTILINE)
    exported = run("nm", "--dynamic", "--defined-only", "--just-symbols", BUILD / "lib/libombrelin.so").split()
    assert set(exported) == set(declared)


def test_a_c_program_builds_against_the_installed_package(tmp_path):
    run("cmake", "--install", BUILD, "--prefix", tmp_path / "prefix")
    (tmp_path / "CMakeLists.txt").write_text(f"""
        cmake_minimum_required(VERSION 3.25)
        project(outsider C)
        find_package(Ombrelin REQUIRED)
        add_executable(minimal_host {ROOT / "tests/clients/minimal_host.c"})
        target_link_libraries(minimal_host Ombrelin::ombrelin)
    """)
    flags = "-std=c99 -pedantic -Wall -Wextra -Werror"
    if sanitizers := re.search(r"^OMBRELIN_SANITIZERS:\w+=(.+)", (BUILD / "CMakeCache.txt").read_text(), re.MULTILINE):
        flags += " -fsanitize=" + sanitizers[1]
    run("cmake", "-GNinja", "-Bbuild", f"-DCMAKE_PREFIX_PATH={tmp_path}/prefix", f"-DCMAKE_C_FLAGS={flags}", cwd=tmp_path)
    run("cmake", "--build", tmp_path / "build")

    settings = {"OMBRELIN_SETTINGS": str(Host(tmp_path).data / "settings.toml")}
    printed = run(tmp_path / "build/minimal_host", env=os.environ | settings)
    assert "HTTP/1.1 301 Moved Permanently\n" in printed and "Location: /calendar/\n" in printed
