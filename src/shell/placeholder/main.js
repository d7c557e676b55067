// Placeholder page: calls the launcher through both ways of the bridge (a JSON call, and a
// raw-body call that must be refused for carrying bytes) and shows the answers.
const status = document.getElementById("status");
const bridge = window.__DAREDOVE_BRIDGE__;

async function rawCallAnswer() {
  try {
    await bridge.invoke("plugin:window|minimize", new Uint8Array([1, 2, 3]), {
      headers: { "x-filename": "essai%20%C3%A9.jar" },
    });
    return "";
  } catch (error) {
    return String(error);
  }
}

async function start() {
  try {
    const version = await bridge.invoke("plugin:app|version", {});
    const name = await bridge.invoke("plugin:app|name");
    const raw = await rawCallAnswer();
    if (name !== "Brisel Daredove" || !raw.includes("bytes payload")) {
      throw new Error("réponse inattendue : " + name + " / " + raw);
    }
    status.textContent = name + " " + version + " est prêt.";
    status.className = "answered";
  } catch (error) {
    status.textContent = String(error);
    status.className = "failed";
  }
}

document.getElementById("titlebar").addEventListener("mousedown", (event) => {
  if (event.button !== 0) return;
  const command = event.detail === 2 ? "plugin:window|internal_toggle_maximize"
                                     : "plugin:window|start_dragging";
  bridge.invoke(command, { label: bridge.windowLabel }).catch(() => {});
});

start();
