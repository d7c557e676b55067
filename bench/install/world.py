#!/usr/bin/env python3
"""Writes the installation benchmark's synthetic game version: a web root to serve and the list
of every file an installation fetches (address, relative path, SHA-1, size).
  world.py OUT_DIR BASE_URL [JAVA_PROGRAM]
With JAVA_PROGRAM, the runtime's "bin/java" is that program, so that the version can be played."""
import hashlib
import json
import math
import os
import random
import sys

MINECRAFT = "bench-1.0"
LOADER = "0.16.9"
COMPONENT = "java-runtime-bench"
RUNTIME_INDEX = "v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json"


# The game's command line as recent version files write it.
ARGUMENTS = {
    "game": ["--username", "${auth_player_name}", "--version", "${version_name}",
             "--gameDir", "${game_directory}", "--assetsDir", "${assets_root}",
             "--assetIndex", "${assets_index_name}", "--uuid", "${auth_uuid}",
             "--accessToken", "${auth_access_token}", "--versionType", "${version_type}",
             {"rules": [{"action": "allow", "features": {"has_quick_plays_support": True}}],
              "value": ["--quickPlayPath", "${quickPlayPath}"]},
             {"rules": [{"action": "allow", "features": {"is_quick_play_multiplayer": True}}],
              "value": ["--quickPlayMultiplayer", "${quickPlayMultiplayer}"]}],
    "jvm": ["-Djava.library.path=${natives_directory}", "-cp", "${classpath}"],
}


