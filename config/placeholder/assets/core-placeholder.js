// Stand-in for the bridge module: sends one command through the shell's channel and parses the
// answer, as the front end's bridge does.
export async function invoke(cmd, args = {}) {
  const answer = await window.webkit.messageHandlers.pistonveil.postMessage(JSON.stringify({ cmd, args }));
  return JSON.parse(answer);
}
