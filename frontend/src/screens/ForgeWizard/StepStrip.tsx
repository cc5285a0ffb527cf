// The wizard's three step boxes: the current one framed in brass, passed ones checked off.
import { Icon } from "../../components/Icon";

export type WizardStep = 1 | 2 | 3;

const STEPS: readonly { step: WizardStep; title: string; line: string }[] = [
  { step: 1, title: "Baseline Scan", line: "What number do you see?" },
  { step: 2, title: "In-Game Change", line: "Spend or change value" },
  { step: 3, title: "Test & Forge", line: "1-Click cheat generation" },
];

export function StepStrip({ current }: { current: WizardStep }) {
  return (
    <ol className="grid grid-cols-3 gap-3">
      {STEPS.map(({ step, title, line }) => {
        const passed = step < current;
        const look =
          step === current
            ? "border-steampunk-brass bg-steampunk-card shadow-[0_0_12px_#d4a34326]"
            : passed
              ? "border-steampunk-aether/50 bg-steampunk-darkest/60 text-steampunk-aether"
              : "border-steampunk-border bg-steampunk-darkest/60 opacity-60";
        return (
          <li
            key={step}
            aria-current={step === current ? "step" : undefined}
            className={`rounded-lg border px-4 py-3 transition-colors ${look}`}
          >
            <div className="flex items-center gap-2 font-display text-xs font-bold tracking-widest uppercase">
              {passed ? (
                <Icon name="circle-check" size={14} />
              ) : (
                <span className={step === current ? "text-steampunk-brass" : "text-steampunk-textMuted"}>
                  {`Step ${step}`}
                </span>
              )}
              <span className={passed ? "" : "text-steampunk-parchment"}>{`• ${title}`}</span>
            </div>
            <p className={`mt-1 text-xs ${passed ? "text-steampunk-aether/80" : "text-steampunk-textMuted"}`}>
              {line}
            </p>
          </li>
        );
      })}
    </ol>
  );
}
