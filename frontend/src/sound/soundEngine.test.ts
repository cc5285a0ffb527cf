import { describe, expect, it, vi } from "vitest";
import { createSoundEngine, type SoundEngineApi } from "./soundEngine";

/** Records every node and every scheduled change, as a log of readable lines. */
class FakeParam {
  constructor(
    private readonly log: string[],
    private readonly name: string,
  ) {}
  value = 0;
  setValueAtTime(v: number, t: number) {
    this.log.push(`${this.name} set ${v} @${t}`);
  }
  exponentialRampToValueAtTime(v: number, t: number) {
    this.log.push(`${this.name} ramp ${v} @${t}`);
  }
}

class FakeAudioContext {
  static instances: FakeAudioContext[] = [];
  log: string[] = [];
  state: AudioContextState = "suspended";
  currentTime = 10;
  sampleRate = 8000;
  destination = {};
  resume = vi.fn(async () => {
    this.state = "running";
  });
  suspend = vi.fn(async () => {
    this.state = "suspended";
  });
  /** Every oscillator and buffer source made, in order, to end them by hand. */
  sources: { onended: (() => void) | null }[] = [];
  constructor() {
    FakeAudioContext.instances.push(this);
  }
  createOscillator() {
    const log = this.log;
    const oscillator = {
      set type(t: string) {
        log.push(`oscillator ${t}`);
      },
      frequency: new FakeParam(log, "frequency"),
      connect: () => undefined,
      start: (t: number) => log.push(`start @${t}`),
      stop: (t: number) => log.push(`stop @${t}`),
      onended: null as (() => void) | null,
    };
    this.sources.push(oscillator);
    return oscillator;
  }
  createGain() {
    return { gain: new FakeParam(this.log, "gain"), connect: () => undefined };
  }
  createBiquadFilter() {
    const log = this.log;
    return {
      set type(t: string) {
        log.push(`filter ${t}`);
      },
      frequency: {
        set value(v: number) {
          log.push(`filter frequency ${v}`);
        },
      },
      Q: {
        set value(v: number) {
          log.push(`filter Q ${v}`);
        },
      },
      connect: () => undefined,
    };
  }
  createBuffer(channels: number, length: number, rate: number) {
    this.log.push(`buffer ${channels}x${length} @${rate}`);
    const data = new Float32Array(length);
    return { getChannelData: () => data, data };
  }
  createBufferSource() {
    const log = this.log;
    const source = {
      buffer: null as { data: Float32Array } | null,
      connect: () => undefined,
      start: (t: number) => {
        const samples = source.buffer?.data ?? new Float32Array();
        log.push(`noise in [-1, 1): ${samples.every((s) => s >= -1 && s < 1)} @${t}`);
      },
      onended: null as (() => void) | null,
    };
    this.sources.push(source);
    return source;
  }
}

function engineWithFakeAudio(): { engine: SoundEngineApi; contexts: FakeAudioContext[] } {
  FakeAudioContext.instances = [];
  vi.stubGlobal("AudioContext", FakeAudioContext);
  return { engine: createSoundEngine(), contexts: FakeAudioContext.instances };
}

type Play = (engine: SoundEngineApi) => void;

