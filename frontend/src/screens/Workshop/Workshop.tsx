// The workshop: the memory scanner with its candidate table, and the cheat-table importer.
import { useRef, useState } from "react";
import { CommandApi } from "../../api/commandApi";
import { errorText } from "../../api/invokeCommand";
import { useMountedRef } from "../../hooks/useMountedRef";
import { parseLeadingDecimal } from "../../lib/decimal";
import { wait } from "../../lib/wait";
import { SoundEngine } from "../../sound/soundEngine";
import type { DataType, ProcessInfo, ScanResult, TrainerManifest } from "../../types/records";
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

interface ScanSteps {
  start: number;
  delayMs: number;
  raised: number;
  send: () => Promise<ScanResult>;
}

export function Workshop({ selectedPid, onImportTrainer }: Props) {
  const [targetText, setTargetText] = useState("100");
  const [dataType, setDataType] = useState<DataType>("Int32");
  const [condition, setCondition] = useState("exact");
  const [scanning, setScanning] = useState(false);
  const [progress, setProgress] = useState(0);
  const [scanResult, setScanResult] = useState<ScanResult>(NO_RESULT);
  const [importMessage, setImportMessage] = useState<string | null>(null);
  const locks = useFreezeLocks();
  const mounted = useMountedRef();
  // Guards against a second press landing before the disabled buttons are drawn.
  const scanRunning = useRef(false);

  // A scan left behind with its screen still reaches the core; only its answer is dropped.
  const runScan = async ({ start, delayMs, raised, send }: ScanSteps) => {
    scanRunning.current = true;
    SoundEngine.playSteamHiss();
    setScanning(true);
    setProgress(start);
    await wait(delayMs);
    if (mounted.current) setProgress(raised);
    try {
      const answer = await send();
      if (!mounted.current) return;
      setScanResult(answer);
      setProgress(100);
      SoundEngine.playDialTick();
    } catch (error) {
      if (mounted.current) window.alert(`Scan failed: ${errorText(error)}`);
    } finally {
      scanRunning.current = false;
      if (mounted.current) setScanning(false);
    }
  };

  const onFirstScan = () => {
    if (scanRunning.current) return;
    if (selectedPid === null) {
      window.alert(NO_TARGET_ALERT);
      return;
    }
    const target = parseLeadingDecimal(targetText);
    if (target === null) return;
    void runScan({
      start: 20,
      delayMs: 500,
      raised: 70,
      send: () => CommandApi.advancedFirstScan(selectedPid, target, dataType),
    });
  };

  const onNextScan = () => {
    if (scanRunning.current || selectedPid === null || scanResult.matches.length === 0) return;
    const matches = scanResult.matches;
    const value = parseLeadingDecimal(targetText);
    void runScan({
      start: 30,
      delayMs: 400,
      raised: 80,
      send: () => CommandApi.advancedNextScan(selectedPid, matches, condition, value),
    });
  };

  const onTableFile = async (file: File) => {
    try {
      const text = await file.text();
      if (text === "") return;
      const trainer = await CommandApi.parseCheatEngineXml(text, file.name);
      if (!mounted.current) return;
      onImportTrainer(trainer);
      setImportMessage(`Successfully imported "${trainer.title}" with ${trainer.cheats.length} cheats!`);
      SoundEngine.playAetherChime();
    } catch (error) {
      if (mounted.current) window.alert(`Failed to parse Cheat Engine file: ${errorText(error)}`);
    }
  };

  return (
    <section className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-6xl flex-col gap-6 px-6 py-6">
        <div className="grid gap-6 lg:grid-cols-3">
          <ScannerPlate
            targetText={targetText}
            onTargetText={setTargetText}
            dataType={dataType}
            onDataType={setDataType}
            condition={condition}
            onCondition={setCondition}
            matchCount={scanResult.match_count}
            scanning={scanning}
            progress={progress}
            onFirstScan={onFirstScan}
            onNextScan={onNextScan}
          />
          <ImporterPlate importMessage={importMessage} onTableFile={(file) => void onTableFile(file)} />
        </div>
        <CandidateTable
          matches={scanResult.matches}
          isLocked={locks.isLocked}
          onToggleLock={(match) => locks.toggle(match, selectedPid)}
        />
      </div>
    </section>
  );
}
