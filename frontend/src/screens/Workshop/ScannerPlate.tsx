// The scanner plate: target value, data type and condition, the two scan buttons and the bar.
import { memo, useId } from "react";
import { FieldMessage } from "../../components/FieldMessage";
import { Icon } from "../../components/Icon";
import { ScanPressureBar } from "../../components/ScanPressureBar";
import { groupThousands } from "../../lib/countText";
import type { DataType } from "../../types/records";
import { OptionList } from "../scanning/OptionList";
import { GRADIENT_BUTTON, OUTLINE_BUTTON } from "../scanning/styles";
import { CONDITION_OPTIONS, DATA_TYPE_OPTIONS } from "./scanOptions";

interface Props {
  targetText: string;
  onTargetText: (text: string) => void;
  /** Why the target text cannot be scanned for, or null. */
  targetError: string | null;
  dataType: DataType;
  onDataType: (dataType: DataType) => void;
  condition: string;
  onCondition: (condition: string) => void;
  matchCount: number;
  /** How many of the matches the screen holds and follows with the next scan. */
  heldCount: number;
  scanning: boolean;
  progress: number;
  onFirstScan: () => void;
  onNextScan: () => void;
}

const FIELD_LABEL =
  "mb-1.5 block font-display text-[11px] font-bold tracking-widest text-steampunk-textMuted uppercase";
const FIELD_INPUT =
  "w-full rounded-md border border-steampunk-border bg-steampunk-darkest px-3 py-2 font-mono text-sm text-steampunk-amber outline-none transition-colors placeholder:text-steampunk-textMuted/50 focus:border-steampunk-brass";

const matchCountText = (count: number) => `${groupThousands(count)} ${count === 1 ? "Match" : "Matches"}`;

/** Said when the core found more matches than it answered: only those answered are followed. */
const cappedMatchesText = (held: number, count: number) =>
  `Showing the first ${groupThousands(held)} of ${groupThousands(count)} matches: narrow the value type or the value to follow the rest.`;

export function ScannerPlate(props: Props) {
  return (
    <section className="brass-plate relative flex flex-col gap-5 rounded-xl border-steampunk-brassDark p-5 lg:col-span-2">
      <header className="flex flex-wrap items-center justify-between gap-3">
        <h2 className="flex items-center gap-2 font-display text-lg font-bold tracking-wider text-steampunk-brassLight uppercase">
          <Icon name="search" size={20} className="text-steampunk-gold" />
          Live Memory Inspector &amp; Scanner
        </h2>
        <span
          data-testid="match-count"
          className="rounded-full border border-steampunk-amber/40 bg-steampunk-darkest px-3 py-0.5 font-mono text-xs font-semibold text-steampunk-amber"
        >
          {matchCountText(props.matchCount)}
        </span>
      </header>
      {props.matchCount > props.heldCount ? (
        <p data-testid="capped-matches" className="-mt-3 text-xs text-steampunk-gold">
          {cappedMatchesText(props.heldCount, props.matchCount)}
        </p>
      ) : null}

      <ScanFields
        targetText={props.targetText}
        onTargetText={props.onTargetText}
        targetError={props.targetError}
        dataType={props.dataType}
        onDataType={props.onDataType}
        condition={props.condition}
        onCondition={props.onCondition}
      />

      <div className="flex flex-wrap gap-3">
        <button
          type="button"
          onClick={props.onFirstScan}
          disabled={props.scanning}
          className={GRADIENT_BUTTON}
        >
          <Icon name="search" size={16} />
          First Scan
        </button>
        <button
          type="button"
          onClick={props.onNextScan}
          disabled={props.scanning || props.matchCount === 0}
          className={OUTLINE_BUTTON}
        >
          <Icon name="refresh-cw" size={16} />
          Next Scan
        </button>
      </div>

      {props.scanning ? <ScanPressureBar progress={props.progress} isScanning /> : null}
    </section>
  );
}

type FieldProps = Pick<
  Props,
  "targetText" | "onTargetText" | "targetError" | "dataType" | "onDataType" | "condition" | "onCondition"
>;

/** The three fields, drawn again only when one of them changes, not with every scan answer. */
const ScanFields = memo(function ScanFields(props: FieldProps) {
  const id = useId();
  return (
    <div className="grid gap-4 sm:grid-cols-3">
      <div>
        <label htmlFor={`${id}-value`} className={FIELD_LABEL}>
          Target Value
        </label>
        <input
          id={`${id}-value`}
          type="text"
          placeholder="Value..."
          value={props.targetText}
          onChange={(event) => props.onTargetText(event.target.value)}
          className={FIELD_INPUT}
        />
        <FieldMessage message={props.targetError} />
      </div>
      <div>
        <label htmlFor={`${id}-type`} className={FIELD_LABEL}>
          Data Type
        </label>
        <OptionList
          id={`${id}-type`}
          value={props.dataType}
          options={DATA_TYPE_OPTIONS}
          onChange={props.onDataType}
          className={`${FIELD_INPUT} text-steampunk-parchment`}
        />
      </div>
      <div>
        <label htmlFor={`${id}-condition`} className={FIELD_LABEL}>
          Scan Condition
        </label>
        <OptionList
          id={`${id}-condition`}
          value={props.condition}
          options={CONDITION_OPTIONS}
          onChange={props.onCondition}
          className={`${FIELD_INPUT} text-steampunk-parchment`}
        />
      </div>
    </div>
  );
});
