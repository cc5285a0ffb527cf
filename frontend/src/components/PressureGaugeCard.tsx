// A cheat shown as a pressure dial with a stepper; the value is held by the caller.
import { gaugeStepDown, gaugeStepUp, needleAngle } from "../lib/gauge";
import { SoundEngine } from "../sound/soundEngine";
import { CardHeading } from "./CardHeading";
import { CardRivets } from "./CardRivets";
import { Icon } from "./Icon";

interface Props {
  label: string;
  description?: string | null;
  value: number;
  min?: number;
  max?: number;
  step?: number;
  unit?: string;
  hotkey?: string | null;
  onChange: (value: number) => void;
}

const TICK_ANGLES = [-120, -80, -40, 0, 40, 80, 120];

function pointAt(angleDeg: number, radius: number): { x: number; y: number } {
  const radians = (angleDeg * Math.PI) / 180;
  return { x: 50 + radius * Math.sin(radians), y: 50 - radius * Math.cos(radians) };
}

function Dial({ angle }: { angle: number }) {
  return (
    <svg viewBox="0 0 100 100" className="h-20 w-20 shrink-0" aria-hidden="true">
      <circle cx="50" cy="50" r="46" fill="#1c2027" stroke="#8e6b21" strokeWidth="4" />
      <circle cx="50" cy="50" r="42" fill="none" stroke="#d4a343" strokeWidth="1.5" />
      <circle cx="50" cy="50" r="38" fill="#121418" />
      {TICK_ANGLES.map((tickAngle, i) => {
        const major = i % 2 === 0;
        const outer = pointAt(tickAngle, 34);
        const inner = pointAt(tickAngle, 34 - (major ? 5 : 3));
        return (
          <line
            key={tickAngle}
            x1={outer.x}
            y1={outer.y}
            x2={inner.x}
            y2={inner.y}
            stroke={tickAngle >= 80 ? "#ff5500" : "#d4a343"}
            strokeWidth={major ? 2 : 1}
          />
        );
      })}
      <g
        data-part="needle"
        data-angle={angle}
        style={{
          transform: `rotate(${angle}deg)`,
          transformOrigin: "50px 50px",
          transition: "transform 300ms ease-out",
        }}
      >
        <line x1="50" y1="50" x2="50" y2="18" stroke="#ff5500" strokeWidth="2.5" strokeLinecap="round" />
        <polygon points="50,14 47,20 53,20" fill="#ff7700" />
      </g>
      <circle cx="50" cy="50" r="7" fill="#8e6b21" stroke="#d4a343" strokeWidth="1.5" />
      <circle cx="50" cy="50" r="3" fill="#121418" />
    </svg>
  );
}

export function PressureGaugeCard({
  label,
  description,
  value,
  min = 0.5,
  max = 5,
  step = 0.25,
  unit = "x",
  hotkey,
  onChange,
}: Props) {
  const change = (next: number) => (event: React.MouseEvent) => {
    event.stopPropagation();
    SoundEngine.playDialTick();
    onChange(next);
  };
  const stepperButton =
    "flex h-7 w-7 items-center justify-center rounded border border-steampunk-brassDark bg-steampunk-card text-steampunk-brass transition-colors hover:border-steampunk-brass hover:text-steampunk-brassLight";
  return (
    <div className="brass-plate relative flex items-center gap-4 rounded-lg p-4">
      <CardRivets />
      <CardHeading label={label} description={description} hotkey={hotkey} />
      <div className="flex shrink-0 items-center gap-3">
        <Dial angle={needleAngle(value, min, max)} />
        <div className="flex items-center gap-1.5">
          <button
            type="button"
            title="Decrease valve pressure"
            aria-label="Decrease valve pressure"
            className={stepperButton}
            onClick={change(gaugeStepDown(value, step, min))}
          >
            <Icon name="minus" size={14} />
          </button>
          <span className="min-w-[65px] rounded border border-steampunk-brassDark/60 bg-steampunk-darkest px-2 py-1 text-center font-mono font-bold text-steampunk-amber">
            {value.toFixed(2)}
            {unit}
          </span>
          <button
            type="button"
            title="Increase valve pressure"
            aria-label="Increase valve pressure"
            className={stepperButton}
            onClick={change(gaugeStepUp(value, step, max))}
          >
            <Icon name="plus" size={14} />
          </button>
        </div>
      </div>
    </div>
  );
}
