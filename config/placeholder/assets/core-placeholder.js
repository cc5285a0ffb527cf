export async function invoke(cmd, args = {}, options) {
  return window.__PISTONVEIL__.invoke(cmd, args, options);
}
