// The pressure gauge's arithmetic: stepping within its range and the needle's angle.

function roundToHundredths(value: number): number {
  return Math.round(value * 100) / 100;
}

/** One step down, rounded to two decimals, never below `min`. */
export function gaugeStepDown(value: number, step: number, min: number): number {
  return Math.max(roundToHundredths(value - step), min);
}

/** One step up, rounded to two decimals, never above `max`. */
export function gaugeStepUp(value: number, step: number, max: number): number {
  return Math.min(roundToHundredths(value + step), max);
}

/**
 * Degrees from the top, -120 at `min` to 120 at `max`, held inside that sweep. A range of no
 * width (min equal to max) points at -120.
 */
export function needleAngle(value: number, min: number, max: number): number {
  const span = max - min;
  const fraction = span === 0 ? 0 : Math.min(1, Math.max(0, (value - min) / span));
  return -120 + 240 * (Number.isNaN(fraction) ? 0 : fraction);
}
