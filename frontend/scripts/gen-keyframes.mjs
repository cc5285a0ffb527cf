// Writes src/styles/keyframes.css: the endless opacity animations (nixie flicker and glow, pulse)
// sampled from their eased curves at a fixed rate and held between samples (played `step-end`),
// so the page redraws them a few times a second instead of at every display frame.
// Run from frontend/: `node scripts/gen-keyframes.mjs`. Edit the curves here, never the output.
import { writeFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

// As often as the gears step (the style sheet's steps(120) in 30 s): 4 repaints a second at most.
const SAMPLES_PER_SECOND = 4;

/** The CSS cubic-bézier easing through (x1, y1) and (x2, y2). */
function cubicBezier(x1, y1, x2, y2) {
  const at = (a, b, u) => 3 * a * u * (1 - u) ** 2 + 3 * b * u * u * (1 - u) + u ** 3;
  return (x) => {
    let lo = 0;
    let hi = 1;
    for (let i = 0; i < 60; i++) {
      const mid = (lo + hi) / 2;
      if (at(x1, x2, mid) < x) lo = mid;
      else hi = mid;
    }
    return at(y1, y2, (lo + hi) / 2);
  };
}

const EASE_IN_OUT = cubicBezier(0.42, 0, 0.58, 1);
const PULSE_EASE = cubicBezier(0.4, 0, 0.6, 1);

/** The value at `offset` (0 to 1) of keyframes [[offset, value], ...], each interval eased. */
function valueAt(keyframes, ease, offset) {
  for (let i = 1; i < keyframes.length; i++) {
    const [from, a] = keyframes[i - 1];
    const [to, b] = keyframes[i];
    if (offset <= to) return a + (b - a) * ease((offset - from) / (to - from));
  }
  return keyframes[keyframes.length - 1][1];
}

/**
 * Keyframes of one property, a keyframe only where the rounded sample changes. Each held step
 * shows the curve at the middle of its time, so a dip shorter than a step (the flicker's, 240 ms
 * long) still shows.
 */
function sampled(name, seconds, property, valueOf) {
  const count = Math.round(seconds * SAMPLES_PER_SECOND);
  const at = (k) => Math.round(valueOf((k + 0.5) / count) * 100) / 100;
  const frames = [];
  let last;
  for (let k = 0; k < count; k++) {
    const value = at(k);
    if (value === last) continue;
    last = value;
    frames.push(`  ${+((k / count) * 100).toFixed(3)}% {\n    ${property}: ${value};\n  }`);
  }
  frames.push(`  100% {\n    ${property}: ${at(0)};\n  }`);
  return `@keyframes ${name} {\n${frames.join("\n")}\n}\n`;
}

// The digits and filaments: opacity 1, 0.85 at 3 %, 1 at 6 %, 0.92 at 62 %, 1 at 64 %, over 4 s.
const FLICKER = [
  [0, 1],
  [0.03, 0.85],
  [0.06, 1],
  [0.62, 0.92],
  [0.64, 1],
  [1, 1],
];
// Their glow: 10 px of #ff5500, 4 px at 3 %, 12 px of #ff7700 at 6 %, back to 10 px of #ff5500.
// Two glows drawn once (#ff5500 and #ff7700) stand for it: the radius gives the strength
// (12 px is full), the share of #ff7700 splits it between the two.
const GLOW_RADIUS = [
  [0, 10],
  [0.03, 4],
  [0.06, 12],
  [1, 10],
];
const GLOW_HOT = [
  [0, 0],
  [0.03, 0],
  [0.06, 1],
  [1, 0],
];
const glow = (offset) => valueAt(GLOW_RADIUS, EASE_IN_OUT, offset) / 12;
const hot = (offset) => valueAt(GLOW_HOT, EASE_IN_OUT, offset);

const PULSE = [
  [0, 1],
  [0.5, 0.5],
  [1, 1],
];

const css = [
  `/* Made by scripts/gen-keyframes.mjs: sampled ${SAMPLES_PER_SECOND} times a second, played step-end. */\n`,
  sampled("nixieFlicker", 4, "opacity", (o) => valueAt(FLICKER, EASE_IN_OUT, o)),
  sampled("nixieGlow", 4, "opacity", (o) => glow(o) * (1 - hot(o))),
  sampled("nixieGlowHot", 4, "opacity", (o) => glow(o) * hot(o)),
  sampled("pulseSampled", 2, "opacity", (o) => valueAt(PULSE, PULSE_EASE, o)),
].join("\n");

const here = dirname(fileURLToPath(import.meta.url));
writeFileSync(resolve(here, "../src/styles/keyframes.css"), css);
