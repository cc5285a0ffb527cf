// How a trainer's cheats are shown: their category blocks, each block's icon and each cheat's card.
import type { IconName } from "../../components/iconSet";
import type { CheatItem, TrainerManifest } from "../../types/records";

export const DEFAULT_CATEGORY = "General Mechanics";

/** A trainer's cheats; a record without a cheats list has none. */
export function cheatsOf(trainer: TrainerManifest): CheatItem[] {
  return Array.isArray(trainer.cheats) ? trainer.cheats : [];
}

export function categoryOf(cheat: CheatItem): string {
  return typeof cheat.category === "string" && cheat.category !== "" ? cheat.category : DEFAULT_CATEGORY;
}

export interface CategoryBlock {
  category: string;
  cheats: CheatItem[];
}

/** Blocks in the order their categories first occur, each holding its cheats in list order. */
export function categoryBlocks(cheats: readonly CheatItem[]): CategoryBlock[] {
  const blocks = new Map<string, CheatItem[]>();
  for (const cheat of cheats) {
    const category = categoryOf(cheat);
    const block = blocks.get(category);
    if (block) block.push(cheat);
    else blocks.set(category, [cheat]);
  }
  return [...blocks].map(([category, blockCheats]) => ({ category, cheats: blockCheats }));
}

export interface CategoryLook {
  icon: IconName;
  /** Text-colour class of the icon. */
  colorClass: string;
}

const CATEGORY_LOOKS: { words: string[]; look: CategoryLook }[] = [
  { words: ["vigor", "defense"], look: { icon: "shield", colorClass: "text-steampunk-brassLight" } },
  { words: ["arsenal", "supplies"], look: { icon: "flame", colorClass: "text-steampunk-copperLight" } },
  { words: ["wealth", "commerce"], look: { icon: "coins", colorClass: "text-steampunk-gold" } },
  { words: ["locomotion", "physics"], look: { icon: "wind", colorClass: "text-steampunk-aether" } },
];

const OTHER_CATEGORY_LOOK: CategoryLook = { icon: "sparkles", colorClass: "text-steampunk-brass" };

/** The icon of a block, by the first word of the table that its lower-cased name contains. */
export function categoryLook(category: string): CategoryLook {
  const name = category.toLowerCase();
  return (
    CATEGORY_LOOKS.find(({ words }) => words.some((word) => name.includes(word)))?.look ?? OTHER_CATEGORY_LOOK
  );
}

/** An empty text is passed to a card as none. */
function textOrNone(text: string | null | undefined): string | undefined {
  return text ? text : undefined;
}

export type CheatCardView =
  | {
      kind: "gauge";
      label: string;
      description?: string;
      hotkey?: string;
      value: number;
      min: number;
      max: number;
      step: number;
    }
  | { kind: "counter"; label: string; description?: string; hotkey?: string; value: number }
  | { kind: "switch"; label: string; description?: string; hotkey?: string; checked: boolean };

/** The kind of card a cheat is shown with: "gauge" a gauge, "nixiecounter" a counter, any other text a switch. */
export function cardKind(cheat: CheatItem): CheatCardView["kind"] {
  if (cheat.cheat_type === "gauge") return "gauge";
  return cheat.cheat_type === "nixiecounter" ? "counter" : "switch";
}

/**
 * The card of a cheat by its `cheat_type`: "gauge" a gauge, "nixiecounter" a counter, any other
 * text a switch. A value field that is absent or null takes the card's default; 0 is a value.
 */
export function cheatCardView(cheat: CheatItem): CheatCardView {
  const kind = cardKind(cheat);
  const shared = {
    label: cheat.name,
    description: textOrNone(cheat.description),
    hotkey: textOrNone(cheat.hotkey),
  };
  if (kind === "gauge") {
    return {
      kind: "gauge",
      ...shared,
      value: cheat.value ?? 1,
      min: cheat.min_value ?? 0.5,
      max: cheat.max_value ?? 5,
      step: cheat.step ?? 0.25,
    };
  }
  if (kind === "counter") return { kind: "counter", ...shared, value: cheat.value ?? 999999 };
  return { kind: "switch", ...shared, checked: cheat.is_enabled === true };
}
