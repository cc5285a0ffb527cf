// Step 2: the player changes the value in the game and says how it changed.
import { useId } from "react";
import { Icon } from "../../components/Icon";
import { ScanPressureBar } from "../../components/ScanPressureBar";
import { BOX, BOX_LABEL, NUMBER_FIELD, OUTLINE_BUTTON, PANEL, PANEL_HEADING } from "./styles";

export type ChangeWord = "decreased" | "increased" | "exact";

interface Props {
  candidateCount: number;
  exactText: string;
  onExactText: (text: string) => void;
  scanning: boolean;
  progress: number;
  onChange: (word: ChangeWord) => void;
}

export function ChangeStep(props: Props) {
  const fieldId = useId();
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
        <button
          type="button"
          disabled={props.scanning}
          onClick={() => props.onChange("decreased")}
          className="flex flex-col items-center gap-2 rounded-xl border-2 border-steampunk-copper/60 bg-steampunk-darkest/60 px-4 py-6 text-center transition-colors hover:border-steampunk-copperLight hover:bg-steampunk-copper/10 disabled:cursor-not-allowed disabled:opacity-50"
        >
          <Icon name="trending-down" size={36} className="text-steampunk-copperLight" />
          <span className="font-display text-xl font-bold text-steampunk-parchment">It Decreased!</span>
          <span className="text-xs text-steampunk-textMuted">
            (e.g. Spent gold, fired a bullet, took damage)
          </span>
        </button>
        <button
          type="button"
          disabled={props.scanning}
          onClick={() => props.onChange("increased")}
          className="flex flex-col items-center gap-2 rounded-xl border-2 border-steampunk-aether/50 bg-steampunk-darkest/60 px-4 py-6 text-center transition-colors hover:border-steampunk-aether hover:bg-steampunk-aether/10 disabled:cursor-not-allowed disabled:opacity-50"
        >
          <Icon name="trending-up" size={36} className="text-steampunk-aether" />
          <span className="font-display text-xl font-bold text-steampunk-parchment">It Increased!</span>
          <span className="text-xs text-steampunk-textMuted">
            (e.g. Looted coins, collected ammo, got healed)
          </span>
        </button>
      </div>

      <div className={BOX}>
        <label htmlFor={fieldId} className={BOX_LABEL}>
          Or Enter Exact New Value (If Known)
        </label>
        <div className="flex flex-wrap gap-3">
          <input
            id={fieldId}
            type="number"
            placeholder="e.g. 1180"
            value={props.exactText}
            onChange={(event) => props.onExactText(event.target.value)}
            className={NUMBER_FIELD}
          />
          <button
            type="button"
            disabled={props.scanning || props.exactText === ""}
            onClick={() => props.onChange("exact")}
            className={OUTLINE_BUTTON}
          >
            Filter Exact
          </button>
        </div>
      </div>

      {props.scanning ? <ScanPressureBar progress={props.progress} isScanning /> : null}
    </section>
  );
}
