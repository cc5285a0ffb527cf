// The forge wizard: a guided three-step scan that forges a new cheat into the library.
import { useState } from "react";
import { CommandApi } from "../../api/commandApi";
import { Icon } from "../../components/Icon";
import { useMountedRef } from "../../hooks/useMountedRef";
import { useNumberField } from "../../hooks/useNumberField";
import { upperHex } from "../../lib/address";
import { parseLeadingDecimal } from "../../lib/decimal";
import { SoundEngine } from "../../sound/soundEngine";
import type { CheatItem, CheatType, MemoryMatch, ProcessInfo, TrainerManifest } from "../../types/records";
import { useScanRun } from "../scanning/useScanRun";
import { BaselineStep } from "./BaselineStep";
import { ChangeStep, type ChangeWord } from "./ChangeStep";
import { forgeCheat, forgeTargetTitle } from "./forgeCheat";
import { ForgeStep, type TestOutcome } from "./ForgeStep";
import { CUSTOM_CHEAT_NAME, mechanicById } from "./mechanics";
import { StepStrip, type WizardStep } from "./StepStrip";

export interface Props {
  processes: ProcessInfo[];
  selectedPid: number | null;
  onSelectPid: (pid: number | null) => void;
  onCheatCreated: (cheat: CheatItem, gameTitle: string) => void;
  trainers: TrainerManifest[];
  /** The game chosen when the wizard was opened for one; absent when opened from its tab. */
  targetGame?: string;
}

export const NO_TARGET_ALERT = "Please select the target game process first in the top header!";
export const DEFAULT_TARGET_GAME = "Elden Ring";
const MONEY_TEST_VALUE = 999999;
const TEST_VALUE = 9999;

export function ForgeWizard({ selectedPid, onCheatCreated, trainers, targetGame: givenTarget }: Props) {
  // The target game is fixed while the wizard is shown.
  const [targetGame] = useState(() => givenTarget ?? trainers[0]?.title ?? DEFAULT_TARGET_GAME);
  const [mechanicId, setMechanicId] = useState("money");
  const [step, setStep] = useState<WizardStep>(1);
  const number = useNumberField("1000", parseLeadingDecimal);
  const [candidates, setCandidates] = useState<MemoryMatch[]>([]);
  const exact = useNumberField("", parseLeadingDecimal);
  const [cheatName, setCheatName] = useState("");
  const [control, setControl] = useState<CheatType>("toggle");
  const [signature, setSignature] = useState<string | null>(null);
  const [test, setTest] = useState<TestOutcome>("untested");
  const [forged, setForged] = useState(false);
  const mounted = useMountedRef();
  const scan = useScanRun();

  const onBeginScan = () => {
    if (scan.isBusy()) return;
    if (selectedPid === null) {
      window.alert(NO_TARGET_ALERT);
      return;
    }
    const typed = number.check();
    if (typed.kind !== "number") return;
    void scan.run({
      start: 15,
      delayMs: 600,
      raised: 60,
      send: () => CommandApi.wizardFirstScan(selectedPid, typed.value),
      onAnswer: (answer) => {
        setCandidates(answer);
        setStep(2);
        SoundEngine.playDialTick();
      },
    });
  };

  const onChange = (word: ChangeWord) => {
    if (scan.isBusy() || selectedPid === null) return;
    if (word === "exact" && exact.check().kind === "not-a-number") return;
    const value = word === "exact" ? exact.number : null;
    void scan.run({
      start: 30,
      delayMs: 500,
      raised: 90,
      send: () => CommandApi.wizardNextScan(selectedPid, candidates, word, value),
      onAnswer: async (answer) => {
        setCandidates(answer);
        const mechanic = mechanicById(mechanicId);
        setCheatName(mechanic?.defaultName ?? CUSTOM_CHEAT_NAME);
        setControl(mechanic?.defaultControl ?? "toggle");
        // Each pass holds only its own signature: none when no candidate is left or none is made.
        let generated: string | null = null;
        const first = answer[0];
        if (first) {
          try {
            const pattern = await CommandApi.generateAoB(selectedPid, first.address);
            generated = typeof pattern === "string" ? pattern : null;
          } catch {
            // No signature; the pass goes on without one.
          }
        }
        if (!mounted.current) return;
        setSignature(generated);
        setForged(false);
        SoundEngine.playAetherChime();
        setStep(3);
      },
    });
  };

  const onTest = async () => {
    const first = candidates[0];
    if (selectedPid === null || !first) return;
    SoundEngine.playSwitch(true);
    const value = mechanicId === "money" ? MONEY_TEST_VALUE : TEST_VALUE;
    let written = false;
    try {
      written = (await CommandApi.writeMemoryInt32(selectedPid, first.address, value)) === true;
    } catch {
      // A failed write is a refused one.
    }
    if (mounted.current) setTest(written ? "verified" : "refused");
  };

  const onForge = () => {
    // Without a candidate there is no address to hold: such a cheat could never act on the game.
    if (candidates.length === 0) return;
    const cheat = forgeCheat({
      mechanicId,
      cheatName,
      control,
      candidates,
      signature,
      targetGame,
      nowMs: Date.now(),
    });
    onCheatCreated(cheat, targetGame);
    SoundEngine.playAetherChime();
    setForged(true);
  };

  const onForgeAnother = () => {
    setStep(1);
    setTest("untested");
  };

  const first = candidates[0];
  return (
    <section className="h-full overflow-y-auto">
      <div className="mx-auto flex max-w-4xl flex-col gap-6 px-6 py-6">
        <header className="flex items-center gap-4">
          <span className="flex h-14 w-14 shrink-0 items-center justify-center rounded-full border-2 border-steampunk-brass bg-steampunk-darkest shadow-[0_0_16px_#d4a34333]">
            <Icon name="wand-sparkles" size={28} className="animate-pulse text-steampunk-gold" />
          </span>
          <div>
            <h1 className="font-display text-3xl font-bold text-steampunk-parchment">
              The Alchemist&apos;s Wizard
            </h1>
            <p className="text-sm text-steampunk-textMuted">
              Handcrafted AI-assisted cheat creation in 3 simple steps. No assembly or memory arithmetic
              required.
            </p>
          </div>
        </header>

        <StepStrip current={step} />

        {step === 1 ? (
          <BaselineStep
            mechanicId={mechanicId}
            onMechanic={setMechanicId}
            numberText={number.text}
            onNumberText={number.setText}
            numberError={number.error}
            scanning={scan.scanning}
            progress={scan.progress}
            onBeginScan={onBeginScan}
          />
        ) : null}
        {step === 2 ? (
          <ChangeStep
            candidateCount={candidates.length}
            exactText={exact.text}
            onExactText={exact.setText}
            exactError={exact.error}
            scanning={scan.scanning}
            progress={scan.progress}
            onChange={onChange}
          />
        ) : null}
        {step === 3 ? (
          <ForgeStep
            addressHex={first ? upperHex(first.address) : ""}
            trainerTitle={forgeTargetTitle(trainers, targetGame)}
            test={test}
            onTest={() => void onTest()}
            cheatName={cheatName}
            onCheatName={setCheatName}
            control={control}
            onControl={setControl}
            signature={signature}
            forged={forged}
            onForge={onForge}
            onForgeAnother={onForgeAnother}
          />
        ) : null}
      </div>
    </section>
  );
}
