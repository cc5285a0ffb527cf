// The dashboard's toasts: what one holds, and the texts its actions report with.
import { upperHex } from "../../lib/address";

/** "info" tells that nothing was done, without a fault to warn of. */
export type ToastType = "success" | "warn" | "info";

export interface Toast {
  type: ToastType;
  text: string;
}

export const success = (text: string): Toast => ({ type: "success", text });
export const warn = (text: string): Toast => ({ type: "warn", text });
export const info = (text: string): Toast => ({ type: "info", text });

export const RESTORED_ALL_TEXT = "Restored all official Vextor trainers (22 cheats for Palworld)!";

export const toastTexts = {
  removed: (title: string) => `Removed ${title} from library`,
  deleted: (title: string) => `Deleted ${title}`,
  restoredOne: (title: string) => `Restored official suite for ${title}!`,
  autoHooked: (name: string, pid: number) => `Auto-hooked to ${name} (PID: ${pid})`,
  notRunning: (cheat: string, title: string) =>
    `Cannot apply "${cheat}" because ${title} is not running! Launch the game and retry.`,
  active: (cheat: string) => `Active: ${cheat}`,
  notActivated: (cheat: string, error: string) => `Could not activate "${cheat}": ${error}`,
  deactivated: (cheat: string) => `Deactivated: ${cheat}`,
  notUndone: (cheat: string) => `Could not undo the patch of "${cheat}".`,
  noLocation: (cheat: string) =>
    `"${cheat}" has no memory location yet, so nothing was changed in the game. Find its value with the Workshop or the Alchemist Wizard.`,
  injected: (value: number, cheat: string) => `Injected value ${value} into ${cheat}`,
  notWritten: (value: number, cheat: string) => `Could not write ${value} into ${cheat}.`,
  notWrittenBecause: (value: number, cheat: string, reason: string) =>
    `Could not write ${value} into ${cheat}: ${reason}`,
  notInMemory: (address: number, process: string) =>
    `its address 0x${upperHex(address)} is not in ${process}'s memory.`,
};
