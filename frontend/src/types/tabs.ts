// The four screens the header's tabs switch between.

export type TabId = "dashboard" | "wizard" | "workshop" | "cloud";
