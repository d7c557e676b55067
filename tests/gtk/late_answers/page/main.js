// Calls the late command in three waves, each answered 10 to 30 seconds after its call, then
// reports how many answers came back as sent.
const bridge = window.__DAREDOVE_BRIDGE__;
const perWave = 11;
const waves = 3;

function wave(first) {
  const calls = [];
  for (let index = first; index < first + perWave; index++) {
    const refused = index % 3 === 2;
    calls.push(bridge.invoke("late_answer", { index })
      .then((answer) => !refused && answer && answer.index === index &&
                        answer.filler.length === (index % 5) * 256 * 1024)
      .catch((error) => refused && error === "refus " + index));
  }
  return calls;
}

async function start() {
  const calls = wave(0);
  // Each later wave starts once the earlier calls' message context could have been dropped.
  for (let next = 1; next < waves; next++) {
    await new Promise((resolve) => setTimeout(resolve, 11000));
    calls.push(...wave(next * perWave));
  }
  const answers = await Promise.all(calls);
  await bridge.invoke("late_answers_seen", { count: answers.filter(Boolean).length });
  document.getElementById("status").textContent = "Terminé.";
}

start();
