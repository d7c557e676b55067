// Placeholder page: asks the launcher for its version through the bridge and shows the answer.
const status = document.getElementById("status");
const bridge = window.__DAREDOVE_BRIDGE__;

async function start() {
  try {
    const version = await bridge.invoke("plugin:app|version", {});
    status.textContent = "Brisel Daredove " + version + " est prêt.";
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
