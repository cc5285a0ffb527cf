// The cheat that the wizard forges from its last pass.
import { upperHex } from "../../lib/address";
import type { CheatItem, CheatType, MemoryMatch, TrainerManifest } from "../../types/records";
import { FALLBACK_CATEGORY, mechanicById } from "./mechanics";

export const FALLBACK_NAME = "Custom Cheat";
export const FORGED_HOTKEY = "F5";

export interface ForgeInput {
  mechanicId: string;
  cheatName: string;
  control: CheatType;
  candidates: readonly MemoryMatch[];
  signature: string | null;
  targetGame: string;
  nowMs: number;
}

/**
 * Builds the forged cheat. It starts switched off, since nothing is frozen yet, and carries no
 * patch: its signature comes from the value's data, so no code bytes are known to patch.
 */
export function forgeCheat(input: ForgeInput): CheatItem {
  const first = input.candidates[0];
  const cheat: CheatItem = {
    id: `custom_${input.nowMs}`,
    name: input.cheatName === "" ? FALLBACK_NAME : input.cheatName,
    description: `Forged via Alchemist Wizard for ${input.targetGame}`,
    category: mechanicById(input.mechanicId)?.category ?? FALLBACK_CATEGORY,
    cheat_type: input.control,
    hotkey: FORGED_HOTKEY,
    is_enabled: false,
  };
  if (input.signature !== null) cheat.aob = input.signature;
  if (first) cheat.pointer_base = `0x${upperHex(first.address).toLowerCase()}`;
  if (input.control === "gauge") cheat.value = 2;
  else if (input.control === "nixiecounter") cheat.value = 999999;
  return cheat;
}

/**
 * The title of the trainer a cheat forged for `targetGame` goes into, by the root's rule: the
 * first library entry whose title equals the game's ignoring case, else a new trainer named after
 * the game.
 */
export function forgeTargetTitle(trainers: readonly TrainerManifest[], targetGame: string): string {
  const wanted = targetGame.toLowerCase();
  const entry = trainers.find((trainer) => String(trainer.title).toLowerCase() === wanted);
  return entry ? String(entry.title) : targetGame;
}
