// A long session through the bridge: 50,000 calls of the store in a row, three answers of
// 10 MiB compared word for word (two results and one refusal), then 20 bursts of 50 calls with
// 11 to 30 seconds of idle time between them. Marks the window process's holdings before and
// after, and reports what came back as sent.
const bridge = window.__DAREDOVE_BRIDGE__;
const callsInARow = 50000;
const inFlight = 64;
const rounds = 20;
const perRound = 50;

const mark = (name) => bridge.invoke("soak_mark", { name });

// The text the variant answers with, built the same way.
function bigText(bytes) {
  const pieces = [];
  let size = 0;
  for (let piece = 0; size < bytes; piece++) {
    const text = "ééééééé€😀\"\\\n" + String(piece % 10);
    pieces.push(text);
    size += new TextEncoder().encode(text).length;
  }
  return pieces.join("");
}

// Every answer of the store must be the first one again.
async function callsOfTheStore(count, expected) {
  let good = 0;
  let next = 0;
  async function worker() {
    while (next < count) {
      next++;
      const answer = await bridge.invoke("get_stored").catch((error) => ({ error }));
      if (JSON.stringify(answer) === expected) good++;
    }
  }
  await Promise.all(Array.from({ length: inFlight }, worker));
  return good;
}

function firstDifference(got, expected) {
  if (typeof got !== "string") return "not a string: " + typeof got;
  const length = Math.min(got.length, expected.length);
  for (let i = 0; i < length; i++) {
    if (got[i] !== expected[i]) return "differs at " + i;
  }
  return got.length === expected.length ? "" : `length ${got.length}, not ${expected.length}`;
}

async function bigAnswers(expected) {
  const seen = [];
  for (const as of ["result", "result", "refusal"]) {
    let outcome;
    try {
      outcome = firstDifference(await bridge.invoke("big_answer", { as }), expected);
      if (as === "refusal") outcome = "resolved";
    } catch (error) {
      outcome = as === "refusal" ? firstDifference(error, expected) : "rejected";
    }
    seen.push(outcome === "" ? "exact" : outcome);
  }
  return seen.join(",");
}

async function burstsBetweenIdleSpells(expected) {
  let good = 0;
  for (let round = 0; round < rounds; round++) {
    // Idle long enough for WebKit to drop its script context of the last calls: from 11 s,
    // one second more each round, to 30 s.
    const idle = 11000 + Math.round((round * 19000) / (rounds - 1));
    await new Promise((resolve) => setTimeout(resolve, idle));
    const answers = await Promise.all(Array.from({ length: perRound }, () =>
      bridge.invoke("get_stored").catch((error) => ({ error }))));
    if (answers.every((answer) => JSON.stringify(answer) === expected)) good++;
  }
  return good;
}

async function start() {
  const store = JSON.stringify(await bridge.invoke("get_stored"));
  const big = bigText(10 * 1024 * 1024);
  // Everything the long session uses has been made once before the first mark.
  await callsOfTheStore(200, store);
  await mark("start");
  const inARow = await callsOfTheStore(callsInARow, store);
  await mark("after calls in a row");
  const bigSeen = await bigAnswers(big);
  await mark("after big answers");
  const bursts = await burstsBetweenIdleSpells(store);
  await new Promise((resolve) => setTimeout(resolve, 11000));
  await mark("end");
  await bridge.invoke("soak_report", {
    text: `in a row ${inARow}/${callsInARow}; big ${bigSeen}; bursts ${bursts}/${rounds}`,
  });
  document.getElementById("status").textContent = "Terminé.";
}

start().catch((error) => bridge.invoke("soak_report", { text: "failed: " + String(error) }));
