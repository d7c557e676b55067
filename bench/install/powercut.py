#!/usr/bin/env python3
"""Crash-consistency check of the installation on a real ext4, run by hand as root (not part of
`make test`). Serves the benchmark's synthetic version with nginx, then has the power-cut tool
(given by its path) cut an installation into a fresh file system at a random moment, mount it
again, and check it: the next installation must answer success and leave every file exact (its
SHA-1). Each round also says how many files stood at their final names with their data lost
(all zeros, or not their SHA-1) before that next installation ran.
  powercut.py POWERCUT_TOOL DRIVER [ROUNDS] [BUSY_MS] [CUT_RANGE]
BUSY_MS: another program saves a small file with fsync that often on the same file system
(0: none); CUT_RANGE: when to cut, in seconds, as MIN-MAX (default 0.2-2.5)."""
import hashlib
import os
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import run  # noqa: E402  (the benchmark's nginx and port helpers)


def damaged_files(data, files):
    """Files at their final names whose bytes are not the published ones."""
    damaged = 0
    for _, dest, sha1, _ in files:
        path = os.path.join(data, dest)
        try:
            with open(path, "rb") as f:
                digest = hashlib.sha1(f.read()).hexdigest()
        except FileNotFoundError:
            continue
        if digest != sha1:
            damaged += 1
    return damaged


def check(driver, base, data, list_path):
    files = [line.rstrip("\n").split("\t") for line in open(list_path)]
    before = damaged_files(data, files)
    again = subprocess.run([driver, data, base, "bench-1.0", "0.16.9"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, text=True)
    after = damaged_files(data, files) if again.returncode == 0 else None
    missing = sum(not os.path.exists(os.path.join(data, dest)) for _, dest, _, _ in files)
    print("  damaged before the next install: %d; next install: %s; damaged or missing after: %s"
          % (before, "success" if again.returncode == 0 else "failed: " + again.stderr.strip(),
             "-" if after is None else after + missing))
    return again.returncode == 0 and after == 0 and missing == 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--check":
        sys.exit(0 if check(*sys.argv[2:6]) else 1)
    tool, driver = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    rounds = sys.argv[3] if len(sys.argv) > 3 else "20"
    busy = sys.argv[4] if len(sys.argv) > 4 else "0"
    cut = sys.argv[5] if len(sys.argv) > 5 else "0.2-2.5"
    work = tempfile.mkdtemp(prefix="daredove-powercut-")
    port = run.free_port()
    base = "http://127.0.0.1:%d" % port
    subprocess.run([sys.executable, os.path.join(HERE, "world.py"), work, base], check=True)
    os.chmod(work, 0o755)
    nginx = run.start_nginx(work, os.path.join(work, "www"), port)
    try:
        install = " ".join(shlex.quote(a) for a in [driver, "$PC_DIR", base, "bench-1.0",
                                                       "0.16.9"]).replace("'$PC_DIR'", '"$PC_DIR"')
        verify = "%s %s --check %s %s \"$PC_DIR\" %s" % (
            shlex.quote(sys.executable), shlex.quote(os.path.abspath(__file__)),
            shlex.quote(driver), base, shlex.quote(os.path.join(work, "files.tsv")))
        result = subprocess.run([tool, "-s", "2G", "-t", cut, "-b", busy, "-r", rounds, "true",
                                 install + " > /dev/null", verify])
        sys.exit(result.returncode)
    finally:
        nginx.terminate()
        nginx.wait(timeout=10)
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
