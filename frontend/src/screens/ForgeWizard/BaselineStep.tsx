// Step 1: choose the mechanic, type the number the game shows and start the first scan.
import { GearIcon } from "../../components/GearIcon";
import { Icon } from "../../components/Icon";
import { ScanPressureBar } from "../../components/ScanPressureBar";
import { SoundEngine } from "../../sound/soundEngine";
import { GRADIENT_BUTTON } from "../scanning/styles";
import { MECHANICS } from "./mechanics";
import { NumberBox } from "./NumberBox";
import { PANEL, PANEL_HEADING } from "./styles";

interface Props {
  mechanicId: string;
  onMechanic: (id: string) => void;
  numberText: string;
  onNumberText: (text: string) => void;
  /** Why the typed number cannot be used, or null. */
  numberError: string | null;
  scanning: boolean;
  progress: number;
  onBeginScan: () => void;
}

export function BaselineStep(props: Props) {
  const hint = MECHANICS.find((mechanic) => mechanic.id === props.mechanicId)?.hint;
  return (
    <section className={PANEL}>
      <div>
        <h2 className={PANEL_HEADING}>Step 1: Choose What You Wish to Hack</h2>
        <p className="mt-1 text-sm text-steampunk-textMuted">
          Select the game mechanic you want to modify. The engine automatically optimizes scanning algorithms.
        </p>
      </div>

      <div className="grid grid-cols-2 gap-3">
        {MECHANICS.map((mechanic) => {
          const chosen = mechanic.id === props.mechanicId;
          return (
            <button
              key={mechanic.id}
              type="button"
              aria-pressed={chosen}
              onClick={() => {
                SoundEngine.playDialTick();
                props.onMechanic(mechanic.id);
              }}
              className={`flex items-center gap-4 rounded-lg border p-4 text-left transition-colors ${
                chosen
                  ? "border-steampunk-brass bg-steampunk-card shadow-[0_0_12px_#d4a34326]"
                  : "border-steampunk-border bg-steampunk-darkest/60 hover:border-steampunk-brassDark hover:bg-steampunk-card/50"
              }`}
            >
              <span className="flex h-11 w-11 shrink-0 items-center justify-center rounded-full border border-steampunk-brassDark/60 bg-steampunk-darkest">
                <Icon name={mechanic.icon} size={24} className={mechanic.iconClass} />
              </span>
              <span className="min-w-0">
                <span className="block font-display text-base font-bold text-steampunk-parchment">
                  {mechanic.title}
                </span>
                <span className="block text-xs text-steampunk-textMuted">{mechanic.description}</span>
              </span>
            </button>
          );
        })}
      </div>

      <NumberBox
        label="Current In-Game Number"
        hint={hint ?? ""}
        placeholder="e.g. 1250"
        value={props.numberText}
        onValue={props.onNumberText}
        error={props.numberError}
      >
        <button
          type="button"
          onClick={props.onBeginScan}
          disabled={props.scanning}
          className={GRADIENT_BUTTON}
        >
          {props.scanning ? (
            <>
              <GearIcon size={16} color="steel" />
              Scanning...
            </>
          ) : (
            <>
              Begin Aether Scan
              <Icon name="arrow-right" size={16} />
            </>
          )}
        </button>
      </NumberBox>

      {props.scanning ? <ScanPressureBar progress={props.progress} isScanning /> : null}
    </section>
  );
}
