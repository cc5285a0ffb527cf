import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { SoundEngine } from "../sound/soundEngine";
import { NixieCounterCard } from "./NixieCounterCard";
import { PressureGaugeCard } from "./PressureGaugeCard";
import { ToggleSwitchCard } from "./ToggleSwitchCard";

function silence() {
  return {
    tick: vi.spyOn(SoundEngine, "playDialTick").mockImplementation(() => undefined),
    toggle: vi.spyOn(SoundEngine, "playSwitch").mockImplementation(() => undefined),
  };
}

describe("ToggleSwitchCard", () => {
  it.each([true, false])(
    "reports the opposite of checked=%s with its sound, and keeps showing checked",
    (checked) => {
      const sounds = silence();
      const onChange = vi.fn();
      render(<ToggleSwitchCard label="Infinite HP" hotkey="Num 1" checked={checked} onChange={onChange} />);
      fireEvent.click(screen.getByText("Num 1"));
      expect(onChange).toHaveBeenCalledExactlyOnceWith(!checked);
      expect(sounds.toggle).toHaveBeenCalledExactlyOnceWith(!checked);
      expect(screen.getByRole("switch")).toHaveAttribute("aria-checked", String(checked));
    },
  );

  it.each([false, true])("while busy=%s shows it and takes presses only when not busy", (busy) => {
    const sounds = silence();
    const onChange = vi.fn();
    render(<ToggleSwitchCard label="Infinite HP" checked={false} busy={busy} onChange={onChange} />);
    fireEvent.click(screen.getByRole("switch"));
    expect(screen.getByRole("switch")).toHaveAttribute("aria-busy", String(busy));
    expect(onChange).toHaveBeenCalledTimes(busy ? 0 : 1);
    expect(sounds.toggle).toHaveBeenCalledTimes(busy ? 0 : 1);
  });

  it.each([
    ["empty texts", "", ""],
    ["no texts", undefined, null],
  ])("shows no badge or description for %s", (_, description, hotkey) => {
    render(
      <ToggleSwitchCard
        label="Only"
        description={description}
        hotkey={hotkey}
        checked={false}
        onChange={vi.fn()}
      />,
    );
    expect(screen.getByRole("switch").textContent).toBe("Only");
  });
});

describe("PressureGaugeCard", () => {
  it.each([
    ["a value above the maximum", { value: 10 }, "10.00x", 120, 9.75, 5],
    ["the maximum", { value: 5 }, "5.00x", 120, 4.75, 5],
    ["the minimum", { value: 0.5 }, "0.50x", -120, 0.5, 0.75],
    ["1.1 without long tails", { value: 1.1 }, "1.10x", expect.closeTo(-88, 9), 0.85, 1.35],
    [
      "its own range and unit",
      { value: 2, min: 1, max: 10, step: 0.5, unit: " bar" },
      "2.00 bar",
      expect.closeTo(-93.33, 2),
      1.5,
      2.5,
    ],
  ])("at %s", (_, props, shown, angle, lowered, raised) => {
    const sounds = silence();
    const onChange = vi.fn();
    const cardPressed = vi.fn();
    render(
      <div onClick={cardPressed}>
        <PressureGaugeCard label="Speed" onChange={onChange} {...props} />
      </div>,
    );
    expect(screen.getByText(shown)).toBeInTheDocument();
    expect(Number(document.querySelector("[data-part=needle]")?.getAttribute("data-angle"))).toEqual(angle);
    fireEvent.click(screen.getByTitle("Decrease valve pressure"));
    fireEvent.click(screen.getByTitle("Increase valve pressure"));
    expect(onChange.mock.calls).toEqual([[lowered], [raised]]);
    expect(sounds.tick).toHaveBeenCalledTimes(2);
    expect(cardPressed).not.toHaveBeenCalled();
  });
});

describe("NixieCounterCard", () => {
  const tubes = () => [...document.querySelectorAll("[data-part=tube]")].map((tube) => tube.textContent);

  it.each([
    [1234, ["0", "0", "1", "2", "3", "4"]],
    [1_234_567, ["2", "3", "4", "5", "6", "7"]],
    [-5, ["0", "0", "0", "0", "0", "0"]],
    [12.5, ["0", "0", "1", "2", ".", "5"]],
  ])("shows %d in six tubes", (value, shown) => {
    render(<NixieCounterCard label="Gold" value={value} onChange={vi.fn()} />);
    expect(tubes()).toEqual(shown);
  });

  it.each([
    ["+10,000", 10_000],
    ["+100,000", 100_000],
    ["+999,999", 999_999],
  ])("sets the value to the preset %s", (label, expected) => {
    const sounds = silence();
    const onChange = vi.fn();
    render(<NixieCounterCard label="Gold" value={5} onChange={onChange} />);
    fireEvent.click(screen.getByRole("button", { name: label }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith(expected);
    expect(sounds.tick).toHaveBeenCalledOnce();
  });

  it.each([
    ["1e5 with Enter", "1e5", "enter", [[1]]],
    ["12.9 with the button", "12.9", "button", [[12]]],
    ["an empty field", "", "enter", []],
    ["95,399 with Enter", "95,399", "enter", [[95_399]]],
    ["1,234,567 with the button", "1,234,567", "button", [[1_234_567]]],
  ])("reads %s", (_, typed, finish, calls) => {
    silence();
    const onChange = vi.fn();
    render(<NixieCounterCard label="Gold" value={42} onChange={onChange} />);
    fireEvent.click(screen.getByTitle("Click to manually set number"));
    const field = screen.getByRole("textbox");
    expect(field).toHaveFocus();
    expect(field).toHaveValue("42");
    fireEvent.change(field, { target: { value: typed } });
    if (finish === "enter") fireEvent.keyDown(field, { key: "Enter" });
    else fireEvent.click(screen.getByRole("button", { name: "Set number" }));
    expect(onChange.mock.calls).toEqual(calls);
    expect(screen.queryByRole("textbox")).toBeNull();
    expect(tubes()).toHaveLength(6);
  });

  it.each(["95,39x", "abc"])("keeps editing %j with a message under the field and sets nothing", (typed) => {
    silence();
    const onChange = vi.fn();
    render(<NixieCounterCard label="Gold" value={42} onChange={onChange} />);
    fireEvent.click(screen.getByTitle("Click to manually set number"));
    fireEvent.change(screen.getByRole("textbox"), { target: { value: typed } });
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Enter" });
    expect(onChange).not.toHaveBeenCalled();
    expect(screen.getByRole("alert")).toHaveTextContent(`"${typed}" is not a number.`);
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "7" } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Set number" }));
    expect(onChange).toHaveBeenCalledExactlyOnceWith(7);
  });

  it("keeps editing until Enter or the button ends it", () => {
    render(<NixieCounterCard label="Gold" value={42} onChange={vi.fn()} />);
    fireEvent.click(screen.getByTitle("Click to manually set number"));
    fireEvent.keyDown(screen.getByRole("textbox"), { key: "Escape" });
    fireEvent.blur(screen.getByRole("textbox"));
    expect(screen.getByRole("textbox")).toBeInTheDocument();
  });
});
