// Every sound effect of the page, synthesised on one shared audio context.

type AudioContextConstructor = new () => AudioContext;

function audioContextConstructor(): AudioContextConstructor | undefined {
  if (typeof window === "undefined") return undefined;
  const w = window as unknown as {
    AudioContext?: AudioContextConstructor;
    webkitAudioContext?: AudioContextConstructor;
  };
  return w.AudioContext ?? w.webkitAudioContext;
}

export interface SoundEngineApi {
  ctx: AudioContext | null;
  isMuted: boolean;
  initCtx(): void;
  toggleMute(): boolean;
  getIsMuted(): boolean;
  playSwitch(on: boolean): void;
  playSteamHiss(): void;
  playDialTick(): void;
  playAetherChime(): void;
  playValveClank(): void;
}

const CHIME_NOTES = [523.25, 659.25, 783.99, 1046.5] as const;

/** A node that plays for a while and then reports its end. */
interface EndingSource {
  onended: ((this: AudioScheduledSourceNode, event: Event) => unknown) | null;
}

/** Makes a sound engine; the page uses the one `SoundEngine`, tests make their own. */
export function createSoundEngine(): SoundEngineApi {
  const engine: SoundEngineApi = {
    ctx: null,
    isMuted: false,

    /** Creates the context when the web view offers one, and resumes it when suspended; never throws. */
    initCtx() {
      try {
        if (!engine.ctx) {
          const Ctor = audioContextConstructor();
          if (!Ctor) return;
          engine.ctx = new Ctor();
        }
        if (engine.ctx.state === "suspended") void engine.ctx.resume().catch(() => undefined);
      } catch {
        // No audio on this page: every sound stays silent.
      }
    },

    toggleMute() {
      engine.isMuted = !engine.isMuted;
      return engine.isMuted;
    },

    getIsMuted() {
      return engine.isMuted;
    },

    playSwitch(on: boolean) {
      play((ctx, t, track) => {
        tone(ctx, track, "triangle", t, on ? 320 : 220, on ? 80 : 60, 0.08, 0.35, 0.01, 0.08, t + 0.09);
      });
    },

    playSteamHiss() {
      play((ctx, t, track) => {
        const length = Math.floor(ctx.sampleRate * 0.25);
        const buffer = ctx.createBuffer(1, length, ctx.sampleRate);
        const samples = buffer.getChannelData(0);
        for (let i = 0; i < length; i++) samples[i] = Math.random() * 2 - 1;
        const source = ctx.createBufferSource();
        source.buffer = buffer;
        const filter = ctx.createBiquadFilter();
        filter.type = "bandpass";
        filter.frequency.value = 1200;
        filter.Q.value = 1.5;
        const gain = ctx.createGain();
        gain.gain.setValueAtTime(0.18, t);
        gain.gain.exponentialRampToValueAtTime(0.001, t + 0.25);
        source.connect(filter);
        filter.connect(gain);
        gain.connect(ctx.destination);
        track(source);
        source.start(t);
      });
    },

    playDialTick() {
      play((ctx, t, track) => {
        tone(ctx, track, "sine", t, 900, 300, 0.02, 0.12, 0.001, 0.02, t + 0.025);
      });
    },

    playAetherChime() {
      play((ctx, t, track) => {
        CHIME_NOTES.forEach((frequency, n) => {
          const start = t + n * 0.08;
          tone(ctx, track, "sine", start, frequency, frequency, 0, 0.2, 0.001, 0.4, start + 0.45);
        });
      });
    },

    playValveClank() {
      play((ctx, t, track) => {
        tone(ctx, track, "sawtooth", t, 140, 40, 0.15, 0.3, 0.001, 0.15, t + 0.16);
      });
    },
  };

  // A running context renders silence continuously (several per cent of a core), so it is
  // suspended once its last sound has ended; the next sound's initCtx resumes it.
  let playing = 0;
  function track(source: EndingSource): void {
    playing += 1;
    source.onended = () => {
      playing -= 1;
      const ctx = engine.ctx;
      if (playing > 0 || !ctx || ctx.state !== "running") return;
      void ctx
        .suspend()
        .then(() => {
          if (playing > 0) return ctx.resume();
        })
        .catch(() => undefined);
    };
  }

  function play(build: (ctx: AudioContext, t: number, track: (source: EndingSource) => void) => void): void {
    if (engine.isMuted) return;
    try {
      engine.initCtx();
      const ctx = engine.ctx;
      if (!ctx) return;
      build(ctx, ctx.currentTime, track);
    } catch {
      // A sound that cannot be made is skipped; nothing depends on it.
    }
  }

  return engine;
}

/**
 * One oscillator through its own gain: the frequency ramps from `fromHz` to `toHz` over
 * `sweep` seconds (held when `sweep` is 0), the gain from `gainFrom` to `gainTo` over `fade`.
 */
function tone(
  ctx: AudioContext,
  track: (source: EndingSource) => void,
  type: OscillatorType,
  start: number,
  fromHz: number,
  toHz: number,
  sweep: number,
  gainFrom: number,
  gainTo: number,
  fade: number,
  stop: number,
): void {
  const oscillator = ctx.createOscillator();
  oscillator.type = type;
  oscillator.frequency.setValueAtTime(fromHz, start);
  if (sweep > 0) oscillator.frequency.exponentialRampToValueAtTime(toHz, start + sweep);
  const gain = ctx.createGain();
  gain.gain.setValueAtTime(gainFrom, start);
  gain.gain.exponentialRampToValueAtTime(gainTo, start + fade);
  oscillator.connect(gain);
  gain.connect(ctx.destination);
  track(oscillator);
  oscillator.start(start);
  oscillator.stop(stop);
}

/** The page's one sound engine. */
export const SoundEngine = createSoundEngine();
