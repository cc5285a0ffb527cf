// Step 3: the isolated address, the live test write, the cheat's name and control, and forging.
import { useId } from "react";
import { Icon } from "../../components/Icon";
import type { CheatType } from "../../types/records";
import { OptionList } from "../scanning/OptionList";
import { GRADIENT_BUTTON, OUTLINE_BUTTON } from "../scanning/styles";
import { CONTROL_OPTIONS } from "./mechanics";
import { BOX, BOX_LABEL, PANEL } from "./styles";

/** What the test write answered: not made yet, written, or refused (false or failed). */
export type TestOutcome = "untested" | "verified" | "refused";

interface Props {
  /** The first candidate's address in upper-case hex, or "" without a candidate. */
  addressHex: string;
  /** The library trainer that forging adds the cheat to. */
  trainerTitle: string;
  test: TestOutcome;
  onTest: () => void;
  cheatName: string;
  onCheatName: (name: string) => void;
  control: CheatType;
  onControl: (control: CheatType) => void;
  signature: string | null;
  forged: boolean;
  onForge: () => void;
  onForgeAnother: () => void;
}

const TEST_BUTTON: Record<TestOutcome, { text: string; look: string }> = {
  untested: {
    text: "⚡ Test In-Game Value",
    look: "bg-steampunk-brass text-steampunk-darkest hover:bg-steampunk-brassLight",
  },
  verified: { text: "✓ Value Injected & Verified!", look: "bg-steampunk-aether text-steampunk-darkest" },
  refused: {
    text: "✗ Write refused by the game process",
    look: "border border-steampunk-nixie bg-steampunk-nixie/15 text-steampunk-copperLight hover:bg-steampunk-nixie/25",
  },
};

const FIELD =
  "w-full rounded-md border border-steampunk-border bg-steampunk-darkest px-3 py-2 text-sm text-steampunk-parchment outline-none transition-colors focus:border-steampunk-brass";

export function ForgeStep(props: Props) {
  const id = useId();
  const testButton = TEST_BUTTON[props.test];
  // The last scan can leave no candidate: there is then no address to forge a cheat from.
  const isolated = props.addressHex !== "";
  return (
    <section className={PANEL}>
      {isolated ? (
        <IsolatedHeading addressHex={props.addressHex} />
      ) : (
        <NoAddressHeading onStartOver={props.onForgeAnother} />
      )}

      <div className={BOX}>
        <span className={BOX_LABEL}>Live Memory Test</span>
        <button
          type="button"
          onClick={props.onTest}
          className={`w-full rounded-md px-4 py-2.5 font-display text-sm font-bold tracking-wide transition-colors ${testButton.look}`}
        >
          {testButton.text}
        </button>
        {props.test === "verified" ? (
          <p className="mt-2 flex items-center gap-1.5 text-xs text-steampunk-aether">
            <Icon name="check" size={14} />
            {" Value updated in game process! You should see it in-game now."}
          </p>
        ) : null}
      </div>

      <div className="grid gap-4 sm:grid-cols-2">
        <div>
          <label htmlFor={`${id}-name`} className={BOX_LABEL}>
            Cheat Control Name
          </label>
          <input
            id={`${id}-name`}
            type="text"
            value={props.cheatName}
            onChange={(event) => props.onCheatName(event.target.value)}
            className={FIELD}
          />
        </div>
        <div>
          <label htmlFor={`${id}-control`} className={BOX_LABEL}>
            Control Interface Type
          </label>
          <OptionList
            id={`${id}-control`}
            value={props.control}
            options={CONTROL_OPTIONS}
            onChange={props.onControl}
            className={FIELD}
          />
        </div>
      </div>

      {props.signature !== null ? (
        <p className="flex min-w-0 items-center gap-2 rounded-md border border-steampunk-border bg-steampunk-darkest/70 px-3 py-2 text-xs">
          <span className="shrink-0 font-display font-bold tracking-wide text-steampunk-textMuted">
            Auto-AoB Signature:
          </span>
          <span data-testid="signature" className="truncate font-mono text-steampunk-amber">
            {props.signature}
          </span>
        </p>
      ) : null}

      <p className="text-xs text-steampunk-textMuted">
        Adds to: <span className="font-semibold text-steampunk-brassLight">{props.trainerTitle}</span>
      </p>

      <div className="flex flex-wrap gap-3">
        <button
          type="button"
          disabled={!isolated}
          onClick={props.onForge}
          className={`${GRADIENT_BUTTON} flex-1`}
        >
          <Icon name="sparkles" size={16} />
          Forge &amp; Add to Dashboard
        </button>
        <button
          type="button"
          onClick={props.onForgeAnother}
          className="rounded-md border border-steampunk-border px-5 py-2.5 font-display text-sm font-bold text-steampunk-parchment transition-colors hover:border-steampunk-brassDark hover:text-steampunk-brassLight"
        >
          Forge Another
        </button>
      </div>

      {props.forged ? (
        <p className="flex items-center justify-center gap-2 text-sm font-semibold text-steampunk-aether">
          <Icon name="circle-check" size={16} />
          Cheat successfully added to your active dashboard!
        </p>
      ) : null}
    </section>
  );
}

function IsolatedHeading({ addressHex }: { addressHex: string }) {
  return (
    <div className="flex flex-col items-center gap-3 text-center">
      <span className="flex h-14 w-14 items-center justify-center rounded-full border border-steampunk-aether/60 bg-steampunk-aether/15 text-steampunk-aether shadow-[0_0_18px_#00e5a333]">
        <Icon name="sparkles" size={28} />
      </span>
      <h2 className="font-display text-2xl font-bold text-steampunk-parchment">Aether Core Isolated!</h2>
      <p className="text-sm text-steampunk-textMuted">
        Target address identified at{" "}
        <span data-testid="target-address" className="font-mono text-steampunk-amber">
          {`0x${addressHex}`}
        </span>
        .
      </p>
    </div>
  );
}

function NoAddressHeading({ onStartOver }: { onStartOver: () => void }) {
  return (
    <div className="flex flex-col items-center gap-3 text-center">
      <span className="flex h-14 w-14 items-center justify-center rounded-full border border-steampunk-amber/60 bg-steampunk-amber/15 text-steampunk-amber">
        <Icon name="circle-alert" size={28} />
      </span>
      <h2 className="font-display text-2xl font-bold text-steampunk-parchment">No Address Left</h2>
      <p className="text-sm text-steampunk-textMuted">
        The last scan ruled out every candidate, so there is no address to forge a cheat from. Start over with
        the number the game shows now.
      </p>
      <button type="button" onClick={onStartOver} className={OUTLINE_BUTTON}>
        <Icon name="rotate-ccw" size={16} />
        Start Over
      </button>
    </div>
  );
}
