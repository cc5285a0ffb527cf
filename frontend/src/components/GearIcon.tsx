// A turning gear drawn as vector graphics, in brass, copper or steel.
import { useId, useRef } from "react";
import { useAlignSteps } from "../hooks/useAlignSteps";
import { usePauseOffscreen } from "../hooks/usePauseOffscreen";

export type GearColor = "brass" | "copper" | "steel";

interface Palette {
  outer: string;
  inner: string;
  teeth: string;
  hub: string;
}

export const GEAR_PALETTES: Record<GearColor, Palette> = {
  brass: { outer: "#d4a343", inner: "#8e6b21", teeth: "#f0c265", hub: "#4a3710" },
  copper: { outer: "#c86b2a", inner: "#8a4012", teeth: "#e48540", hub: "#4a1e05" },
  steel: { outer: "#6b7280", inner: "#374151", teeth: "#9ca3af", hub: "#1f2937" },
};

interface Props {
  size?: number;
  className?: string;
  reverse?: boolean;
  color?: GearColor;
}

export function GearIcon({ size = 48, className = "", reverse = false, color = "brass" }: Props) {
  // Each gear owns its gradient, so gears of different colours on one page keep their own.
  const gradientId = `gear-body-${useId().replace(/:/g, "")}`;
  const palette = GEAR_PALETTES[color];
  const spin = reverse ? "animate-gear-reverse" : "animate-gear-slow";
  // A gear scrolled out of sight stands still (the style sheet pauses it) and costs no repaints;
  // in sight it steps on its area's tick.
  const frame = useRef<HTMLSpanElement>(null);
  usePauseOffscreen(frame);
  useAlignSteps(frame);
  // The drop shadow (0 2px 5px, 60 % black) is painted once beside the gear, below it, and does not
  // turn: only the picture itself is turned, which needs no filter on every frame.
  const edge = size * 0.46;
  const shadow = `radial-gradient(circle at 50% calc(50% + 2px), rgba(0, 0, 0, 0.6) ${edge - 5}px, rgba(0, 0, 0, 0.3) ${edge}px, rgba(0, 0, 0, 0) ${edge + 5}px)`;
  return (
    <span
      ref={frame}
      className={`relative inline-block shrink-0 leading-none ${className}`.trim()}
      style={{ width: size, height: size }}
      aria-hidden="true"
    >
      <span
        data-part="gear-shadow"
        className="pointer-events-none absolute -inset-2"
        style={{ background: shadow }}
      />
      <svg
        width={size}
        height={size}
        viewBox="0 0 100 100"
        className={`relative block ${spin}`}
        data-gear-color={color}
      >
        <defs>
          <radialGradient id={gradientId} cx="40%" cy="40%" fx="40%" fy="40%" r="60%">
            <stop offset="0%" stopColor={palette.outer} />
            <stop offset="70%" stopColor={palette.inner} />
            <stop offset="100%" stopColor={palette.hub} />
          </radialGradient>
        </defs>
        <circle
          cx="50"
          cy="50"
          r="42"
          fill="none"
          stroke={palette.teeth}
          strokeWidth="8"
          strokeDasharray="10 8"
        />
        <circle cx="50" cy="50" r="38" fill={`url(#${gradientId})`} stroke={palette.inner} strokeWidth="3" />
        <g stroke={palette.teeth}>
          <line x1="50" y1="15" x2="50" y2="85" strokeWidth="5" />
          <line x1="15" y1="50" x2="85" y2="50" strokeWidth="5" />
          <line x1="25" y1="25" x2="75" y2="75" strokeWidth="4" />
          <line x1="25" y1="75" x2="75" y2="25" strokeWidth="4" />
        </g>
        <circle cx="50" cy="50" r="16" fill={palette.hub} stroke={palette.teeth} strokeWidth="3" />
        <circle cx="50" cy="50" r="6" fill="#121418" />
        <circle cx="50" cy="50" r="2" fill={palette.teeth} />
      </svg>
    </span>
  );
}
