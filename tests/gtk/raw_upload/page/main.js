// Sends raw bodies of several sizes, each byte i being i % 251, then one whose declared length
// is past the bound, and reports what came back.
const bridge = window.__DAREDOVE_BRIDGE__;
const sizes = [1, (3 << 20) + 5, (20 << 20) + 3];

function body(size) {
  const bytes = new Uint8Array(size);
  for (let i = 0; i < size; i++) bytes[i] = i % 251;
  return bytes;
}

async function start() {
  const seen = [];
  for (const size of sizes) {
    try {
      const answer = await bridge.invoke("raw_upload", body(size));
      seen.push(`${answer.size} exact=${answer.exact} pattern=${answer.pattern}`);
    } catch (error) {
      seen.push(`${size} refused: ${error}`);
    }
  }
  const response = await fetch("daredove://localhost/__bridge/raw_upload", {
    method: "POST",
    body: new Uint8Array(8),
    headers: { "Content-Type": "application/octet-stream", "X-Body-Length": String(300 << 20) },
  });
  seen.push(`declared 300 MiB: ${response.status} ${await response.text()}`);
  await bridge.invoke("raw_uploads_seen", { seen: seen.join(" | ") });
  document.getElementById("status").textContent = "Terminé.";
}

start();