describe("SoundEngine", () => {
  it.each<[string, Play, string[]]>([
    [
      "the switch on",
      (e) => e.playSwitch(true),
      [
        "oscillator triangle",
        "frequency set 320 @10",
        "frequency ramp 80 @10.08",
        "gain set 0.35 @10",
        "gain ramp 0.01 @10.08",
        "start @10",
        "stop @10.09",
      ],
    ],
    [
      "the switch off",
      (e) => e.playSwitch(false),
      [
        "oscillator triangle",
        "frequency set 220 @10",
        "frequency ramp 60 @10.08",
        "gain set 0.35 @10",
        "gain ramp 0.01 @10.08",
        "start @10",
        "stop @10.09",
      ],
    ],
    [
      "the dial tick",
      (e) => e.playDialTick(),
      [
        "oscillator sine",
        "frequency set 900 @10",
        "frequency ramp 300 @10.02",
        "gain set 0.12 @10",
        "gain ramp 0.001 @10.02",
        "start @10",
        "stop @10.025",
      ],
    ],
    [
      "the valve clank",
      (e) => e.playValveClank(),
      [
        "oscillator sawtooth",
        "frequency set 140 @10",
        "frequency ramp 40 @10.15",
        "gain set 0.3 @10",
        "gain ramp 0.001 @10.15",
        "start @10",
        "stop @10.16",
      ],
    ],
    [
      "the steam hiss",
      (e) => e.playSteamHiss(),
      [
        "buffer 1x2000 @8000",
        "filter bandpass",
        "filter frequency 1200",
        "filter Q 1.5",
        "gain set 0.18 @10",
        "gain ramp 0.001 @10.25",
        "noise in [-1, 1): true @10",
      ],
    ],
  ])("builds %s on the shared context", (_, play, expected) => {
    const { engine, contexts } = engineWithFakeAudio();
    play(engine);
    expect(contexts).toHaveLength(1);
    expect(contexts[0]?.log).toEqual(expected);
  });

  it("plays the chime as four rising notes 80 ms apart", () => {
    const { engine, contexts } = engineWithFakeAudio();
    engine.playAetherChime();
    const log = contexts[0]?.log ?? [];
    expect(log.filter((line) => line.startsWith("frequency set"))).toEqual([
      "frequency set 523.25 @10",
      "frequency set 659.25 @10.08",
      "frequency set 783.99 @10.16",
      "frequency set 1046.5 @10.24",
    ]);
    expect(log.filter((line) => line.startsWith("gain")).slice(0, 2)).toEqual([
      "gain set 0.2 @10",
      "gain ramp 0.001 @10.4",
    ]);
    expect(log.filter((line) => line.startsWith("stop")).map((line) => Number(line.slice(6)))).toEqual(
      [10.45, 10.53, 10.61, 10.69].map((t) => expect.closeTo(t, 9)),
    );
  });

  it("keeps one context for every sound and resumes it whenever it is suspended", () => {
    const { engine, contexts } = engineWithFakeAudio();
    engine.playDialTick();
    contexts[0]!.state = "suspended";
    engine.playSwitch(true);
    expect(contexts).toHaveLength(1);
    expect(contexts[0]?.resume).toHaveBeenCalledTimes(2);
  });

  it("suspends the context once its last sound has ended and resumes it for the next", async () => {
    const { engine, contexts } = engineWithFakeAudio();
    engine.playAetherChime();
    engine.playSteamHiss();
    const ctx = contexts[0]!;
    await Promise.resolve();
    expect(ctx.state).toBe("running");
    expect(ctx.sources).toHaveLength(5);
    ctx.sources.slice(0, 4).forEach((source) => source.onended?.());
    expect(ctx.suspend).not.toHaveBeenCalled();
    ctx.sources[4]!.onended?.();
    expect(ctx.suspend).toHaveBeenCalledTimes(1);
    await Promise.resolve();
    expect(ctx.state).toBe("suspended");
    engine.playDialTick();
    expect(ctx.resume).toHaveBeenCalledTimes(2);
  });

  it.each<[string, Play]>([
    ["switch", (e) => e.playSwitch(true)],
    ["hiss", (e) => e.playSteamHiss()],
    ["tick", (e) => e.playDialTick()],
    ["chime", (e) => e.playAetherChime()],
    ["clank", (e) => e.playValveClank()],
  ])("while muted the %s creates no context", (_, play) => {
    const { engine, contexts } = engineWithFakeAudio();
    expect(engine.toggleMute()).toBe(true);
    play(engine);
    expect(contexts).toHaveLength(0);
    expect(engine.getIsMuted()).toBe(true);
  });

  it("while muted resumes no existing context", () => {
    const { engine, contexts } = engineWithFakeAudio();
    engine.playDialTick();
    contexts[0]!.state = "suspended";
    engine.toggleMute();
    engine.playDialTick();
    expect(contexts[0]?.resume).toHaveBeenCalledTimes(1);
    expect(engine.toggleMute()).toBe(false);
  });

  it.each([
    ["offers no audio", undefined],
    [
      "throws on creating the context",
      class {
        constructor() {
          throw new Error("no device");
        }
      },
    ],
  ])("stays silent without an error when the page %s", (_, ctor) => {
    vi.stubGlobal("AudioContext", ctor);
    const engine = createSoundEngine();
    expect(() => engine.playAetherChime()).not.toThrow();
    expect(engine.ctx).toBeNull();
  });
});
