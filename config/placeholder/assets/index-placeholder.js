// Stand-in for the application module until the front end is built: it draws a title and asks the
// core for its frozen values through the bridge module, to show that the bridge answers.
const root = document.getElementById("root");
const title = document.createElement("h1");
title.textContent = "Pistonveil";
const status = document.createElement("p");
status.id = "bridge-status";
status.textContent = "The user interface is not built yet.";
root.append(title, status);

if (typeof window !== "undefined" && window.webkit?.messageHandlers?.pistonveil) {
  import("./core-placeholder.js")
    .then(({ invoke }) => invoke("list_frozen_cmd"))
    .then((frozen) => { status.textContent = `Core connected: ${frozen.length} frozen values.`; })
    .catch((error) => { status.textContent = `Core unavailable: ${error}`; });
}
