// Step 2: the player changes the value in the game and says how it changed.
import { Icon } from "../../components/Icon";
import type { IconName } from "../../components/iconSet";
import { ScanPressureBar } from "../../components/ScanPressureBar";
import { OUTLINE_BUTTON } from "../scanning/styles";
import { NumberBox } from "./NumberBox";
import { PANEL, PANEL_HEADING } from "./styles";

export type ChangeWord = "decreased" | "increased" | "exact";

interface Props {
  candidateCount: number;
  exactText: string;
  onExactText: (text: string) => void;
  /** Why the typed number cannot be used, or null. */
  exactError: string | null;
  scanning: boolean;
  progress: number;
  onChange: (word: ChangeWord) => void;
}

const DIRECTIONS: readonly {
  word: ChangeWord;
  title: string;
  example: string;
  icon: IconName;
  iconClass: string;
  look: string;
}[] = [
  {
    word: "decreased",
    title: "It Decreased!",
    example: "(e.g. Spent gold, fired a bullet, took damage)",
    icon: "trending-down",
    iconClass: "text-steampunk-copperLight",
    look: "border-steampunk-copper/60 hover:border-steampunk-copperLight hover:bg-steampunk-copper/10",
  },
  {
    word: "increased",
    title: "It Increased!",
    example: "(e.g. Looted coins, collected ammo, got healed)",
    icon: "trending-up",
    iconClass: "text-steampunk-aether",
    look: "border-steampunk-aether/50 hover:border-steampunk-aether hover:bg-steampunk-aether/10",
  },
];

export function ChangeStep(props: Props) {
  return (
    <section className={PANEL}>
      <div>
        <div className="flex flex-wrap items-center gap-3">
          <h2 className={PANEL_HEADING}>Step 2: Change the Value In-Game</h2>
          <span className="rounded-full border border-steampunk-amber/40 bg-steampunk-darkest px-3 py-0.5 font-mono text-xs font-semibold text-steampunk-amber">
            {`${props.candidateCount} Candidates Found`}
          </span>
        </div>
        <p className="mt-2 text-sm leading-relaxed text-steampunk-textMuted">
          Go back to your game for a brief moment. Spend a coin, shoot a bullet, or take a little damage. Then
          tell the wizard what happened below:
        </p>
      </div>

      <div className="grid grid-cols-2 gap-4">
        {DIRECTIONS.map((direction) => (
          <button
            key={direction.word}
            type="button"
            disabled={props.scanning}
            onClick={() => props.onChange(direction.word)}
            className={`flex flex-col items-center gap-2 rounded-xl border-2 bg-steampunk-darkest/60 px-4 py-6 text-center transition-colors disabled:cursor-not-allowed disabled:opacity-50 ${direction.look}`}
          >
            <Icon name={direction.icon} size={36} className={direction.iconClass} />
            <span className="font-display text-xl font-bold text-steampunk-parchment">{direction.title}</span>
            <span className="text-xs text-steampunk-textMuted">{direction.example}</span>
          </button>
        ))}
      </div>

      <NumberBox
        label="Or Enter Exact New Value (If Known)"
        placeholder="e.g. 1180"
        value={props.exactText}
        onValue={props.onExactText}
        error={props.exactError}
      >
        <button
          type="button"
          disabled={props.scanning || props.exactText === ""}
          onClick={() => props.onChange("exact")}
          className={OUTLINE_BUTTON}
        >
          Filter Exact
        </button>
      </NumberBox>

      {props.scanning ? <ScanPressureBar progress={props.progress} isScanning /> : null}
    </section>
  );
}
