// A drop-down list drawn in the theme: the web view's own widget look is turned off.
import type { SelectHTMLAttributes } from "react";
import { Icon } from "./Icon";

export function ChoiceList({ className = "", children, ...select }: SelectHTMLAttributes<HTMLSelectElement>) {
  return (
    <div className="relative">
      <select {...select} className={`w-full cursor-pointer appearance-none pr-9 ${className}`}>
        {children}
      </select>
      <Icon
        name="chevron-right"
        size={14}
        className="pointer-events-none absolute top-1/2 right-3 -translate-y-1/2 rotate-90 text-steampunk-brass"
      />
    </div>
  );
}
