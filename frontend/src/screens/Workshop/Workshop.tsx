// The workshop: the memory scanner with its candidate table, and the cheat-table importer.
import { useCallback, useState } from "react";
import { CommandApi } from "../../api/commandApi";
import { errorText } from "../../api/invokeCommand";
import { useMountedRef } from "../../hooks/useMountedRef";
import { useNumberField } from "../../hooks/useNumberField";
import { parseLeadingDecimal } from "../../lib/decimal";
import { SoundEngine } from "../../sound/soundEngine";
import type { DataType, MemoryMatch, ProcessInfo, ScanResult, TrainerManifest } from "../../types/records";
import { useScanRun } from "../scanning/useScanRun";
import { CandidateTable } from "./CandidateTable";
import { ImporterPlate } from "./ImporterPlate";
import { ScannerPlate } from "./ScannerPlate";
import { NO_TARGET_ALERT, useFreezeLocks } from "./useFreezeLocks";

export interface Props {
  processes: ProcessInfo[];
  selectedPid: number | null;
  onImportTrainer: (trainer: TrainerManifest) => void;
}

const NO_RESULT: ScanResult = { matches: [], total_scanned_bytes: 0, match_count: 0 };

export function Workshop({ selectedPid, onImportTrainer }: Props) {
  const target = useNumberField("100", parseLeadingDecimal);
  const [dataType, setDataType] = useState<DataType>("Int32");
  const [condition, setCondition] = useState("exact");
  const [scanResult, setScanResult] = useState<ScanResult>(NO_RESULT);
  const [importMessage, setImportMessage] = useState<string | null>(null);
  const { isLocked, toggle } = useFreezeLocks();
  const mounted = useMountedRef();
  const scan = useScanRun();

  const takeResult = (answer: ScanResult) => {
    setScanResult(answer);
    // The tick follows the drawn answer in a task of its own: waking the audio holds the page
    // up for a few milliseconds, which the table would otherwise wait for.
    setTimeout(() => SoundEngine.playDialTick(), 0);
  };

  const onFirstScan = () => {
    if (scan.isBusy()) return;
    if (selectedPid === null) {
      window.alert(NO_TARGET_ALERT);
      return;
    }
    const typed = target.check();
    if (typed.kind !== "number") return;
    void scan.run({
      start: 20,
      delayMs: 500,
      raised: 70,
      send: () => CommandApi.advancedFirstScan(selectedPid, typed.value, dataType),
      onAnswer: takeResult,
    });
  };

  const onNextScan = () => {
    if (scan.isBusy() || selectedPid === null || scanResult.matches.length === 0) return;
    // Only the exact condition compares with the value; for the others a text that is no number
    // travels as null.
    if (condition === "exact" && target.check().kind === "not-a-number") return;
    const matches = scanResult.matches;
    const value = target.number;
    void scan.run({
      start: 30,
      delayMs: 400,
      raised: 80,
      send: () => CommandApi.advancedNextScan(selectedPid, matches, condition, value),
      onAnswer: takeResult,
    });
  };

  const onToggleLock = useCallback((match: MemoryMatch) => toggle(match, selectedPid), [toggle, selectedPid]);

  // The same function for as long as the root's handler is, so the importer is not drawn again.
  const onTableFile = useCallback(
    async (file: File) => {
      try {
        const text = await file.text();
        if (text === "") return;
        const trainer = await CommandApi.parseCheatEngineXml(text, file.name);
        // A file without a single cheat entry is no table, though the import reads it as one.
        if (!Array.isArray(trainer.cheats) || trainer.cheats.length === 0) {
          if (mounted.current) window.alert(`No cheats found in ${file.name}.`);
          return;
        }
        // The player's import is installed even when the tab was left while it ran.
        onImportTrainer(trainer);
        setImportMessage(`Successfully imported "${trainer.title}" with ${trainer.cheats.length} cheats!`);
        SoundEngine.playAetherChime();
      } catch (error) {
        if (mounted.current) window.alert(`Failed to parse Cheat Engine file: ${errorText(error)}`);
      }
    },
    [mounted, onImportTrainer],
  );
  const onPickedTable = useCallback((file: File) => void onTableFile(file), [onTableFile]);
  return (
    <section className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-6xl flex-col gap-6 px-6 py-6">
        <div className="grid gap-6 lg:grid-cols-3">
          <ScannerPlate
            targetText={target.text}
            onTargetText={target.setText}
            targetError={target.error}
            dataType={dataType}
            onDataType={setDataType}
            condition={condition}
            onCondition={setCondition}
            matchCount={scanResult.match_count}
            heldCount={scanResult.matches.length}
            scanning={scan.scanning}
            progress={scan.progress}
            onFirstScan={onFirstScan}
            onNextScan={onNextScan}
          />
          <ImporterPlate importMessage={importMessage} onTableFile={onPickedTable} />
        </div>
        <CandidateTable matches={scanResult.matches} isLocked={isLocked} onToggleLock={onToggleLock} />
      </div>
    </section>
  );
}
