#!/usr/bin/env python3
"""Installation benchmark: serves the synthetic world with nginx on a free loopback port and
times our cold installation, our warm re-check, our re-check after a cut-off installation (a
mark left: every file checked by its digest), curl --parallel and aria2c on the same files,
`sha1sum` over them, `cp -r` of the installed tree, and ours and curl again on two cores.
  run.py DRIVER [REPEATS] [TWO_CORES] [OTHER_DRIVER]
TWO_CORES is a taskset list such as "6,7" (default: the machine's last two cores); OTHER_DRIVER,
another build's driver, is timed in the same rounds (cold, and on two cores) to compare builds. Our install
flushes its files to disk before it answers; the same flush after curl (`sync -f`) is timed
apart, as the cost of that durability."""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def start_nginx(work, www, port):
    prefix = os.path.join(work, "nginx")
    os.makedirs(os.path.join(prefix, "temp"), exist_ok=True)
    temp = os.path.join(prefix, "temp")
    conf = os.path.join(prefix, "nginx.conf")
    user = "user root;\n" if os.geteuid() == 0 else ""
    with open(conf, "w") as f:
        f.write(f"""{user}worker_processes 4;
daemon off;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log warn;
events {{ worker_connections 1024; }}
http {{
    access_log off;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 100000;
    client_body_temp_path {temp}/body;
    proxy_temp_path {temp}/proxy;
    fastcgi_temp_path {temp}/fastcgi;
    uwsgi_temp_path {temp}/uwsgi;
    scgi_temp_path {temp}/scgi;
    default_type application/octet-stream;
    server {{
        listen 127.0.0.1:{port};
        root {www};
    }}
}}
""")
    process = subprocess.Popen(["nginx", "-p", prefix, "-c", conf, "-e", prefix + "/error.log"])
    deadline = time.time() + 10
    while time.time() < deadline:
        try:
            socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
            return process
        except OSError:
            if process.poll() is not None:
                sys.exit("nginx did not start: see " + prefix + "/error.log")
            time.sleep(0.05)
    process.kill()
    sys.exit("nginx did not listen in time")


