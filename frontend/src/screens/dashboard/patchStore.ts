// The byte patches that switched-on cheats applied, kept for the page's life so they can be undone.
import type { PatchRecord } from "../../types/records";

export interface KeptPatch {
  pid: number;
  record: PatchRecord;
}

export interface PatchStore {
  keep(trainerId: string, cheatId: string, patch: KeptPatch): void;
  /** The kept patch of that cheat, or undefined when none is kept. */
  get(trainerId: string, cheatId: string): KeptPatch | undefined;
  /** Forgets the cheat's patch and answers it, or undefined when none was kept. */
  take(trainerId: string, cheatId: string): KeptPatch | undefined;
  clear(): void;
}

/** Makes an empty store; the page uses the one `DashboardPatches`, tests make their own. */
export function createPatchStore(): PatchStore {
  // Keyed per trainer, then per cheat, so ids holding any character cannot collide.
  const byTrainer = new Map<string, Map<string, KeptPatch>>();
  return {
    keep(trainerId, cheatId, patch) {
      let cheats = byTrainer.get(trainerId);
      if (!cheats) byTrainer.set(trainerId, (cheats = new Map()));
      cheats.set(cheatId, patch);
    },
    get: (trainerId, cheatId) => byTrainer.get(trainerId)?.get(cheatId),
    take(trainerId, cheatId) {
      const cheats = byTrainer.get(trainerId);
      const patch = cheats?.get(cheatId);
      cheats?.delete(cheatId);
      if (cheats?.size === 0) byTrainer.delete(trainerId);
      return patch;
    },
    clear: () => byTrainer.clear(),
  };
}

/** Outlives the dashboard: leaving the tab or showing another trainer keeps what was applied. */
export const DashboardPatches = createPatchStore();
