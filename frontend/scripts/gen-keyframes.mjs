// Writes src/styles/keyframes.css: the timing of every endless stepped animation, and the opacity
// animations (nixie flicker and glow, pulse) sampled from their eased curves once a step and held
// between samples (played `step-end`), so the page redraws them a few times a second instead of
// at every display frame. The step is src/styles/motion.json's, which lib/stepTicks.ts reads too.
// Run from frontend/: `node scripts/gen-keyframes.mjs` (with `--print`, to the standard output).
// Edit the curves and timings here, never the output.
import { readFileSync, writeFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const { stepMs: STEP_MS } = JSON.parse(readFileSync(resolve(here, "../src/styles/motion.json"), "utf8"));

/** How many steps an animation of `seconds` takes; its length must be a whole number of steps. */
function stepsIn(seconds) {
  const steps = (seconds * 1000) / STEP_MS;
  if (!Number.isInteger(steps)) throw new Error(`${seconds} s is no whole number of ${STEP_MS} ms steps`);
  return steps;
}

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
  const count = stepsIn(seconds);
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

// The gears turn a step at a time: a full turn in 30 s, the reversed one in 22 s.
const GEAR_SECONDS = 30;
const GEAR_REVERSE_SECONDS = 22;
const NIXIE_SECONDS = 4;
const PULSE_SECONDS = 2;

const theme = `@theme {
  --animate-gear-slow: gearSpinSlow ${GEAR_SECONDS}s steps(${stepsIn(GEAR_SECONDS)}) infinite;
  --animate-gear-reverse: gearSpinSlowReverse ${GEAR_REVERSE_SECONDS}s steps(${stepsIn(GEAR_REVERSE_SECONDS)}) infinite;
  --animate-nixie: nixieFlicker ${NIXIE_SECONDS}s step-end infinite;
  --animate-pulse: pulseSampled ${PULSE_SECONDS}s step-end infinite;
}
`;

// The nixie glow's two layers (index.css draws them).
const glowLayers = `@layer components {
  .animate-nixie::before {
    animation: nixieGlow ${NIXIE_SECONDS}s step-end infinite;
  }
  .animate-nixie::after {
    animation: nixieGlowHot ${NIXIE_SECONDS}s step-end infinite;
  }
}
`;

const css = [
  `/* Made by scripts/gen-keyframes.mjs: a step of ${STEP_MS} ms, curves sampled once a step and played step-end. */\n`,
  theme,
  glowLayers,
  sampled("nixieFlicker", NIXIE_SECONDS, "opacity", (o) => valueAt(FLICKER, EASE_IN_OUT, o)),
  sampled("nixieGlow", NIXIE_SECONDS, "opacity", (o) => glow(o) * (1 - hot(o))),
  sampled("nixieGlowHot", NIXIE_SECONDS, "opacity", (o) => glow(o) * hot(o)),
  sampled("pulseSampled", PULSE_SECONDS, "opacity", (o) => valueAt(PULSE, PULSE_EASE, o)),
].join("\n");

if (process.argv.includes("--print")) process.stdout.write(css);
else writeFileSync(resolve(here, "../src/styles/keyframes.css"), css);
