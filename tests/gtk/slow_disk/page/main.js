// Changes the store 50 rounds over (settings, a mod disabled then removed, the onboarding
// ended), a round every 50 ms without waiting for the answers, while it pings the window with
// get_stored; then reports how the calls ended and the longest ping.
const bridge = window.__DAREDOVE_BRIDGE__;
const rounds = 50;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function start() {
  await bridge.invoke("watch_loop", {});
  let pinging = true;
  let pings = 0;
  let longestPing = 0;
  const pinger = (async () => {
    while (pinging) {
      const sent = performance.now();
      await bridge.invoke("get_stored", {});
      longestPing = Math.max(longestPing, performance.now() - sent);
      pings++;
      await sleep(10);
    }
  })();
  let saved = 0;
  const failures = [];
  const pending = [];
  const count = (call) => pending.push(call.then(() => saved++, (error) => failures.push(String(error))));
  for (let round = 0; round < rounds; round++) {
    const id = `lent-${round}.jar`;
    count(bridge.invoke("save_settings", { settings: { memoryGb: 2 + (round % 8) } }));
    count(bridge.invoke("set_personal_mod_enabled", { id, enabled: false }));
    count(bridge.invoke("remove_personal_mod", { id }));
    count(bridge.invoke("finish_onboarding", {}));
    await sleep(50);
  }
  await Promise.all(pending);
  const stored = await bridge.invoke("get_stored", {});
  await sleep(200);
  pinging = false;
  await pinger;
  await bridge.invoke("slow_disk_report", {
    saved, failures, pings, longestPingMs: Math.round(longestPing),
    memoryGb: stored.settings.memoryGb, onboarded: stored.onboarded,
    disabled: stored.disabledPersonalMods,
  });
  document.getElementById("status").textContent = "Terminé.";
}

start();
