// Asks the status of a route that never answers 1,500 times at once, then reports how many
// answers came offline and the longest time from a call to its answer.
const bridge = window.__DAREDOVE_BRIDGE__;
const calls = 1500;

async function start() {
  const hosts = await bridge.invoke("flood_hosts", {});
  await new Promise((resolve) => setTimeout(resolve, 3000));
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
  await bridge.invoke("flood_report", { calls, offline, longestMs: Math.round(longest) });
  document.getElementById("status").textContent = "Terminé.";
}

start();
