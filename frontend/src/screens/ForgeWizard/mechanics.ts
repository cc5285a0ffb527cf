// The game mechanics the wizard can forge a cheat for, and the control kinds it offers.
import type { IconName } from "../../components/iconSet";
import type { CheatType } from "../../types/records";

export interface Mechanic {
  id: string;
  title: string;
  description: string;
  icon: IconName;
  /** Text colour class of the card's icon. */
  iconClass: string;
  defaultName: string;
  defaultControl: CheatType;
  category: string;
  hint: string;
}

export const MECHANICS: readonly Mechanic[] = [
  {
    id: "money",
    title: "Money & Currency",
    description: "Gold, Runes, Credits, Souls, Silver",
    icon: "coins",
    iconClass: "text-steampunk-gold",
    defaultName: "Infinite Gold / Currency",
    defaultControl: "nixiecounter",
    category: "Wealth & Commerce",
    hint: "Enter your current gold count in-game.",
  },
  {
    id: "health",
    title: "Health & God Mode",
    description: "Invulnerability, Shield, Max HP",
    icon: "shield",
    iconClass: "text-steampunk-brassLight",
    defaultName: "Invincible Vigor (God Mode)",
    defaultControl: "toggle",
    category: "Vigor & Defense",
    hint: "Enter your current numeric HP or maximum HP.",
  },
  {
    id: "ammo",
    title: "Ammo & Consumables",
    description: "No Reload, Unlimited Bullets, Potions",
    icon: "flame",
    iconClass: "text-steampunk-copperLight",
    defaultName: "Unlimited Munitions",
    defaultControl: "toggle",
    category: "Arsenal & Supplies",
    hint: "Enter the loaded magazine bullet count.",
  },
  {
    id: "speed",
    title: "Movement & Speed",
    description: "Speed Multiplier, High Jump, Fly",
    icon: "wind",
    iconClass: "text-steampunk-aether",
    defaultName: "Chrono-Speed Multiplier",
    defaultControl: "gauge",
    category: "Locomotion & Physics",
    hint: "Standard speed baseline is usually 1.0 or 100.",
  },
];

export const CUSTOM_CHEAT_NAME = "Custom Aether Cheat";
export const FALLBACK_CATEGORY = "Locomotion & Physics";

export function mechanicById(id: string): Mechanic | undefined {
  return MECHANICS.find((mechanic) => mechanic.id === id);
}

export const CONTROL_OPTIONS: readonly { value: CheatType; label: string }[] = [
  { value: "toggle", label: "Brass Knife Switch (On/Off Toggle)" },
  { value: "nixiecounter", label: "Nixie Tube Digits (Numeric Counter)" },
  { value: "gauge", label: "Steam Pressure Gauge (Multiplier Dial)" },
];
