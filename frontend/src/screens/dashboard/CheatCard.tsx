// One cheat as the card its kind is shown with.
import { NixieCounterCard } from "../../components/NixieCounterCard";
import { PressureGaugeCard } from "../../components/PressureGaugeCard";
import { ToggleSwitchCard } from "../../components/ToggleSwitchCard";
import type { CheatItem } from "../../types/records";
import { cheatCardView } from "./cheatView";

export interface CheatHandlers {
  onSwitch: (cheatId: string) => void;
  /** True while the switch's last change is still being applied. */
  isSwitchBusy: (cheatId: string) => boolean;
  onGaugeChange: (cheatId: string, value: number) => void;
  onCounterChange: (cheatId: string, value: number) => void;
}

interface Props extends CheatHandlers {
  cheat: CheatItem;
}

export function CheatCard({ cheat, onSwitch, isSwitchBusy, onGaugeChange, onCounterChange }: Props) {
  const view = cheatCardView(cheat);
  switch (view.kind) {
    case "gauge":
      return (
        <PressureGaugeCard
          label={view.label}
          description={view.description}
          hotkey={view.hotkey}
          value={view.value}
          min={view.min}
          max={view.max}
          step={view.step}
          onChange={(value) => onGaugeChange(cheat.id, value)}
        />
      );
    case "counter":
      return (
        <NixieCounterCard
          label={view.label}
          description={view.description}
          hotkey={view.hotkey}
          value={view.value}
          onChange={(value) => onCounterChange(cheat.id, value)}
        />
      );
    case "switch":
      // The dashboard acts on the cheat's own state, not on the position the card reports.
      return (
        <ToggleSwitchCard
          label={view.label}
          description={view.description}
          hotkey={view.hotkey}
          checked={view.checked}
          busy={isSwitchBusy(cheat.id)}
          onChange={() => onSwitch(cheat.id)}
        />
      );
  }
}
