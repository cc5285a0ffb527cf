// A cheat shown as six glowing digit tubes, with presets and a typed value.
import { useRef, useState } from "react";
import { useAlignSteps } from "../hooks/useAlignSteps";
import { useNumberField } from "../hooks/useNumberField";
import { usePauseOffscreen } from "../hooks/usePauseOffscreen";
import { nixieDigits, parseLeadingWholeNumber } from "../lib/nixie";
import { SoundEngine } from "../sound/soundEngine";
import { CardHeading } from "./CardHeading";
import { CardRivets } from "./CardRivets";
import { FieldMessage } from "./FieldMessage";
import { Icon } from "./Icon";

interface Props {
  label: string;
  description?: string | null;
  value: number;
  hotkey?: string | null;
  onChange: (value: number) => void;
}

const PRESETS = [10_000, 100_000, 999_999];

export function NixieCounterCard({ label, description, value, hotkey, onChange }: Props) {
  const [editing, setEditing] = useState(false);
  const draft = useNumberField("", parseLeadingWholeNumber);
  // The tubes flicker only while the card is in sight.
  const card = useRef<HTMLDivElement>(null);
  usePauseOffscreen(card);
  useAlignSteps(card);

  const set = (next: number) => {
    SoundEngine.playDialTick();
    onChange(next);
  };

  const startEditing = () => {
    draft.setText(String(value));
    setEditing(true);
  };

  // Text that is no number keeps the field open with its message; an empty one changes nothing.
  const finishEditing = () => {
    const typed = draft.check();
    if (typed.kind === "not-a-number") return;
    if (typed.kind === "number") set(typed.value);
    setEditing(false);
  };

  return (
    <div ref={card} className="brass-plate relative flex flex-col gap-3 rounded-lg p-4">
      <CardRivets />
      <CardHeading label={label} description={description} hotkey={hotkey} />
      <div className="flex flex-wrap items-center gap-3">
        {editing ? (
          <div className="flex flex-wrap items-center gap-2">
            <input
              type="text"
              inputMode="numeric"
              autoFocus
              aria-label={`${label} value`}
              value={draft.text}
              onChange={(event) => draft.setText(event.target.value)}
              onKeyDown={(event) => {
                if (event.key === "Enter") finishEditing();
              }}
              className="w-28 rounded border border-steampunk-brassDark bg-black px-2 py-1 text-right font-mono font-bold text-steampunk-amber outline-none focus:border-steampunk-brass"
            />
            <button
              type="button"
              aria-label="Set number"
              onClick={finishEditing}
              className="flex h-8 w-8 items-center justify-center rounded bg-steampunk-brass text-steampunk-darkest"
            >
              <Icon name="check" size={14} />
            </button>
            <FieldMessage message={draft.error} />
          </div>
        ) : (
          <button
            type="button"
            title="Click to manually set number"
            onClick={startEditing}
            className="group relative flex gap-1 rounded-md border-2 border-steampunk-brassDark/70 bg-steampunk-darkest p-1.5 shadow-inner transition-colors hover:border-steampunk-brass"
          >
            {nixieDigits(value).map((digit, i) => (
              <span
                key={i}
                data-part="tube"
                className="vacuum-tube flex h-9 w-5 items-center justify-center rounded-sm border-steampunk-amber/30 font-mono text-lg font-bold text-steampunk-nixie"
                style={{
                  backgroundImage:
                    "radial-gradient(rgba(255, 170, 51, 0.15) 1px, transparent 1px), linear-gradient(to bottom, #ffffff26, #14141499 40%, #0a0a0ae6)",
                  backgroundSize: "3px 3px, auto",
                  textShadow: "0 0 8px #ff5500",
                }}
              >
                <span className="animate-nixie">{digit}</span>
              </span>
            ))}
            <span className="absolute -top-2 -right-2 rounded-full bg-steampunk-darkest p-0.5 text-steampunk-brass opacity-0 transition-opacity group-hover:opacity-100">
              <Icon name="pen-line" size={12} />
            </span>
          </button>
        )}
        <div className="flex gap-1.5">
          {PRESETS.map((preset) => (
            <button
              key={preset}
              type="button"
              onClick={() => set(preset)}
              className="rounded border border-steampunk-brassDark bg-steampunk-card px-2 py-1 font-mono text-xs font-semibold text-steampunk-brass transition-colors hover:border-steampunk-brass hover:text-steampunk-brassLight"
            >
              +{preset.toLocaleString()}
            </button>
          ))}
        </div>
      </div>
    </div>
  );
}
