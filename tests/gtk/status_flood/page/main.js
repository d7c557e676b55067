// Floods the network pool on a route that never answers, as the test's mode says, then reports
// how the answers came. "status": the status 1,500 times at once, how many answers came offline
// and the longest time from a call to its answer. "held": 64 catalogue calls that never get an
// answer hold every thread of the pool, then the time a status and the feed take. "reload": 100
// catalogue calls that never get an answer, a reload, then the time the new page's status takes.
// "feed": the site feed 300 times at once, how many answers came and the longest. "reloads":
// 500 reloads, each page leaving 4 such catalogue calls, then the time the last page's status
// takes (bench/shell/reload_memory.sh measures the processes meanwhile).
const bridge = window.__DAREDOVE_BRIDGE__;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function timed(call) {
  const sent = performance.now();
  const value = await call;
  return { ms: Math.round(performance.now() - sent), value };
}

// A status call to a closed port: answered at once by any thread that takes it.
const closedPortStatus = () => timed(bridge.invoke("server_status", { host: "127.0.0.1:1" }));

// Catalogue calls that wait on the silent content server; gives how many were answered so far.
function holdThePool(calls) {
  let answered = 0;
  for (let index = 0; index < calls; index++) {
    bridge.invoke("get_catalogue", {}).then(() => answered++, () => answered++);
  }
  return () => answered;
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

async function feedFlood() {
  const calls = 300;
  let answered = 0;
  let longest = 0;
  const pending = [];
  for (let index = 0; index < calls; index++) {
    pending.push(timed(bridge.invoke("site_feed", {})).then((feed) => {
      longest = Math.max(longest, feed.ms);
      answered++;
    }, () => {}));
  }
  await Promise.all(pending);
  return { calls, answered, longestMs: longest };
}

async function heldPool() {
  const heldAnswered = holdThePool(64);
  await sleep(1000);
  const [status, feed] = await Promise.all([closedPortStatus(), timed(bridge.invoke("site_feed", {}))]);
  return {
    statusMs: status.ms, statusOnline: status.value.online,
    feedMs: feed.ms, feed: feed.value, heldAnswered: heldAnswered(),
  };
}

async function reloaded() {
  if (!sessionStorage.getItem("reloaded")) {
    holdThePool(100);
    await sleep(1000);
    sessionStorage.setItem("reloaded", "1");
    location.reload();
    return null;
  }
  const status = await closedPortStatus();
  return { statusMs: status.ms, statusOnline: status.value.online };
}

const reloadRounds = 500;

async function reloads() {
  const done = Number(sessionStorage.getItem("reloads") || "0");
  if (done < reloadRounds) {
    holdThePool(4);
    await sleep(200);
    sessionStorage.setItem("reloads", String(done + 1));
    location.reload();
    return null;
  }
  await sleep(10000);  // what the gone pages left has time to go
  const status = await closedPortStatus();
  return { reloads: done, statusMs: status.ms, statusOnline: status.value.online };
}

async function start() {
  const { hosts, mode } = await bridge.invoke("flood_hosts", {});
  // The settled window is measured once, before the first page's calls.
  if (mode !== "reloads" || !sessionStorage.getItem("reloads")) await sleep(3000);
  const modes = { feed: feedFlood, held: heldPool, reload: reloaded, reloads, status: statusFlood };
  const report = await modes[mode](hosts);
  if (report === null) return;  // the page is being reloaded
  await bridge.invoke("flood_report", report);
  document.getElementById("status").textContent = "Terminé.";
}

start();
