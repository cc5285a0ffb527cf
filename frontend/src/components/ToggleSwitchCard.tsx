// A cheat shown as a knife switch with a tube lamp; the whole card is one button.
import { useRef } from "react";
import { useAlignSteps } from "../hooks/useAlignSteps";
import { usePauseOffscreen } from "../hooks/usePauseOffscreen";
import { SoundEngine } from "../sound/soundEngine";
import { CardHeading } from "./CardHeading";
import { CardRivets } from "./CardRivets";

interface Props {
  label: string;
  description?: string | null;
  hotkey?: string | null;
  checked: boolean;
  /** While its last change is still being applied the card is dimmed and ignores presses. */
  busy?: boolean;
  onChange: (checked: boolean) => void;
}

export function ToggleSwitchCard({ label, description, hotkey, checked, busy = false, onChange }: Props) {
  // The lit filament and lamp move only while the card is in sight.
  const card = useRef<HTMLButtonElement>(null);
  usePauseOffscreen(card);
  useAlignSteps(card);
  const press = () => {
    if (busy) return;
    SoundEngine.playSwitch(!checked);
    onChange(!checked);
  };
  return (
    <button
      ref={card}
      type="button"
      role="switch"
      aria-checked={checked}
      aria-busy={busy}
      onClick={press}
      className={`brass-plate group relative flex w-full items-center gap-4 rounded-lg p-4 text-left transition-colors duration-300 hover:border-steampunk-brassDark ${
        checked ? "border-steampunk-brass" : "border-steampunk-border"
      } ${busy ? "cursor-wait opacity-60" : ""}`}
    >
      <CardRivets />
      <CardHeading
        label={label}
        description={description}
        hotkey={hotkey}
        labelClassName="group-hover:text-steampunk-brassLight"
      />
      <div className="flex shrink-0 items-center gap-3">
        <div className="flex flex-col items-center">
          <div className="vacuum-tube relative flex h-12 w-7 items-end justify-center overflow-hidden rounded-t-full">
            <div
              data-part="filament"
              className={`w-1 rounded-t-sm transition-all duration-300 ${
                checked ? "animate-nixie h-7 bg-steampunk-nixie" : "h-4 bg-steampunk-steel/40 opacity-40"
              }`}
            />
          </div>
          <div className="h-1.5 w-7 border-t border-steampunk-brass bg-steampunk-brassDark" />
        </div>
        <div className="relative h-8 w-14 rounded-full border-2 border-steampunk-brassDark bg-steampunk-darkest">
          <div
            data-part="knob"
            className={`absolute top-0.5 left-0.5 flex h-6 w-6 items-center justify-center rounded-full bg-linear-to-br transition-all duration-300 ${
              checked
                ? "translate-x-6 from-steampunk-brassLight via-steampunk-brass to-steampunk-brassDark"
                : "translate-x-0 from-stone-600 to-stone-800"
            }`}
          >
            <span
              className={`h-2.5 w-2.5 rounded-full transition-colors duration-300 ${
                checked ? "animate-pulse bg-steampunk-amber" : "bg-stone-900"
              }`}
            />
          </div>
        </div>
      </div>
    </button>
  );
}
