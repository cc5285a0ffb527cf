// The candidate table: the first 50 matches held, each with its lock.
import { memo } from "react";
import { Icon } from "../../components/Icon";
import { upperHex } from "../../lib/address";
import type { MemoryMatch } from "../../types/records";
import { isFreezable, UNFREEZABLE_TOOLTIP } from "./useFreezeLocks";

export const SHOWN_ROWS = 50;

interface Props {
  matches: MemoryMatch[];
  isLocked: (address: number) => boolean;
  /** Should stay the same function while nothing it acts on changes, so unchanged rows are kept. */
  onToggleLock: (match: MemoryMatch) => void;
}

const COLUMNS = ["Address", "Type", "Previous Value", "Current Value", "Actions"];

/** A value in the web view's shortest decimal form; a value the core wrote as null shows nothing. */
function shown(value: number | null): string {
  return typeof value === "number" ? String(value) : "";
}

export function CandidateTable({ matches, isLocked, onToggleLock }: Props) {
  const rows = matches.slice(0, SHOWN_ROWS);
  return (
    <section className="brass-plate relative rounded-xl border-steampunk-brassDark p-5">
      <header className="mb-4 flex flex-wrap items-baseline justify-between gap-2">
        <h2 className="font-display text-lg font-bold tracking-wider text-steampunk-brassLight uppercase">
          Memory Address Candidate Table
        </h2>
        <span className="font-mono text-xs text-steampunk-textMuted">{`Showing top ${rows.length} results`}</span>
      </header>
      <div className="overflow-hidden rounded-lg border border-steampunk-border">
        <table className="w-full border-collapse text-left text-sm">
          <thead className="bg-steampunk-darkest/80">
            <tr>
              {COLUMNS.map((column) => (
                <th
                  key={column}
                  scope="col"
                  className={`border-b border-steampunk-brassDark/60 px-4 py-2.5 font-display text-xs font-bold tracking-widest text-steampunk-brass uppercase ${
                    column === "Actions" ? "text-center" : ""
                  }`}
                >
                  {column}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {rows.length === 0 ? (
              <tr>
                <td
                  colSpan={COLUMNS.length}
                  className="px-4 py-10 text-center text-sm text-steampunk-textMuted italic"
                >
                  No active scan results. Enter a number above and click &quot;First Scan&quot;.
                </td>
              </tr>
            ) : (
              rows.map((match) => (
                <CandidateRow
                  key={match.address}
                  match={match}
                  locked={isLocked(match.address)}
                  onToggleLock={onToggleLock}
                />
              ))
            )}
          </tbody>
        </table>
      </div>
    </section>
  );
}

interface RowProps {
  match: MemoryMatch;
  locked: boolean;
  onToggleLock: (match: MemoryMatch) => void;
}

/**
 * Each answer brings new match objects; a row whose match has the same fields, mark and toggle
 * as before is left as it is drawn (toggling the earlier, equal match does the same).
 */
function sameRow(before: RowProps, after: RowProps): boolean {
  const a = before.match;
  const b = after.match;
  return (
    before.locked === after.locked &&
    before.onToggleLock === after.onToggleLock &&
    a.address === b.address &&
    a.data_type === b.data_type &&
    Object.is(a.prev_value, b.prev_value) &&
    Object.is(a.current_value, b.current_value)
  );
}

const CandidateRow = memo(function CandidateRow({ match, locked, onToggleLock }: RowProps) {
  // A marked row always stays releasable, whatever type it turns up as later.
  const usable = locked || isFreezable(match.data_type);
  const tooltip = locked ? "Unfreeze value" : usable ? "Freeze value in memory" : UNFREEZABLE_TOOLTIP;
  return (
    <tr className="border-b border-steampunk-border/60 font-mono transition-colors last:border-b-0 even:bg-steampunk-darkest/30 hover:bg-steampunk-card/50">
      <td className="px-4 py-2 text-steampunk-amber">{`0x${upperHex(match.address)}`}</td>
      <td className="px-4 py-2">
        <span className="rounded border border-steampunk-border bg-steampunk-darkest px-1.5 py-0.5 text-xs text-steampunk-textMuted">
          {match.data_type}
        </span>
      </td>
      <td className="px-4 py-2 text-steampunk-textMuted">{shown(match.prev_value)}</td>
      <td className="px-4 py-2 font-semibold text-steampunk-parchment">{shown(match.current_value)}</td>
      <td className="px-4 py-1.5 text-center">
        <button
          type="button"
          title={tooltip}
          aria-label={tooltip}
          aria-pressed={locked}
          disabled={!usable}
          onClick={() => onToggleLock(match)}
          className={`inline-flex h-7 w-7 items-center justify-center rounded-md border transition-colors disabled:cursor-not-allowed disabled:opacity-35 ${
            locked
              ? "border-steampunk-aether bg-steampunk-aether text-steampunk-darkest"
              : "border-steampunk-border text-steampunk-textMuted enabled:hover:border-steampunk-brass enabled:hover:text-steampunk-brass"
          }`}
        >
          <Icon name={locked ? "lock" : "lock-open"} size={14} />
        </button>
      </td>
    </tr>
  );
}, sameRow);
