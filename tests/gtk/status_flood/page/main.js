// Floods the network pool on a route that never answers, as the test's mode says, then reports
// how the answers came. "status": the status 1,500 times at once, how many answers came offline
// and the longest time from a call to its answer. "held": 64 catalogue calls that never get an
// answer hold every thread of the pool, then the time a status and the feed take.
const bridge = window.__DAREDOVE_BRIDGE__;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function timed(call) {
  const sent = performance.now();
  const value = await call;
  return { ms: Math.round(performance.now() - sent), value };
}

async function statusFlood(hosts) {
  const calls = 1500;
  let offline = 0;
  let longest = 0;
  const pending = [];
  for (let index = 0; index < calls; index++) {
    const sent = performance.now();
    pending.push(bridge.invoke("server_status", { host: hosts[index % hosts.length] })
      .then((status) => {
        longest = Math.max(longest, performance.now() - sent);
        if (status && status.online === false) offline++;
      }, () => {}));
  }
  await Promise.all(pending);
  return { calls, offline, longestMs: Math.round(longest) };
}

async function heldPool() {
  let heldAnswered = 0;
  for (let index = 0; index < 64; index++) {
    bridge.invoke("get_catalogue", {}).then(() => heldAnswered++, () => heldAnswered++);
  }
  await sleep(1000);
  const [status, feed] = await Promise.all([
    // A closed port: answered at once by any thread that takes the call.
    timed(bridge.invoke("server_status", { host: "127.0.0.1:1" })),
    timed(bridge.invoke("site_feed", {})),
  ]);
  return {
    statusMs: status.ms, statusOnline: status.value.online,
    feedMs: feed.ms, feed: feed.value, heldAnswered,
  };
}

async function start() {
  const { hosts, mode } = await bridge.invoke("flood_hosts", {});
  await sleep(3000);
  const report = mode === "held" ? await heldPool() : await statusFlood(hosts);
  await bridge.invoke("flood_report", report);
  document.getElementById("status").textContent = "Terminé.";
}

start();