def timed(command, **kwargs):
    """Wall time, CPU time and peak memory of one command, started with nothing left to flush
    from the runs before it."""
    os.sync()
    start = time.perf_counter()
    process = subprocess.Popen(command, **kwargs)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.perf_counter() - start
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit("failed (%d): %s" % (process.returncode, " ".join(command[:3])))
    return {"wall_s": wall, "cpu_s": usage.ru_utime + usage.ru_stime,
            "peak_rss_mib": usage.ru_maxrss / 1024}


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    driver = sys.argv[1]
    repeat = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    cores = os.cpu_count() or 2
    pinned = sys.argv[3] if len(sys.argv) > 3 and sys.argv[3] else "%d,%d" % (
        max(cores - 2, 0), cores - 1)
    other = sys.argv[4] if len(sys.argv) > 4 else None
    work = tempfile.mkdtemp(prefix="daredove-bench-")
    nginx = None
    try:
        port = free_port()
        base = "http://127.0.0.1:%d" % port
        subprocess.run([sys.executable, os.path.join(HERE, "world.py"), work, base], check=True)
        os.chmod(work, 0o755)
        nginx = start_nginx(work, os.path.join(work, "www"), port)
        files = [line.rstrip("\n").split("\t") for line in open(os.path.join(work, "files.tsv"))]

        curl_list = os.path.join(work, "curl.cfg")
        with open(curl_list, "w") as f:
            for url, dest, _, _ in files:
                f.write('url = "%s"\noutput = "%s"\n' % (url, dest))
        aria_list = os.path.join(work, "aria2.txt")
        with open(aria_list, "w") as f:
            for url, dest, sha1, _ in files:
                f.write("%s\n  out=%s\n  checksum=sha-1=%s\n" % (url, dest, sha1))

        data = os.path.join(work, "data")
        copy = os.path.join(work, "copy")
        two_cores = ["taskset", "-c", pinned]
        results = {"ours_cold": [], "ours_warm": [], "assets_check": [], "ours_after_cut": [],
                   "curl": [], "aria2c": [],
                   "sha1sum_8": [], "curl_sync": [], "cp_r": [], "ours_2_cores": [],
                   "curl_2_cores": []}
        if other:
            results.update({"other_cold": [], "other_2_cores": []})
        for _ in range(repeat):
            fresh(data)
            cold = timed([driver, data, base, "bench-1.0", "0.16.9"], stdout=subprocess.DEVNULL)
            results["ours_cold"].append(cold)
            warm_out = os.path.join(work, "warm.json")
            with open(warm_out, "w") as out:
                warm = timed([driver, data, base, "bench-1.0", "0.16.9", "--assets-check"],
                             stdout=out)
            inner = json.load(open(warm_out))
            results["ours_warm"].append(warm)
            results["assets_check"].append({"wall_s": inner["assets_check_s"],
                                            "count": inner["assets_checked"]})
            # The mark of an installation cut off before its flush: the next one checks every
            # file by its digest and flushes before it answers.
            marks = os.path.join(data, "installs-in-progress")
            os.makedirs(marks, exist_ok=True)
            open(os.path.join(marks, "install.1.1"), "w").close()
            results["ours_after_cut"].append(timed([driver, data, base, "bench-1.0", "0.16.9"],
                                                   stdout=subprocess.DEVNULL))
            results["sha1sum_8"].append(timed(
                ["sh", "-c", "find . -type f -print0 | xargs -0 -P 8 -n 64 sha1sum > /dev/null"],
                cwd=data))
            shutil.rmtree(copy, ignore_errors=True)
            results["cp_r"].append(timed(["cp", "-r", data, copy]))
            shutil.rmtree(copy, ignore_errors=True)

            curl = ["curl", "--parallel", "--parallel-max", "16", "--create-dirs", "--fail", "-s",
                    "--no-progress-meter", "-K", curl_list]
            fresh(data)
            results["curl"].append(timed(curl, cwd=data))
            flush = time.perf_counter()
            subprocess.run(["sync", "-f", data], check=True)
            results["curl_sync"].append({"wall_s": time.perf_counter() - flush})
            fresh(data)
            results["ours_2_cores"].append(timed(
                two_cores + [driver, data, base, "bench-1.0", "0.16.9"], stdout=subprocess.DEVNULL))
            fresh(data)
            results["curl_2_cores"].append(timed(two_cores + curl, cwd=data))
            if other:
                fresh(data)
                results["other_cold"].append(timed(
                    [other, data, base, "bench-1.0", "0.16.9"], stdout=subprocess.DEVNULL))
                fresh(data)
                results["other_2_cores"].append(timed(
                    two_cores + [other, data, base, "bench-1.0", "0.16.9"],
                    stdout=subprocess.DEVNULL))
            fresh(data)
            results["aria2c"].append(timed(
                ["aria2c", "-i", aria_list, "-d", data, "-j", "16", "-x", "1",
                 "--file-allocation=none", "--allow-overwrite=true",
                 "--auto-file-renaming=false", "--console-log-level=error",
                 "--summary-interval=0", "--download-result=hide", "--quiet=true"]))

        summary = {name: {key: median([run[key] for run in runs]) for key in runs[0]}
                   for name, runs in results.items()}
        total = sum(int(size) for _, _, _, size in files)
        print("\n%d files, %.0f MB, %d runs each (medians)" % (len(files), total / 1e6, repeat))
        for name, figures in summary.items():
            print("  %-13s %s" % (name, "  ".join("%s=%.3f" % kv for kv in figures.items())))
        cold = summary["ours_cold"]["wall_s"]
        ours_cpu = summary["ours_cold"]["cpu_s"]
        peer_cpu = summary["curl"]["cpu_s"] + summary["sha1sum_8"]["cpu_s"]
        print("2 cores: taskset -c %s; load %.1f %.1f %.1f at the end" % ((pinned,) + os.getloadavg()))
        flush = summary["curl_sync"]["wall_s"]
        two = summary["ours_2_cores"]["wall_s"]
        print("ratios: ours/curl wall = %.2f (goal <= 0.6), on 2 cores = %.2f (goal <= 1); "
              "curl's files left unflushed" % (cold / summary["curl"]["wall_s"],
                                               two / summary["curl_2_cores"]["wall_s"]))
        print("        ours/(curl, then sync -f) wall = %.2f, on 2 cores = %.2f; both on disk" % (
            cold / (summary["curl"]["wall_s"] + flush),
            two / (summary["curl_2_cores"]["wall_s"] + flush)))
        print("        ours/(curl + sha1sum) cpu = %.2f (goal <= 0.6; %.3f s against %.3f + %.3f s)"
              % (ours_cpu / peer_cpu, ours_cpu, summary["curl"]["cpu_s"],
                 summary["sha1sum_8"]["cpu_s"]))
        print("        flushing curl's files (sync -f) = %.3f s, %.0f %% of our wall time; "
              "ours/cp -r = %.2f (goal <= 2.5)" % (
                  summary["curl_sync"]["wall_s"], 100 * summary["curl_sync"]["wall_s"] / cold,
                  cold / summary["cp_r"]["wall_s"]))
        print("        after a cut-off installation, ours (every file's digest, then a flush)"
              " = %.3f s, against sha1sum over the files (8 at once) = %.3f s" % (
                  summary["ours_after_cut"]["wall_s"], summary["sha1sum_8"]["wall_s"]))
        print("        aria2c/ours = %.1f (goal >= 5), peak %.0f MiB (goal < 100), "
              "assets re-check %.0f ms (goal < 100)" % (
                  summary["aria2c"]["wall_s"] / cold, summary["ours_cold"]["peak_rss_mib"],
                  summary["assets_check"]["wall_s"] * 1000))
    finally:
        if nginx is not None:
            nginx.send_signal(signal.SIGQUIT)
            try:
                nginx.wait(timeout=10)
            except subprocess.TimeoutExpired:
                nginx.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