def main(out_dir, base_url, java_program=None):
    rng = random.Random(20261216)
    www = os.path.join(out_dir, "www")
    files = []  # (url, relative destination in the data folder, sha1, size)

    def put(path, body):
        full = os.path.join(www, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(body)
        return {"url": base_url + "/" + path, "sha1": hashlib.sha1(body).hexdigest(),
                "size": len(body)}

    def blob(path, size, dest):
        entry = put(path, os.urandom(size))
        files.append((entry["url"], dest, entry["sha1"], entry["size"]))
        return entry

    # Assets: many small objects, some medium, a few large; about 400 MB in all.
    sizes = [int(min(200_000, max(200, rng.lognormvariate(math.log(6000), 1.0))))
             for _ in range(3600)]
    sizes += [int(math.exp(rng.uniform(math.log(100_000), math.log(1_500_000)))) for _ in range(360)]
    sizes += [rng.randint(2_000_000, 8_000_000) for _ in range(40)]
    objects = {}
    for i, size in enumerate(sizes):
        body = os.urandom(size)
        digest = hashlib.sha1(body).hexdigest()
        path = "objects/%s/%s" % (digest[:2], digest)
        put(path, body)
        files.append((base_url + "/" + path, "assets/" + path, digest, size))
        objects["minecraft/bench/%04d.bin" % i] = {"hash": digest, "size": size}
    index_text = json.dumps({"objects": objects}).encode()
    index = put("indexes/bench.json", index_text)
    files.append((index["url"], "assets/indexes/bench.json", index["sha1"], index["size"]))

    # Libraries: 92 from Mojang with their digests, 8 from Fabric's Maven form, two of those
    # with only a ".sha1" companion.
    libraries = []
    for i in range(92):
        size = int(math.exp(rng.uniform(math.log(20_000), math.log(3_000_000))))
        rel = "com/example/lib%02d/1.%d/lib%02d-1.%d.jar" % (i, i, i, i)
        entry = blob("maven/" + rel, size, "libraries/" + rel)
        libraries.append({"name": "com.example:lib%02d:1.%d" % (i, i),
                          "downloads": {"artifact": dict(entry, path=rel)}})
    fabric_libraries = []
    for i in range(8):
        rel = "net/fabricmc/part%d/2.%d/part%d-2.%d.jar" % (i, i, i, i)
        entry = blob("maven/" + rel, rng.randint(50_000, 1_500_000), "libraries/" + rel)
        library = {"name": "net.fabricmc:part%d:2.%d" % (i, i), "url": base_url + "/maven/"}
        if i < 6:
            library["sha1"] = entry["sha1"]
            library["size"] = entry["size"]
        else:
            put("maven/" + rel + ".sha1", (entry["sha1"] + "\n").encode())
        fabric_libraries.append(library)

    client = blob("client/client.jar", 25_000_000, "versions/%s/%s.jar" % (MINECRAFT, MINECRAFT))
    log = blob("log/client-1.12.xml", 900, "assets/log_configs/client-1.12.xml")

    # A runtime of 300 files, about 225 MB: one large module image, the rest spread out.
    runtime_files = {"bin": {"type": "directory"}, "lib": {"type": "directory"}}
    runtime_sizes = [130_000_000] + [int(math.exp(rng.uniform(math.log(2_000), math.log(3_000_000))))
                                     for _ in range(299)]
    for i, size in enumerate(runtime_sizes):
        if i == 0:
            rel = "lib/modules"
        elif i == 1:
            rel = "bin/java"
        else:
            rel = "lib/part%d/file%03d.so" % (i % 20, i)
            runtime_files["lib/part%d" % (i % 20)] = {"type": "directory"}
        if rel == "bin/java" and java_program:
            entry = put("runtime/" + rel, open(java_program, "rb").read())
            files.append((entry["url"], "runtimes/%s/%s" % (COMPONENT, rel), entry["sha1"],
                          entry["size"]))
        else:
            entry = blob("runtime/" + rel, size, "runtimes/%s/%s" % (COMPONENT, rel))
        runtime_files[rel] = {"type": "file", "executable": rel.startswith("bin/"),
                              "downloads": {"raw": entry}}
    runtime_files["lib/libjli.so"] = {"type": "link", "target": "part2/file002.so"}
    runtime_manifest = put("runtime/manifest.json", json.dumps({"files": runtime_files}).encode())
    put(RUNTIME_INDEX, json.dumps({
        "linux": {COMPONENT: [{"manifest": runtime_manifest, "version": {"name": "21"}}]},
        "windows-x64": {COMPONENT: [{"manifest": runtime_manifest}]},
    }).encode())

    vanilla = put("versions/%s.json" % MINECRAFT, json.dumps({
        "id": MINECRAFT,
        "mainClass": "net.minecraft.client.main.Main",
        "type": "release",
        "arguments": ARGUMENTS,
        "javaVersion": {"component": COMPONENT, "majorVersion": 21},
        "assetIndex": {"id": "bench", "sha1": index["sha1"], "size": index["size"],
                       "url": index["url"], "totalSize": sum(sizes)},
        "downloads": {"client": client},
        "logging": {"client": {"argument": "-Dlog4j.configurationFile=${path}",
                               "file": dict(log, id="client-1.12.xml")}},
        "libraries": libraries,
    }).encode())
    put("mc/game/version_manifest_v2.json", json.dumps({
        "versions": [{"id": MINECRAFT, "type": "release", "url": vanilla["url"],
                      "sha1": vanilla["sha1"]}]}).encode())
    put("v2/versions/loader/%s/%s/profile/json" % (MINECRAFT, LOADER), json.dumps({
        "id": "fabric-loader-%s-%s" % (LOADER, MINECRAFT), "libraries": fabric_libraries,
    }).encode())

    with open(os.path.join(out_dir, "files.tsv"), "w") as f:
        for url, dest, sha1, size in files:
            f.write("%s\t%s\t%s\t%d\n" % (url, dest, sha1, size))
    total = sum(size for _, _, _, size in files)
    print("world: %d files, %.0f MB (%d assets, %.0f MB)" %
          (len(files), total / 1e6, len(sizes), sum(sizes) / 1e6))


if __name__ == "__main__":
    main(*sys.argv[1:4])
